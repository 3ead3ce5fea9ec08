#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tessary {

// The brackets of a term in template text.
inline constexpr QChar TermOpen = QChar(0x00AB);  // «
inline constexpr QChar TermClose = QChar(0x00BB); // »

// What an input on the wizard panel asks of the user.
enum class TemplateInputKind {
    Check = 0,     // keep or drop an optional part
    Value = 1,     // a value
    NewName = 2,   // a name the text introduces (an alias, a new object)
    UsedName = 3,  // a name used again
    AskedOnce = 4, // a value asked once per step for all terms of one name
    Choice = 5,    // one of the alternatives of a choice
};

// One group of a template that needs the user's decision.
struct TemplateInput {
    QString captionSource; // may carry a ":label:" in front of the term name
    TemplateInputKind kind = TemplateInputKind::Check;
    QString groupText;        // the text that the answer replaces
    QStringList alternatives; // of a choice
    bool operator==(const TemplateInput &) const = default;
};

// Where the expansion finds what the text names: the dialect's terms, the
// dialect section to read them from, and the field picker.
class TemplateSource {
public:
    virtual ~TemplateSource() = default;
    // The definition of a term, with the window's label and default rules.
    virtual QString lookupTerm(const QString &name) = 0;
    // A "$section$" prefix: later look-ups read that section.
    virtual void setSection(const QString &section) = 0;
    // The text of the term "field list".
    virtual QString buildFieldList() = 0;
};

struct TemplateExpansion {
    QString text;
    std::vector<TemplateInput> inputs;
    // Where a group opens that never closes (its text stays as it is);
    // -1 when every group the pass reached was closed.
    qsizetype unclosedAt = -1;
};

// One pass over the text: terms are replaced by their definitions, and each
// group left for the user becomes an input. A group that never closes stays
// as plain text and is reported; a term that keeps defining itself stops after a bounded
// number of replacements.
TemplateExpansion expandTemplate(const QString &text, TemplateSource &source);

// True when the text starts with `first`, ends with `last`, and neither
// stands between them.
bool isEnclosed(const QString &text, QChar first, QChar last);

// Puts a ":label:" into every term of a definition that has none: "«@name»"
// becomes "«@:label:name»", "«name»" becomes "«:label:name»".
QString labelTerms(const QString &definition, const QString &label);

// Splits a caption source ":label:name" into its label (with both colons)
// and the name; without a label the whole text is the name.
void splitLabel(const QString &captionSource, QString *label, QString *name);

// The option list of a choice input: "Options(" "text","value" pairs ")".
// The look-up decides whether an alternative that is a term is defined.
QString termOptions(const QStringList &alternatives, TemplateSource &source);

// The option list of the provider's data types ("name" or "name(params)"),
// with the current value as a last item when given.
QString dataTypeOptions(const QStringList &typeNames, const QString &currentValue);

// A text as a double-quoted literal of an option list.
QString quotedOption(const QString &text);
// One "text","value" entry of an option list, and the list of entries.
QString optionPair(const QString &text, const QString &value);
QString optionList(const QStringList &pairs);

} // namespace tessary
