#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace tessary {

// What the user answered in one step of the template wizard, and how the
// answers go back into the command text. Pure text work: the window reads
// its inputs into these records, and writes the result into its text.

// The state of a check box: kept, dropped, or not decided yet (grey).
enum class CheckState { Dropped = 0, Kept = 1, Undecided = 2 };

// A check box asks whether an optional part "[tag]" stays.
struct CheckAnswer {
    CheckState state = CheckState::Undecided;
    QString tag; // the inner text of the optional part
    // A box the user never clicked still decides its part as it shows, but
    // is no input of the step by itself.
    bool touched = true;
    bool operator==(const CheckAnswer &) const = default;
};

// How a text input's answer replaces its group.
enum class AnswerReach {
    First, // the first occurrence of the group
    Every, // every occurrence (an asked-once term), up to a bound
};

// A text input answers one group of the text: a term with its brackets or
// a whole choice. An input left empty has no answer.
struct TextAnswer {
    QString groupText;
    bool answered = false;
    QString answer;
    AnswerReach reach = AnswerReach::First;
};

struct WizardRewrite {
    QString text;
    bool changed = false;   // an answer went into the text
    bool undecided = false; // a group of the text is still open
};

// Writes the answers of one step into the text (line breaks as CR LF):
// a kept part loses its brackets (a repeated part "[x]..." is also put in
// again after itself, on a line of its own when it stood on one); a dropped
// part goes with one of the blanks around it, or with its whole line when
// it stood alone on one; a text answer replaces its group.
WizardRewrite applyAnswers(const QString &text, const std::vector<CheckAnswer> &checks,
                           const std::vector<TextAnswer> &answers);

// The text that puts a term at the caret: the term in its brackets, a line
// break in front when the caret follows other text on its line, and one
// after when other text follows the selection.
QString termInsertion(const QString &name, QChar before, QChar after);

// A caption for an input made from template text, as a user reads it: a
// term shows its label or its name, a choice its alternatives joined by
// " / ", the brackets of optional parts go, and white space reads as one
// blank between words.
QString readableCaption(const QString &templateText);

// The height in pixels of a choice input of that many alternatives: room
// for each as an option button, or one line (a drop-down) for twelve or more.
int choiceInputHeight(int alternatives);

// A data type chosen with its parameters' names, "DECIMAL(precision,scale)":
// each name is asked (a number stands for itself) and the answers go between
// the parentheses, up to the first one left empty; the asking sees the type
// as built so far. Without parentheses the text is returned as it is.
QString
completeDataType(const QString &chosen,
                 const std::function<QString(const QString &item, const QString &base)> &ask);

} // namespace tessary
