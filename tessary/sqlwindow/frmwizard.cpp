// The wizard's text work: answers written back into the command text, the
// text that inserts a term, the data type's parameters, the size of a
// choice. Kept apart from the window so that each rule is a table of cases.
#include "tessary/sqlwindow/frmwizard.h"

#include "tessary/sqlwindow/sqltemplate.h"

#include <algorithm>

namespace tessary {

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Dots = QStringLiteral("...");

// An asked-once answer replaces its term this often at most: enough for any
// template, and a bound on a definition that would keep the term coming.
constexpr int MaxAskedOnceReplacements = 255;

QChar at(const QString &text, qsizetype i) {
    return i >= 0 && i < text.size() ? text.at(i) : QChar();
}

// A dropped part takes with it what would otherwise be left over: one of
// the blanks around it, and its line when it stood alone on one.
void widenRemoval(const QString &text, qsizetype &pos, QString &search) {
    const QChar before = at(text, pos - 1);
    const QChar after = at(text, pos + search.size());
    if ((before == u'\t' || before == u'\n' || before == u' ') && after == u' ') {
        search += u' ';
    } else if (before == u' ' && (after == u'\t' || after == u'\r')) {
        search.prepend(u' ');
        --pos;
    } else if (pos == 0 && after == u' ') {
        search += u' ';
    } else if (pos + search.size() == text.size() && before == u' ') {
        search.prepend(u' ');
        --pos;
    }
    if (text.mid(pos + search.size(), 2) != CrLf)
        return;
    qsizetype lineStart = pos;
    while (at(text, lineStart - 1) == u'\t')
        --lineStart;
    if (lineStart < 2 || text.mid(lineStart - 2, 2) != CrLf)
        return;
    search = text.mid(lineStart, pos - lineStart) + search + CrLf;
    pos = lineStart;
}

// A kept repeated part stays available below itself, indented like the
// line after it when it stood at the end of a line.
QString keptRepeated(const QString &text, qsizetype pos, const QString &search,
                     const QString &tag) {
    QString replacement = tag;
    const qsizetype end = pos + search.size();
    if (text.mid(end, 2) == CrLf) {
        replacement += CrLf;
        for (qsizetype i = end + 2; at(text, i) == u'\t'; ++i)
            replacement += u'\t';
    }
    return replacement + search;
}

} // namespace

WizardRewrite applyAnswers(const QString &input, const std::vector<CheckAnswer> &checks,
                           const std::vector<TextAnswer> &answers) {
    WizardRewrite out;
    QString &text = out.text;
    text = input;
    for (const CheckAnswer &check : checks) {
        QString search = u'[' + check.tag + u']';
        if (check.state == CheckState::Undecided) {
            if (text.contains(search))
                out.undecided = true;
            continue;
        }
        if (check.touched)
            out.changed = true;
        qsizetype pos = text.indexOf(search);
        if (pos < 0)
            continue;
        const bool repeated = text.mid(pos + search.size(), 3) == Dots;
        if (repeated)
            search += Dots;
        QString replacement;
        if (check.state == CheckState::Dropped)
            widenRemoval(text, pos, search);
        else
            replacement = repeated ? keptRepeated(text, pos, search, check.tag) : check.tag;
        text.replace(pos, search.size(), replacement);
    }
    for (const TextAnswer &answer : answers) {
        if (!answer.answered) {
            if (text.contains(answer.groupText))
                out.undecided = true;
            continue;
        }
        out.changed = true;
        if (answer.groupText.isEmpty())
            continue;
        const int times = answer.reach == AnswerReach::Every ? MaxAskedOnceReplacements : 1;
        qsizetype from = 0;
        for (int n = 0; n < times; ++n) {
            const qsizetype pos = text.indexOf(answer.groupText, from);
            if (pos < 0)
                break;
            text.replace(pos, answer.groupText.size(), answer.answer);
            // The answer itself is never searched again.
            from = pos + answer.answer.size();
        }
    }
    return out;
}

QString termInsertion(const QString &name, QChar before, QChar after) {
    auto separates = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; };
    QString text = TermOpen + name + TermClose;
    if (!before.isNull() && !separates(before))
        text.prepend(CrLf);
    if (!after.isNull() && !separates(after))
        text += CrLf;
    return text;
}

QString readableCaption(const QString &templateText) {
    QString out;
    for (qsizetype i = 0; i < templateText.size(); ++i) {
        const QChar c = templateText.at(i);
        if (c == TermOpen) {
            const qsizetype close = templateText.indexOf(TermClose, i + 1);
            if (close < 0) {
                out += templateText.mid(i + 1);
                break;
            }
            QString term = templateText.mid(i + 1, close - i - 1);
            // How the term asks, and the section it is read from, are no
            // part of what it asks.
            if (term.startsWith(QLatin1String("#=")))
                term.remove(0, 2);
            else if (term.startsWith(u'@') || term.startsWith(u'?') || term.startsWith(u'#'))
                term.remove(0, 1);
            if (term.startsWith(u'$')) {
                const qsizetype end = term.indexOf(u'$', 1);
                if (end > 0)
                    term.remove(0, end + 1);
            }
            QString label, name;
            splitLabel(term, &label, &name);
            out += label.isEmpty() ? name : label.mid(1, label.size() - 2);
            i = close;
        } else if (c == u'|') {
            out += QLatin1String(" / ");
        } else if (c == u']' && templateText.mid(i + 1, 3) == Dots) {
            i += 3;
        } else if (c != u'[' && c != u']' && c != u'{' && c != u'}') {
            out += c;
        }
    }
    // Line breaks and indents read as one blank.
    return out.simplified();
}

int choiceInputHeight(int alternatives) {
    if (alternatives >= 12)
        return 35;
    return 17 * (std::max(alternatives, 1) - 1) + 42;
}

QString
completeDataType(const QString &chosen,
                 const std::function<QString(const QString &item, const QString &base)> &ask) {
    const qsizetype open = chosen.indexOf(u'(');
    if (open < 0)
        return chosen;
    QString base = chosen.left(open);
    // The parameters' names stand between the "(" and the last character.
    const QStringList items = chosen.mid(open + 1, chosen.size() - open - 2).split(u',');
    QChar separator = u'(';
    bool added = false;
    for (const QString &item : items) {
        bool number = false;
        item.trimmed().toDouble(&number);
        const QString answer = number ? item.trimmed() : ask(item, base);
        if (answer.isEmpty())
            break;
        base += separator + answer;
        separator = u',';
        added = true;
    }
    if (added)
        base += u')';
    return base;
}

} // namespace tessary
