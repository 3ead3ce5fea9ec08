/*
 * Expands a template in one pass from left to right and gathers the inputs still to be decided;
 * the helpers after it handle labels and build quoted option lists. expandTemplate finds each
 * outermost group and hands a term to expandTerm, which either records an input and leaves the
 * term in place or returns a definition. A definition replaces its term and is scanned in turn, so
 * terms inside it are expanded too. A section prefix in a term changes the TemplateSource before
 * the lookup.
 */
#include "tessary/sqlwindow/sqltemplate.h"

namespace tessary {

namespace {

// A definition that names itself again would grow the text without end.
constexpr int MaxReplacementsPerPass = 1000;

const QString Dots = QStringLiteral("...");
const QString CrLf = QStringLiteral("\r\n");

QChar closingOf(QChar open) {
    if (open == u'[')
        return u']';
    if (open == u'{')
        return u'}';
    return TermClose;
}

struct Replacement {
    QString text;
    bool isDefinition = true; // scanned again in the same pass
    bool lookedUp = true;     // only looked-up terms repeat
};

// The term's repetition: a separator of up to two characters and "..."
// after the term add an optional part that repeats separator and term.
// Returns how many characters after the term were consumed.
int appendRepetition(const QString &text, int close, const QString &group, QString &replacement) {
    // If «a» is defined as x, the text «a»,... matches at len 1 with a comma as separator: x
    // becomes x[,«a»]... and 4 characters are consumed.
    for (int len = 2; len >= 0; --len) {
        if (text.mid(close + 1 + len, 3) != Dots)
            continue;
        const QString separator = text.mid(close + 1, len);
        if (separator.contains(u']') || separator.contains(u'}'))
            return 0; // the dots belong to an enclosing group
        // A line break after the dots is copied in front of the optional part too, so the
        // repetition starts on a line of its own.
        if (text.mid(close + 1 + len + 3, 2) == CrLf)
            replacement += CrLf;
        replacement += u'[' + separator + group + u']' + Dots;
        return len + 3;
    }
    return 0;
}

Replacement expandTerm(const QString &inner, const QString &group, TemplateSource &source,
                       std::vector<TemplateInput> &inputs) {
    // The caller skips empty terms, so there is a first character to read.
    const QChar first = inner.at(0);
    if (first == u'@' || first == u'?') {
        inputs.push_back({inner.mid(1),
                          first == u'@' ? TemplateInputKind::Value : TemplateInputKind::AskedOnce,
                          group,
                          {}});
        return {group, false, false};
    }
    // «#=T» gives a NewName input T, «#T» a UsedName input T.
    if (first == u'#') {
        const bool introduces = inner.mid(1, 1) == u"=";
        inputs.push_back({inner.mid(introduces ? 2 : 1),
                          introduces ? TemplateInputKind::NewName : TemplateInputKind::UsedName,
                          group,
                          {}});
        return {group, false, false};
    }
    QString name = inner;
    // «$S$a» sets section S and then looks up a. Without a second dollar sign the name keeps its
    // first one and is looked up whole.
    if (name.startsWith(u'$')) {
        const int second = name.indexOf(u'$', 1);
        if (second > 0) {
            source.setSection(name.mid(1, second - 1));
            name = name.mid(second + 1);
        }
    }
    if (name.isEmpty())
        return {group, false, false}; // a section prefix alone names no term
    const QString definition =
        name == u"field list" ? source.buildFieldList() : source.lookupTerm(name);
    // A definition that is a single brace group, such as {a|b}, offers a and b under the term's
    // name. One with further braces inside goes into the text and is scanned there.
    if (isEnclosed(definition, u'{', u'}')) {
        inputs.push_back({name, TemplateInputKind::Choice, group,
                          definition.mid(1, definition.size() - 2).split(u'|')});
        // lookedUp stays true here, so a choice term keeps its place in the text and can still
        // gain a repetition.
        return {group, false};
    }
    return {definition, true};
}

} // namespace

TemplateExpansion expandTemplate(const QString &input, TemplateSource &source) {
    TemplateExpansion out;
    QString &text = out.text;
    text = input;
    int replacements = 0;
    bool inGroup = false;
    QChar open, close;
    int start = 0;
    int depth = 0;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (!inGroup) {
            if (c == u'[' || c == u'{' || c == TermOpen) {
                inGroup = true;
                open = c;
                close = closingOf(c);
                start = i;
                depth = 0;
            }
            ++i;
            continue;
        }
        // Only the group's own kind nests; other brackets are plain text here.
        if (c == open) {
            ++depth;
            ++i;
            continue;
        }
        if (c != close) {
            ++i;
            continue;
        }
        if (depth > 0) {
            --depth;
            ++i;
            continue;
        }
        inGroup = false;
        const QString inner = text.mid(start + 1, i - start - 1);
        const QString group = text.mid(start, i - start + 1);
        if (open == u'[') {
            // An optional part is recorded whole: terms inside it are neither expanded nor
            // reported in this pass.
            out.inputs.push_back({inner, TemplateInputKind::Check, inner, {}});
            if (text.mid(i + 1, 3) == Dots)
                break; // what follows waits until this part is decided
            ++i;
            continue;
        }
        if (open == u'{') {
            out.inputs.push_back({inner, TemplateInputKind::Choice, group, inner.split(u'|')});
            ++i;
            continue;
        }
        if (inner.isEmpty()) {
            ++i; // "«»" names nothing
            continue;
        }
        Replacement r = expandTerm(inner, group, source, out.inputs);
        const int consumed = r.lookedUp ? appendRepetition(text, i, group, r.text) : 0;
        text = text.left(start) + r.text + text.mid(i + 1 + consumed);
        if (!r.isDefinition) {
            // Scanning goes on behind the kept group, otherwise the same term would be found and
            // reported again without end. A repetition just added lies ahead and is met as an
            // optional part.
            i = start + group.size();
            continue;
        }
        // Only definitions count towards the limit, and the 1000th is still put in before the pass
        // stops.
        if (++replacements >= MaxReplacementsPerPass)
            break;
        i = start;
    }
    // Every break happens with inGroup already false, so this holds only when the text ran out
    // inside a group: "SELECT [a" gives 7.
    if (inGroup && i >= text.size())
        out.unclosedAt = start;
    return out;
}

// Further brackets of the same kind inside are refused, so {a}{b} does not pass as one group.
bool isEnclosed(const QString &text, QChar first, QChar last) {
    if (text.size() < 2 || text.front() != first || text.back() != last)
        return false;
    const QStringView innerText = QStringView(text).mid(1, text.size() - 2);
    return !innerText.contains(first) && !innerText.contains(last);
}

// :L:a splits into the label :L:, with both colons, and the name a. Without a leading colon or a
// second one the label is empty and the name is the whole text.
void splitLabel(const QString &captionSource, QString *label, QString *name) {
    const int second = captionSource.startsWith(u':') ? captionSource.indexOf(u':', 1) : -1;
    if (second < 0) {
        label->clear();
        *name = captionSource;
        return;
    }
    *label = captionSource.left(second + 1);
    *name = captionSource.mid(second + 1);
}

// With the label :L:, «a» becomes «:L:a» and «@a» becomes «@:L:a», because expandTerm reads the
// kind of input from the first character. Terms that already carry a label, such as «:M:a» or
// «@:M:a», stay as they are.
QString labelTerms(const QString &definition, const QString &label) {
    QString out;
    out.reserve(definition.size());
    for (int i = 0; i < definition.size(); ++i) {
        const QChar c = definition.at(i);
        out += c;
        if (c != TermOpen)
            continue;
        const QChar next = i + 1 < definition.size() ? definition.at(i + 1) : QChar();
        if (next == u':')
            continue;
        if (next == u'@') {
            out += next;
            ++i;
            if (i + 1 < definition.size() && definition.at(i + 1) == u':')
                continue;
        }
        out += label;
    }
    return out;
}

// Inner quotes are doubled so that they do not end the option early: a"b becomes "a""b".
QString quotedOption(const QString &text) {
    QString doubled = text;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString optionPair(const QString &text, const QString &value) {
    return quotedOption(text) + u',' + quotedOption(value);
}

QString optionList(const QStringList &pairs) {
    return QStringLiteral("Options(") + pairs.join(u',') + u')';
}

// Each alternative takes one of three forms: «a» shows a but keeps the marked term as its value,
// :Yes:1 shows Yes with the value 1, and plain text serves as both.
QString termOptions(const QStringList &alternatives, TemplateSource &source) {
    QStringList pairs;
    for (const QString &alternative : alternatives) {
        QString text = alternative;
        QString value = alternative;
        if (isEnclosed(alternative, TermOpen, TermClose)) {
            const QString name = alternative.mid(1, alternative.size() - 2);
            // A term whose lookup comes back empty is left out of the list.
            if (source.lookupTerm(name).isEmpty())
                continue;
            text = name;
            if (name.startsWith(u':') || name.startsWith(u"@:")) {
                // Searching from index 2 passes the label's first colon in both forms, so :L:a and
                // @:L:a both show a.
                const int labelEnd = name.indexOf(u':', 2);
                if (labelEnd >= 0)
                    text = name.mid(labelEnd + 1);
            }
        } else if (alternative.startsWith(u':')) {
            const int labelEnd = alternative.indexOf(u':', 1);
            if (labelEnd > 0) {
                text = alternative.mid(1, labelEnd - 1);
                value = alternative.mid(labelEnd + 1);
            }
        }
        if (text.isEmpty())
            continue;
        pairs << optionPair(text, value);
    }
    return optionList(pairs);
}

QString dataTypeOptions(const QStringList &typeNames, const QString &currentValue) {
    QStringList pairs;
    for (const QString &type : typeNames)
        pairs << optionPair(type, type);
    // The current value goes last as a pair of its own, without a check for an equal type name; an
    // empty one adds nothing.
    if (!currentValue.isEmpty())
        pairs << optionPair(currentValue, currentValue);
    return optionList(pairs);
}

} // namespace tessary
