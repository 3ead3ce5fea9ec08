/*
 * Turns the text of a filter, such as "Name LIKE 'A*' AND (Age > 5 OR Age IS NULL)", into a tree
 * of conditions and tests rows of values against it. The parser reads the text once from left to
 * right, with one method for each level of precedence, and raises an ADO error at the first thing
 * it cannot read. The tree at first knows its fields by name only. Resolving gives each comparison
 * the position of its field in a row, and must come before any matching, which reads the row by
 * that position. Literals are fitted to the kind of the stored value at each comparison.
 */
#include "platform/ado/criteria.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/vb/conversions.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace ado {

// And and Or hold their terms side by side, so that a long chain is a wide
// node rather than a deep one: evaluating and freeing it needs no deep
// recursion. Only parentheses nest, and only as deep as MaxNesting.
struct Criteria::Node {
    // And and Or nodes use only the terms; a Compare node uses the members after them.
    enum Kind { And, Or, Compare } kind = Compare;
    std::vector<std::shared_ptr<Node>> terms;
    QString field;
    // Stays -1 until resolveNode sets it; evaluate takes it as an index into the row without a
    // check.
    int position = -1;
    QString op; // = <> < > <= >= LIKE NOTLIKE ISNULL ISNOTNULL
    vb::Variant literal;
    bool textInNumberSigns = false; // #text# that reads as no date
    // Set for LIKE and NOTLIKE only, built once while parsing rather than for each row.
    QRegularExpression pattern;
    // The field is a Single: its values compare as Singles, also those
    // kept wider because a Single would not hold them.
    bool single = false;
};

namespace {

[[noreturn]] void invalid(const QString &text, const QString &why) {
    // Both texts go into one call of arg, so that a "%1" within the criterion itself is not taken
    // for a placeholder.
    raiseAdoError(adErrInvalidArgument,
                  QStringLiteral("Arguments are of the wrong type, are out of acceptable range, "
                                 "or are in conflict with one another. (%1 in \"%2\")")
                      .arg(why, text));
}

// A recursive-descent parser over one text: parseOr calls parseAnd, which calls parseFactor, which
// comes back to parseOr inside parentheses. They all move the one cursor m_at forward. It refers
// to the text without copying it, so the text must outlive the parser.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {}

    std::shared_ptr<Criteria::Node> parse() {
        auto node = parseOr();
        skipBlanks();
        // A complete condition may end before the text does: "A=1 B=2" stops at the B and is
        // refused with position 5, counted from 1.
        if (m_at < m_text.size())
            invalid(m_text, QStringLiteral("unexpected text at %1").arg(m_at + 1));
        return node;
    }

private:
    void skipBlanks() {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    // Moves past the word and returns true, or moves past blanks only and returns false, so that
    // callers can try one word after another.
    bool keyword(const char *word) {
        skipBlanks();
        const QLatin1String w(word);
        if (QStringView(m_text).mid(m_at, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        // The word must end here, so that a name such as "ORDER" is not read as OR.
        const qsizetype end = m_at + w.size();
        if (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == '_'))
            return false;
        m_at = end;
        return true;
    }
    bool symbol(QChar c) {
        skipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Terms joined by one operator, gathered into one node.
    template <typename ParseTerm>
    std::shared_ptr<Criteria::Node> parseChain(Criteria::Node::Kind kind, const char *word,
                                               ParseTerm parseTerm) {
        // A single term is returned as it is, without a node around it. "A=1 OR B=2 OR C=3" gives
        // one Or node with three terms.
        auto first = parseTerm();
        if (!keyword(word))
            return first;
        auto n = std::make_shared<Criteria::Node>();
        n->kind = kind;
        n->terms.push_back(std::move(first));
        do
            n->terms.push_back(parseTerm());
        while (keyword(word));
        return n;
    }
    std::shared_ptr<Criteria::Node> parseOr() {
        // The terms of OR are whole AND chains, so AND binds tighter: "A=1 OR B=2 AND C=3" is A=1,
        // or both of the others.
        return parseChain(Criteria::Node::Or, "OR", [this] { return parseAnd(); });
    }
    std::shared_ptr<Criteria::Node> parseAnd() {
        return parseChain(Criteria::Node::And, "AND", [this] { return parseFactor(); });
    }
    // One condition: either a whole criterion in parentheses, or a field name followed by an
    // operator and, except after IS, a literal.
    std::shared_ptr<Criteria::Node> parseFactor() {
        if (symbol('(')) {
            if (++m_nesting > MaxNesting)
                invalid(m_text,
                        QStringLiteral("parentheses nested deeper than %1").arg(MaxNesting));
            auto n = parseOr();
            if (!symbol(')'))
                invalid(m_text, QStringLiteral("missing )"));
            // Counts only the parentheses open at this point, so that groups side by side do not
            // add up to the limit.
            --m_nesting;
            return n;
        }
        auto n = std::make_shared<Criteria::Node>();
        n->field = parseName();
        skipBlanks();
        if (keyword("IS")) {
            const bool negated = keyword("NOT");
            if (!keyword("NULL"))
                invalid(m_text, QStringLiteral("IS without NULL"));
            n->op = negated ? QStringLiteral("ISNOTNULL") : QStringLiteral("ISNULL");
            return n;
        }
        if (keyword("NOT")) {
            if (!keyword("LIKE"))
                invalid(m_text, QStringLiteral("NOT without LIKE"));
            n->op = QStringLiteral("NOTLIKE");
        } else if (keyword("LIKE")) {
            n->op = QStringLiteral("LIKE");
        } else {
            // The operators of two characters come first; otherwise "<=5" would be read as "<" and
            // then fail at "=5".
            static const char *ops[] = {"<>", "<=", ">=", "=", "<", ">"};
            for (const char *op : ops) {
                const QLatin1String o(op);
                if (QStringView(m_text).mid(m_at, o.size()) == o) {
                    n->op = o;
                    m_at += o.size();
                    break;
                }
            }
            if (n->op.isEmpty())
                invalid(m_text, QStringLiteral("no comparison operator after %1").arg(n->field));
        }
        n->literal = n->op.endsWith(QLatin1String("LIKE")) ? parsePattern() : parseLiteral();
        // Taken over at once, since the next literal read resets the flag.
        n->textInNumberSigns = m_textInNumberSigns;
        // "= NULL" and "<> NULL" mean the same here as IS NULL and IS NOT NULL. With any other
        // operator, LIKE included, NULL is refused.
        if (n->literal.isNull()) {
            if (n->op == QLatin1String("="))
                n->op = QStringLiteral("ISNULL");
            else if (n->op == QLatin1String("<>"))
                n->op = QStringLiteral("ISNOTNULL");
            else
                invalid(m_text, QStringLiteral("NULL compared with %1").arg(n->op));
        }
        if (n->op.endsWith(QLatin1String("LIKE"))) {
            // A date is refused here too: LIKE #1/2/2020# gives a date literal, not a text.
            if (!n->literal.isString())
                invalid(m_text, QStringLiteral("LIKE needs a text"));
            QString re;
            // "*" and "%" stand for any run of characters, "?" and "_" for exactly one. Everything
            // else is escaped, so the dot in "a.b" matches a dot only.
            for (QChar c : n->literal.stringRef()) {
                if (c == '*' || c == '%')
                    re += QStringLiteral(".*");
                else if (c == '_' || c == '?')
                    re += QLatin1Char('.');
                else
                    re += QRegularExpression::escape(QString(c));
            }
            // The pattern must cover the whole value: "An" does not find "Anna", "an*" does. Line
            // breaks in the value are matched by wildcards like any other character.
            n->pattern = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
        }
        return n;
    }
    // Reads a name in brackets, in double quotes or backticks, or bare. A bare name may hold dots
    // and "$", so "T.Name" is one name and is looked up as such.
    QString parseName() {
        skipBlanks();
        if (m_at >= m_text.size())
            invalid(m_text, QStringLiteral("missing field name"));
        if (m_text[m_at] == '[') {
            // "]]" inside the brackets stands for a "]" of the name.
            QString name;
            qsizetype at = m_at + 1;
            for (;;) {
                // For "[a]]b]" the first turn adds "a" and the "]" that the pair stands for, the
                // second adds "b" and ends the name: "a]b".
                const qsizetype end = m_text.indexOf(QLatin1Char(']'), at);
                if (end < 0)
                    invalid(m_text, QStringLiteral("missing ]"));
                name += QStringView(m_text).mid(at, end - at);
                if (end + 1 < m_text.size() && m_text[end + 1] == ']') {
                    name += QLatin1Char(']');
                    at = end + 2;
                    continue;
                }
                m_at = end + 1;
                return name;
            }
        }
        if (m_text[m_at] == '"' || m_text[m_at] == '`') {
            const QChar q = m_text[m_at];
            const qsizetype end = m_text.indexOf(q, m_at + 1);
            if (end < 0)
                invalid(m_text, QStringLiteral("missing closing quote"));
            const QString name = m_text.mid(m_at + 1, end - m_at - 1);
            m_at = end + 1;
            return name;
        }
        const qsizetype start = m_at;
        while (m_at < m_text.size() && (m_text[m_at].isLetterOrNumber() || m_text[m_at] == '_' ||
                                        m_text[m_at] == '.' || m_text[m_at] == '$'))
            ++m_at;
        if (m_at == start)
            invalid(m_text, QStringLiteral("missing field name"));
        return m_text.mid(start, m_at - start);
    }
    // The pattern of LIKE: a literal, or a word written without quotes (up to
    // a blank or a closing parenthesis), which is taken as a text.
    vb::Variant parsePattern() {
        skipBlanks();
        if (m_at < m_text.size() &&
            (m_text[m_at] == '\'' || m_text[m_at] == '"' || m_text[m_at] == '#'))
            return parseLiteral();
        // This path does not pass through parseLiteral, so the flag of an earlier literal must be
        // cleared here.
        m_textInNumberSigns = false;
        // NULL without quotes is not a text; a longer word such as "NULLS" is.
        if (keyword("NULL"))
            return vb::Variant(vb::Null);
        const qsizetype start = m_at;
        while (m_at < m_text.size() && !m_text[m_at].isSpace() && m_text[m_at] != ')')
            ++m_at;
        if (m_at == start)
            invalid(m_text, QStringLiteral("missing value"));
        return vb::Variant(m_text.mid(start, m_at - start));
    }
    // The form of the literal decides its kind: quotes give a text, number signs a date or else a
    // text, digits a number. A quoted "5" stays a text here; coerce fits it to the field's value
    // later.
    vb::Variant parseLiteral() {
        m_textInNumberSigns = false;
        skipBlanks();
        if (m_at >= m_text.size())
            invalid(m_text, QStringLiteral("missing value"));
        const QChar c = m_text[m_at];
        if (c == '\'' || c == '"') {
            QString value;
            ++m_at;
            while (true) {
                if (m_at >= m_text.size())
                    invalid(m_text, QStringLiteral("unterminated text"));
                if (m_text[m_at] == c) {
                    // A doubled quote stands for one: 'O''Hara' is O'Hara.
                    if (m_at + 1 < m_text.size() && m_text[m_at + 1] == c) {
                        value += c;
                        m_at += 2;
                        continue;
                    }
                    ++m_at;
                    break;
                }
                value += m_text[m_at++];
            }
            return vb::Variant(value);
        }
        if (c == '#') {
            // The next "#" ends the literal, as there is no doubled form for it.
            const qsizetype end = m_text.indexOf(QLatin1Char('#'), m_at + 1);
            if (end < 0)
                invalid(m_text, QStringLiteral("missing #"));
            const QString raw = m_text.mid(m_at + 1, end - m_at - 1);
            const QString body = raw.trimmed();
            m_at = end + 1;
            vb::Date d;
            if (sqlite::dateOfIsoText(body, d))
                return vb::Variant(d);
            // Month/day/year as date literals are written, and as the
            // grid shows a time: with AM or PM and to the millisecond.
            const QString spaced = body.simplified();
            // The first format that fits the whole text wins. Runs of blanks were reduced to one
            // before, as the formats expect.
            for (const char *format :
                 {"M/d/yyyy H:mm:ss", "M/d/yyyy H:mm", "M/d/yyyy", "M/d/yy", "M/d/yyyy H:mm:ss.z",
                  "M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm:ss.z AP", "M/d/yyyy h:mm AP"}) {
                const QDateTime dt = QDateTime::fromString(spaced, QLatin1String(format));
                if (dt.isValid()) {
                    // A date counts days from 30 December 1899, with the time as a fraction of a
                    // day: 1/1/1900 12:00 is 2 days and a half, 2.5.
                    const double days = double(QDate(1899, 12, 30).daysTo(dt.date())) +
                                        dt.time().msecsSinceStartOfDay() / 86400000.0;
                    return vb::Variant(vb::Date{days});
                }
            }
            // Number signs also enclose a text that holds quotes: #O'Hara#.
            m_textInNumberSigns = true;
            // The text is kept with its outer blanks, which were trimmed only for reading it as a
            // date. Whether a text is allowed here depends on the field's type, so resolveNode
            // decides that.
            return vb::Variant(raw);
        }
        if (keyword("NULL"))
            return vb::Variant(vb::Null);
        if (keyword("TRUE"))
            return vb::Variant(true);
        if (keyword("FALSE"))
            return vb::Variant(false);
        // A number, scanned by hand: a pattern matched on the rest of the
        // text would look the whole rest over for every literal.
        const qsizetype start = m_at;
        const qsizetype end = numberEnd(start);
        // A bare word ends up here and is refused; only LIKE takes a text without quotes.
        if (end == start)
            invalid(m_text, QStringLiteral("not a value at %1").arg(m_at + 1));
        m_at = end;
        const QStringView number = QStringView(m_text).mid(start, end - start);
        bool ok = false;
        const qlonglong whole = number.toLongLong(&ok);
        // A whole number that fits 32 bits becomes an integer. "1.5", "1e3" and 3000000000 become
        // doubles.
        if (ok && whole >= INT32_MIN && whole <= INT32_MAX)
            return vb::Variant(std::int32_t(whole));
        return vb::Variant(number.toDouble());
    }
    // The end of [-+]?(digits[.digits]|.digits)([eE][-+]?digits)? from at;
    // at itself where no number begins.
    qsizetype numberEnd(qsizetype at) const {
        const auto digitAt = [this](qsizetype i) {
            // Checks the bound itself, so the scan below may ask about a position past the end of
            // the text.
            return i < m_text.size() && m_text[i] >= u'0' && m_text[i] <= u'9';
        };
        const auto digitsFrom = [&](qsizetype i) {
            while (digitAt(i))
                ++i;
            return i;
        };
        qsizetype i = at;
        if (i < m_text.size() && (m_text[i] == u'-' || m_text[i] == u'+'))
            ++i;
        const qsizetype integerEnd = digitsFrom(i);
        // Digits may be followed by a bare point, as in "12.", but a number that starts with the
        // point needs a digit after it.
        if (integerEnd > i) {
            i = integerEnd;
            if (i < m_text.size() && m_text[i] == u'.')
                i = digitsFrom(i + 1);
        } else if (i < m_text.size() && m_text[i] == u'.' && digitAt(i + 1)) {
            i = digitsFrom(i + 1);
        } else {
            // Returns the start, not the place after a sign, so that a lone "-" counts as no
            // number.
            return at;
        }
        if (i < m_text.size() && (m_text[i] == u'e' || m_text[i] == u'E')) {
            qsizetype e = i + 1;
            if (e < m_text.size() && (m_text[e] == u'-' || m_text[e] == u'+'))
                ++e;
            // The exponent is taken only when it has a digit: "5e" ends after the 5, and the "e"
            // is left for the caller.
            if (digitAt(e))
                i = digitsFrom(e);
        }
        return i;
    }

    // Deep enough for any criterion a person writes; deeper ones would only
    // risk the stack.
    static constexpr int MaxNesting = 100;

    const QString &m_text;
    qsizetype m_at = 0;
    int m_nesting = 0;
    bool m_textInNumberSigns = false; // of the last literal read
};

// The literal in the kind of the field's value, so that "5" finds 5 and a
// date text finds a date.
vb::Variant coerce(const vb::Variant &literal, const vb::Variant &value) {
    // A text that does not read as a number goes on to the tests below and stays a text if none of
    // them fits.
    if (value.isNumeric() && literal.isString()) {
        bool ok = false;
        const double d = literal.stringRef().trimmed().toDouble(&ok);
        if (ok)
            return vb::Variant(d);
    }
    if (value.varType() == vb::vbDate && literal.isString()) {
        vb::Date d;
        if (sqlite::dateOfIsoText(literal.stringRef(), d))
            return vb::Variant(d);
    }
    // A number meets a text field as a text, so 123 finds "123".
    if (value.isString() && literal.isNumeric() && literal.varType() != vb::vbDate)
        return vb::Variant(vb::CStr(literal));
    if (value.varType() == vb::vbDate && literal.varType() == vb::vbDate)
        return literal;
    // A plain number is read as a count of days: 2 stands for 1 January 1900.
    if (value.varType() == vb::vbDate && literal.isNumeric())
        return vb::Variant(vb::Date{literal.numericValue()});
    return literal;
}

// Stops at the first term that settles an And or an Or. The recursion goes only as deep as the
// parser let parentheses nest.
bool evaluate(const Criteria::Node &n, const std::vector<vb::Variant> &row) {
    switch (n.kind) {
    case Criteria::Node::And:
        return std::all_of(n.terms.begin(), n.terms.end(),
                           [&](const auto &t) { return evaluate(*t, row); });
    case Criteria::Node::Or:
        return std::any_of(n.terms.begin(), n.terms.end(),
                           [&](const auto &t) { return evaluate(*t, row); });
    case Criteria::Node::Compare:
        break;
    }
    const vb::Variant &stored = row[std::size_t(n.position)];
    const vb::Variant value = n.single && stored.varType() == vb::vbDouble
                                  ? vb::Variant(float(stored.numericValue()))
                                  : stored;
    const bool empty = value.isNull() || value.isEmpty();
    if (n.op == QLatin1String("ISNULL"))
        return empty;
    if (n.op == QLatin1String("ISNOTNULL"))
        return !empty;
    // A null matches none of the other operators, not even <> or NOT LIKE; this must stand after
    // the two null tests above.
    if (empty)
        return false;
    if (n.op.endsWith(QLatin1String("LIKE"))) {
        QString text;
        if (value.isString())
            text = value.stringRef();
        else if (!value.isArray())
            text = vb::CStr(value);
        const bool hit = n.pattern.match(text).hasMatch();
        return n.op == QLatin1String("LIKE") ? hit : !hit;
    }
    const vb::Variant literal = coerce(n.literal, value);
    std::optional<int> c;
    // Dates compare with their time of day: a stored 2.5 is not equal to #1/1/1900#, which is 2.
    if (value.varType() == vb::vbDate && literal.varType() == vb::vbDate) {
        const double a = value.date().days, b = literal.date().days;
        c = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        c = vb::compareVariants(value, literal, true);
    }
    // Values that cannot be compared match no operator, <> included.
    if (!c)
        return false;
    if (n.op == QLatin1String("="))
        return *c == 0;
    if (n.op == QLatin1String("<>"))
        return *c != 0;
    if (n.op == QLatin1String("<"))
        return *c < 0;
    if (n.op == QLatin1String(">"))
        return *c > 0;
    if (n.op == QLatin1String("<="))
        return *c <= 0;
    // The parser lets through six comparison signs, and five were handled above, so this is ">=".
    return *c >= 0;
}

// Gathers the names in the order of the text; a field used twice is listed twice.
void collectNames(const Criteria::Node &n, QStringList &names) {
    if (n.kind == Criteria::Node::Compare) {
        names << n.field;
        return;
    }
    for (const auto &t : n.terms)
        collectNames(*t, names);
}

// Binds the comparisons below this node to the fields of a row. It overwrites what an earlier call
// set, so a tree can be resolved again for other fields.
void resolveNode(Criteria::Node &n, const QString &text,
                 const std::function<int(const QString &)> &positionOf,
                 const std::function<DataTypeEnum(int)> &typeOf) {
    if (n.kind != Criteria::Node::Compare) {
        for (const auto &t : n.terms)
            resolveNode(*t, text, positionOf, typeOf);
        return;
    }
    n.position = positionOf(n.field);
    if (n.position < 0)
        raiseAdoError(adErrItemNotFound);
    // Without typeOf the types are unknown: the date check below is then skipped and no field is
    // taken for a Single.
    const DataTypeEnum type = typeOf ? typeOf(n.position) : adVariant;
    // Number signs there meant a date, and what they enclose is none.
    const bool holdsDates =
        type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
    if (n.textInNumberSigns && holdsDates)
        invalid(text, QStringLiteral("not a date: %1").arg(n.literal.stringRef()));
    n.single = type == adSingle;
}

} // namespace

Criteria Criteria::parse(const QString &text) {
    // A blank text is refused here with a reason of its own, before the parser would report a
    // missing field name.
    if (text.trimmed().isEmpty())
        invalid(text, QStringLiteral("empty criterion"));
    Criteria c;
    c.m_root = Parser(text).parse();
    c.m_text = text;
    return c;
}

// Needs no resolve before it: the names are given as they were written, without brackets or
// quotes.
QStringList Criteria::fieldNames() const {
    QStringList names;
    collectNames(*m_root, names);
    return names;
}

void Criteria::resolve(const std::function<int(const QString &)> &positionOf,
                       const std::function<DataTypeEnum(int)> &typeOf) {
    resolveNode(*m_root, m_text, positionOf, typeOf);
}

// The row must hold its values in the order that positionOf counted by when the criterion was
// resolved.
bool Criteria::matches(const std::vector<vb::Variant> &row) const {
    return evaluate(*m_root, row);
}

} // namespace ado
