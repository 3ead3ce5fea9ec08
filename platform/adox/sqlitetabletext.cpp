/*
 * Cuts the text of a CREATE TABLE statement into pieces that can be changed one at a time and
 * joined again. tokenize() marks the tokens by their positions, Item gives a view of a run of
 * them, and the clause helpers decide where one constraint ends and the next begins. parse() uses
 * these to copy slices of the original text, so spelling, blanks and comments survive. text()
 * joins the slices again, and parse() refuses a statement that this does not give back exactly.
 */
#include "platform/adox/sqlitetabletext.h"

namespace adox {

namespace {

// A token of the statement: a word, a quoted name or text, a number, a
// parenthesis or a single character; blanks and comments lie between them.
struct Token {
    enum Type { Word, Quoted, Number, Open, Close, Comma, Other } type;
    qsizetype start, end;
};

// tokenize() tests for digits first, so a word holds digits but does not begin with one.
// Characters above 127 count, as SQLite takes them in bare names.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 127;
}

// The tokens of text; nothing when a quote or a comment is not closed.
std::optional<std::vector<Token>> tokenize(const QString &text) {
    std::vector<Token> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            // The line break itself is left to the blank test, and a comment of this kind may also
            // end with the text.
            while (i < n && text.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0)
                return std::nullopt;
            i = close + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar closing = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return std::nullopt;
                if (text.at(j) == closing) {
                    // A doubled quote stays inside (not in brackets).
                    if (c != u'[' && j + 1 < n && text.at(j + 1) == closing) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            tokens.push_back({Token::Quoted, i, j + 1});
            i = j + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text.at(i + 1).isDigit())) {
            qsizetype j = i;
            // A sign belongs to the number only after an e, so 1e-5 is one token while 1-5 is
            // three. The first character is a digit or a point, so j - 1 cannot fall before the
            // number.
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == u'.' ||
                             ((text.at(j) == u'+' || text.at(j) == u'-') &&
                              (text.at(j - 1) == u'e' || text.at(j - 1) == u'E'))))
                ++j;
            tokens.push_back({Token::Number, i, j});
            i = j;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            tokens.push_back({Token::Word, i, j});
            i = j;
        } else {
            tokens.push_back({c == u'('   ? Token::Open
                              : c == u')' ? Token::Close
                              : c == u',' ? Token::Comma
                                          : Token::Other,
                              i, i + 1});
            ++i;
        }
    }
    return tokens;
}

// The tokens of one item of the list, and the text they stand in.
class Item {
public:
    // Only references are kept, so the text and the tokens must outlive the Item. last is the
    // index after its final token.
    Item(const QString &text, const std::vector<Token> &tokens, std::size_t first, std::size_t last)
        : m_text(text), m_tokens(tokens), m_first(first), m_last(last) {}
    std::size_t size() const { return m_last - m_first; }
    const Token &at(std::size_t i) const { return m_tokens[m_first + i]; }
    // Empty past the end and for tokens that are not bare words, so callers can look ahead without
    // a bounds test and a column quoted as "check" is not taken for the keyword.
    QString word(std::size_t i) const {
        return i < size() && at(i).type == Token::Word ? source(at(i)).toUpper() : QString();
    }
    QString source(const Token &t) const { return m_text.mid(t.start, t.end - t.start); }
    // The index after the group that starts at i: a parenthesis with what it
    // holds, or the token alone.
    std::size_t after(std::size_t i) const {
        if (at(i).type != Token::Open)
            return i + 1;
        int depth = 0;
        for (std::size_t j = i; j < size(); ++j) {
            if (at(j).type == Token::Open)
                ++depth;
            else if (at(j).type == Token::Close && --depth == 0)
                return j + 1;
        }
        return size();
    }
    // The names listed in the parenthesis at i, each by its first token.
    QStringList names(std::size_t i) const {
        QStringList list;
        if (i >= size() || at(i).type != Token::Open)
            return list;
        bool expectName = true;
        const std::size_t end = after(i) - 1;
        // Stepping by groups and taking just the first token after each comma turns (a COLLATE
        // NOCASE, "B" DESC) into a and b.
        for (std::size_t j = i + 1; j < end; j = after(j)) {
            if (at(j).type == Token::Comma) {
                expectName = true;
            } else if (expectName) {
                list << SqliteTableText::unquote(source(at(j))).toLower();
                expectName = false;
            }
        }
        return list;
    }

private:
    const QString &m_text;
    const std::vector<Token> &m_tokens;
    std::size_t m_first, m_last;
};

// A type word such as VARCHAR is not among these, so parse() also uses this test to find where a
// column's declared type stops.
bool startsColumnConstraint(const Item &item, std::size_t i) {
    const QString w = item.word(i);
    return w == u"CONSTRAINT" || w == u"PRIMARY" || (w == u"NOT" && item.word(i + 1) == u"NULL") ||
           w == u"NULL" || w == u"UNIQUE" || w == u"CHECK" || w == u"DEFAULT" || w == u"COLLATE" ||
           w == u"REFERENCES" || w == u"GENERATED" || w == u"AS";
}

// Where the clause that starts at i ends.
std::size_t clauseEnd(const Item &item, std::size_t i) {
    const QString w = item.word(i);
    if (w == u"CONSTRAINT") {
        // Its name, then the constraint it names.
        const std::size_t next = std::min(i + 2, item.size());
        return next < item.size() && startsColumnConstraint(item, next) ? clauseEnd(item, next)
                                                                        : next;
    }
    if (w == u"DEFAULT") {
        // One value: a literal, a signed number, a word or an expression.
        std::size_t j = i + 1;
        if (j < item.size() && item.at(j).type == Token::Other &&
            (item.source(item.at(j)) == u"-" || item.source(item.at(j)) == u"+"))
            ++j;
        // Taking the value whole keeps the NULL of DEFAULT NULL from beginning a constraint of its
        // own, and passes DEFAULT (a + 1) as one group.
        return j < item.size() ? item.after(j) : j;
    }
    // NOT NULL takes both words at once, or its NULL would begin the next clause. In REFERENCES
    // t(id) ON DELETE SET NULL NOT NULL the scan passes the first NULL, because SET stands before
    // it, and stops at NOT.
    std::size_t j = w == u"NOT" ? i + 2 : i + 1;
    while (j < item.size()) {
        const QString next = item.word(j);
        const QString before = j > 0 ? item.word(j - 1) : QString();
        // A foreign key's clauses hold words that begin others elsewhere
        // (ON DELETE SET NULL, SET DEFAULT, NOT DEFERRABLE), and so does a
        // generated column's (GENERATED ALWAYS AS).
        const bool own = (before == u"SET" && (next == u"NULL" || next == u"DEFAULT")) ||
                         (next == u"NOT" && item.word(j + 1) == u"DEFERRABLE") ||
                         (before == u"ALWAYS" && next == u"AS");
        if (!own && startsColumnConstraint(item, j))
            break;
        j = item.after(j);
    }
    return j;
}

// A named constraint is judged by the word after its name, two on from CONSTRAINT. CHECK, COLLATE
// and generated columns come out as Other.
SqliteTableText::Kind kindOf(const Item &item, std::size_t i) {
    QString w = item.word(i);
    if (w == u"CONSTRAINT")
        w = item.word(i + 2);
    if (w == u"PRIMARY")
        return SqliteTableText::Kind::PrimaryKey;
    if (w == u"UNIQUE")
        return SqliteTableText::Kind::Unique;
    if (w == u"REFERENCES" || w == u"FOREIGN")
        return SqliteTableText::Kind::ForeignKey;
    if (w == u"NOT")
        return SqliteTableText::Kind::NotNull;
    if (w == u"NULL")
        return SqliteTableText::Kind::Null;
    if (w == u"DEFAULT")
        return SqliteTableText::Kind::Default;
    return SqliteTableText::Kind::Other;
}

// The table a REFERENCES clause at or after i names.
QString relatedTableOf(const Item &item, std::size_t i, std::size_t end) {
    // The bound leaves room for the name after the keyword. The result is in lower case, like the
    // names in Constraint::columns.
    for (std::size_t j = i; j + 1 < end; ++j)
        if (item.word(j) == u"REFERENCES")
            return SqliteTableText::unquote(item.source(item.at(j + 1))).toLower();
    return {};
}

} // namespace

QString SqliteTableText::unquote(const QString &name) {
    if (name.size() >= 2) {
        const QChar open = name.front();
        const QChar close = open == u'[' ? QChar(u']') : open;
        if ((open == u'"' || open == u'`' || open == u'\'' || open == u'[') &&
            name.back() == close) {
            // The name "a""b" becomes a"b, while brackets have no doubling to undo. A single quote
            // character alone is too short to be a pair and is returned as it stands.
            QString inner = name.mid(1, name.size() - 2);
            if (open != u'[')
                inner.replace(QString(2, close), QString(close));
            return inner;
        }
    }
    return name;
}

// Keeps the case as written, while a constraint's columns and relatedTable are in lower case, so
// matching them has to fold case.
QString SqliteTableText::ColumnDefinition::plainName() const {
    return unquote(name);
}

std::optional<SqliteTableText> SqliteTableText::parse(const QString &sql) {
    const std::optional<std::vector<Token>> tokens = tokenize(sql);
    if (!tokens)
        return std::nullopt;
    const std::vector<Token> &t = *tokens;
    // CREATE [TEMP] TABLE [IF NOT EXISTS] name ( ... ) [options]
    std::size_t open = 0;
    while (open < t.size() && t[open].type != Token::Open)
        ++open;
    // At least three tokens, as in CREATE TABLE t, must come before the list. A parenthesis inside
    // a quoted name is part of a Quoted token and so is not taken for the start of the list.
    if (open >= t.size() || open < 3)
        return std::nullopt;
    const Item whole(sql, t, 0, t.size());
    if (whole.word(0) != u"CREATE")
        return std::nullopt;
    const std::size_t close = whole.after(open) - 1;
    if (close >= t.size() || t[close].type != Token::Close)
        return std::nullopt;
    SqliteTableText table;
    table.head = sql.left(t[open].end);
    table.tail = sql.mid(t[close].start);
    for (std::size_t i = close + 1; i + 1 < t.size(); ++i)
        if (whole.word(i) == u"WITHOUT" && whole.word(i + 1) == u"ROWID")
            table.withoutRowid = true;

    // The items of the list, split at the commas outside parentheses.
    std::size_t first = open + 1;
    qsizetype textFrom = t[open].end;
    bool constraintsBegun = false;
    // Stepping by groups hides the comma in DECIMAL(10,2). The closing parenthesis ends the last
    // item as a comma ends the others, and close + 1 then ends the loop.
    for (std::size_t i = first; i <= close; i = i < close ? whole.after(i) : close + 1) {
        if (i < close && t[i].type != Token::Comma)
            continue;
        const Item item(sql, t, first, i);
        const qsizetype textTo = t[i].start; // the comma or the closing parenthesis
        // An empty list or two commas in a row leave an item without tokens, and item.at(0) below
        // needs one.
        if (item.size() == 0)
            return std::nullopt;
        const QString firstWord = item.word(0);
        const bool isConstraint = firstWord == u"CONSTRAINT" || firstWord == u"PRIMARY" ||
                                  firstWord == u"UNIQUE" || firstWord == u"CHECK" ||
                                  firstWord == u"FOREIGN";
        if (isConstraint) {
            constraintsBegun = true;
            Constraint c;
            c.text = sql.mid(textFrom, textTo - textFrom);
            c.kind = kindOf(item, 0);
            // The first KEY or UNIQUE with a parenthesis after it gives the columns, so FOREIGN
            // KEY (a) REFERENCES t(b) yields a and not b.
            for (std::size_t j = 0; j < item.size(); ++j) {
                const QString w = item.word(j);
                if ((w == u"KEY" || w == u"UNIQUE") && j + 1 < item.size() &&
                    item.at(j + 1).type == Token::Open) {
                    c.columns = item.names(j + 1);
                    break;
                }
            }
            if (c.kind == Kind::ForeignKey)
                c.relatedTable = relatedTableOf(item, 0, item.size());
            table.tableConstraints.push_back(c);
        } else {
            // text() writes the columns before the table's constraints, so a mixed order could not
            // be put together again.
            if (constraintsBegun)
                return std::nullopt; // a column after the table's constraints
            ColumnDefinition d;
            d.lead = sql.mid(textFrom, item.at(0).start - textFrom);
            d.name = item.source(item.at(0));
            // From here on, at marks the end of the text already stored, so each piece takes the
            // blanks and comments before it. For " price DECIMAL(10,2) NOT NULL" the lead is one
            // blank, the name is price, the type is " DECIMAL(10,2)" and the one constraint is "
            // NOT NULL".
            qsizetype at = item.at(0).end;
            std::size_t j = 1;
            while (j < item.size() && !startsColumnConstraint(item, j))
                j = item.after(j);
            if (j > 1) {
                d.type = sql.mid(at, item.at(j - 1).end - at);
                at = item.at(j - 1).end;
            }
            while (j < item.size()) {
                const std::size_t end = clauseEnd(item, j);
                // A clause must take at least one token, or this loop would not move on.
                if (end <= j)
                    return std::nullopt;
                Constraint c;
                c.text = sql.mid(at, item.at(end - 1).end - at);
                c.kind = kindOf(item, j);
                if (c.kind == Kind::ForeignKey)
                    c.relatedTable = relatedTableOf(item, j, end);
                d.constraints.push_back(c);
                at = item.at(end - 1).end;
                j = end;
            }
            d.trail = sql.mid(at, textTo - at);
            table.columns.push_back(d);
        }
        first = i + 1;
        textFrom = i < t.size() ? t[i].end : textTo;
    }
    // Joining the pieces must give the statement back character for character; a rebuild from
    // pieces that lost something would change the table.
    if (table.columns.empty() || table.text() != sql)
        return std::nullopt;
    return table;
}

// The commas between items are in none of the stored pieces and are added here, so an entry can be
// added or taken out without touching its neighbours.
QString SqliteTableText::text() const {
    QString s = head;
    bool firstItem = true;
    for (const ColumnDefinition &d : columns) {
        if (!firstItem)
            s += u',';
        firstItem = false;
        s += d.lead + d.name + d.type;
        for (const Constraint &c : d.constraints)
            s += c.text;
        s += d.trail;
    }
    for (const Constraint &c : tableConstraints) {
        if (!firstItem)
            s += u',';
        firstItem = false;
        s += c.text;
    }
    return s + tail;
}

} // namespace adox
