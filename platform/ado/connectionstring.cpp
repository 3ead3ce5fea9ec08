#include "platform/ado/connectionstring.h"

namespace ado {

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

QString ConnectionString::toString() const {
    QStringList parts;
    for (const auto &p : m_pairs) {
        if (p.second.isEmpty() && m_bareKeys.contains(p.first.toLower())) {
            parts << p.first;
            continue;
        }
        QString v = p.second;
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) ||
            v.contains(QLatin1Char('\'')) || v != v.trimmed())
            v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
        parts << p.first + QLatin1Char('=') + v;
    }
    return parts.join(QLatin1Char(';'));
}

bool ConnectionString::isSecretKey(const QString &key) {
    const QString k = key.trimmed();
    return k.compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0 ||
           k.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

QString ConnectionString::withoutSecrets(const QString &text) {
    ConnectionString parsed(text);
    QStringList secrets;
    for (const auto &p : parsed.m_pairs)
        if (isSecretKey(p.first))
            secrets << p.first;
    if (secrets.isEmpty())
        return text;
    for (const QString &key : secrets)
        parsed.remove(key);
    return parsed.toString();
}

} // namespace ado
