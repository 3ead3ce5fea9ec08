#include "platform/ado/connectionstring.h"

namespace ado {

ConnectionString::ConnectionString(const QString &text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0) {
            const QString rest = text.mid(i).trimmed();
            if (!rest.isEmpty())
                m_pairs.append({rest, QString()});
            break;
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
    for (auto &p : m_pairs)
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    m_pairs.append({key, value});
}

void ConnectionString::remove(const QString &key) {
    m_pairs.removeIf([&](const auto &p) { return p.first.compare(key, Qt::CaseInsensitive) == 0; });
}

QString ConnectionString::toString() const {
    QStringList parts;
    for (const auto &p : m_pairs) {
        QString v = p.second;
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) ||
            v.contains(QLatin1Char('\'')) || v != v.trimmed())
            v = QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
        parts << p.first + QLatin1Char('=') + v;
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace ado
