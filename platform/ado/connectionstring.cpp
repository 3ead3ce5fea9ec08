/*
 * Takes a connection string apart into an ordered list of key and value pairs, writes such a list
 * back as text, and strips or masks the secrets in it. The parser stores its pairs through set, so
 * the lookup, the editing and the writing share one list that holds a key once whatever its case.
 * A second set of lower-case names remembers which keys came without "=". The scrubbing builds on
 * the rest: it parses a text, calls itself on the values that may be connection strings of their
 * own, and writes the text again only when something changed.
 */
#include "platform/ado/connectionstring.h"

#include <QRegularExpression>

namespace ado {

namespace {

// Where a braced value that starts at `open` ends: the index of its closing
// brace, or -1 when the text ends first. "}}" inside stands for a "}".
qsizetype closingBrace(const QString &text, qsizetype open) {
    // In "{a}}b}" the brace at 2 is followed by another, so both are skipped, and the one at 5 is
    // returned.
    for (qsizetype j = open + 1; j < text.size(); ++j) {
        if (text[j] != QLatin1Char('}'))
            continue;
        if (j + 1 < text.size() && text[j + 1] == QLatin1Char('}')) {
            ++j;
            continue;
        }
        return j;
    }
    return -1;
}

// Nested connection strings are taken apart this deep; a deeper one that
// still names a secret is taken for one as a whole.
constexpr int MaxNesting = 8;

bool namesLooseSecret(const QString &text) {
    // The word must begin the text or follow a character that is no letter, digit or underscore:
    // "a pwd = b" is a hit, "mypwd=b" is none.
    static const QRegularExpression secret(
        QStringLiteral("(?:^|[^A-Za-z0-9_])(?:pwd|password|passwd|secret|token)\\s*="),
        QRegularExpression::CaseInsensitiveOption);
    return secret.match(text).hasMatch();
}

} // namespace

// Each turn of the loop takes one segment up to its ";". A key that comes twice keeps its first
// place and spelling and takes the last value: "A=1;a=2" gives A with 2.
ConnectionString::ConnectionString(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype eq = i;
        while (eq < n && text[eq] != QLatin1Char('=') && text[eq] != QLatin1Char(';'))
            ++eq;
        if (eq == n || text[eq] == QLatin1Char(';')) {
            // A key without "=": kept once, and written back as it came.
            const QString key = text.mid(i, eq - i).trimmed();
            if (!key.isEmpty()) {
                set(key, QString());
                // This must follow set, which clears the mark of the key it stores.
                m_bareKeys.insert(key.toLower());
            }
            i = eq + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar quote = text[i++];
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Whatever stands between the closing quote and the next ";" is dropped. A quote never
            // closed has already taken the rest of the text.
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else if (i < n && text[i] == QLatin1Char('{')) {
            // ODBC's braces: a ";" inside belongs to the value. One never
            // closed takes the rest of the text, so that nothing of it is
            // read as keys of its own.
            const qsizetype close = closingBrace(text, i);
            value = text.mid(i, close < 0 ? n - i : close - i + 1);
            i = close < 0 ? n : close + 1;
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        if (!key.isEmpty())
            set(key, value);
    }
}

bool ConnectionString::isBraced(const QString &value) {
    // The first closing brace must also be the last character, so "{a}b" and "{a}}" do not count
    // as braced.
    return value.startsWith(QLatin1Char('{')) && closingBrace(value, 0) == value.size() - 1;
}

QString ConnectionString::unbraced(const QString &value) {
    if (!isBraced(value))
        return value;
    return value.mid(1, value.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
}

QString ConnectionString::value(const QString &key, const QString &fallback) const {
    for (const auto &p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return p.second;
    return fallback;
}

bool ConnectionString::contains(const QString &key) const {
    for (const auto &p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ConnectionString::set(const QString &key, const QString &value) {
    // A key that is set is no longer a bare one: given an empty value, it is written as "key=".
    m_bareKeys.remove(key.toLower());
    for (auto &p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_pairs.append({key, value});
}

void ConnectionString::remove(const QString &key) {
    m_bareKeys.remove(key.toLower());
    m_pairs.removeIf([&](const auto &p) { return p.first.compare(key, Qt::CaseInsensitive) == 0; });
}

// Writes the pairs so that the constructor reads the same values again.
QString ConnectionString::toString() const {
    QStringList parts;
    for (const auto &p : m_pairs) {
        if (p.second.isEmpty() && m_bareKeys.contains(p.first.toLower())) {
            parts << p.first;
            continue;
        }
        QString v = p.second;
        if (isBraced(v)) {
            parts << p.first + QLatin1Char('=') + v;
            continue;
        }
        // A value such as "{abc" without its closing brace is quoted too, or reading it back would
        // take all that follows it into the value. A quote inside is doubled: a"b becomes "a""b".
        if (v.startsWith(QLatin1Char('{')) || v.contains(QLatin1Char(';')) ||
            v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\'')) || v != v.trimmed())
            v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
        parts << p.first + QLatin1Char('=') + v;
    }
    return parts.join(QLatin1Char(';'));
}

bool ConnectionString::isSecretKey(const QString &key) {
    const QString k = key.trimmed();
    for (const char *word : {"password", "passwd", "secret", "token", "credential"})
        if (k.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    // "pwd" counts at the end of a key only, while the words above count anywhere in it.
    return k.endsWith(QLatin1String("pwd"), Qt::CaseInsensitive);
}

QString ConnectionString::scrubbed(const QString &text, const std::optional<QString> &mask,
                                   int depth) {
    // Without "=" there is no value to hide. This also ends the recursion for plain values.
    if (!text.contains(QLatin1Char('=')))
        return text;
    ConnectionString parsed(text);
    bool changed = false;
    // The index moves on only past a pair that stays; after a removal the next pair has moved into
    // its place.
    for (qsizetype i = 0; i < parsed.m_pairs.size();) {
        QString &value = parsed.m_pairs[i].second;
        bool secret = isSecretKey(parsed.m_pairs[i].first);
        if (!secret) {
            // A value that is a connection string of its own (Extended
            // Properties, a driver's options) is looked into alike.
            const bool braced = isBraced(value);
            const QString inner = braced ? unbraced(value) : value;
            if (depth >= MaxNesting) {
                secret = namesLooseSecret(inner);
            } else {
                const QString cleaned = scrubbed(inner, mask, depth + 1);
                // An unchanged text comes back exactly as it was given, so a difference means that
                // a secret was found inside. With no mask, "{a=1;PWD=x}" has the inner text
                // "a=1;PWD=x", which comes back as "a=1", and the value becomes "{a=1}".
                if (cleaned != inner) {
                    value = braced
                                ? u'{' + QString(cleaned).replace(u'}', QStringLiteral("}}")) + u'}'
                                : cleaned;
                    changed = true;
                } else {
                    // What no parse took apart ("user=a password=b") is a
                    // secret as a whole.
                    secret = namesLooseSecret(inner);
                }
            }
        }
        if (!secret) {
            ++i;
            continue;
        }
        if (mask) {
            // An empty value and one already masked are no change, so masking a masked text again
            // leaves it as it is.
            if (!value.isEmpty() && value != *mask) {
                value = *mask;
                changed = true;
            }
            ++i;
            continue;
        }
        // The mark goes before the pair, whose key is needed to find it.
        parsed.m_bareKeys.remove(parsed.m_pairs[i].first.toLower());
        parsed.m_pairs.removeAt(i);
        changed = true;
    }
    return changed ? parsed.toString() : text;
}

QString ConnectionString::withoutSecrets(const QString &text) {
    return scrubbed(text, std::nullopt, 0);
}

QString ConnectionString::withSecretsMasked(const QString &text, const QString &mask) {
    return scrubbed(text, mask, 0);
}

} // namespace ado
