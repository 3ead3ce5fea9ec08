/*
 * Reads terms from an INI file through the profile functions and turns their escapes into real
 * characters. One shared instance holds the path and a buffer size that grows when a value might
 * be cut and stays grown for later reads, until a new path resets it.
 */
#include "tessary/model/dialect/sqlini.h"

#include "platform/sys/profile.h"

#include <QCoreApplication>
#include <QDir>

namespace tessary {

namespace {
// A value that fills the buffer up to its last two characters may have been
// cut: the buffer grows by this much and the value is read again.
constexpr int BufferGrowth = 512;
constexpr int FirstBufferSize = 1000;
} // namespace

SqlIni &SqlIni::instance() {
    static SqlIni ini;
    return ini;
}

QString SqlIni::path() const {
    if (!m_path.isEmpty())
        return m_path;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Sql.ini"));
}

void SqlIni::setPath(const QString &path) {
    m_path = path;
    m_bufferSize = FirstBufferSize;
}

QString SqlIni::unescape(const QString &raw) {
    QString v = raw;
    v.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    v.replace(QLatin1String("\\t"), QLatin1String("\t"));
    v.replace(QLatin1String("\\s"), QLatin1String(" "));
    // Escaped brackets wait as characters 1 and 2 while the bare ones become parameter brackets;
    // "\<<x>" thus ends as "<«x»". Without the detour, the escaped bracket would be converted too.
    v.replace(QLatin1String("\\<"), QString(QChar(1)));
    v.replace(QLatin1String("\\>"), QString(QChar(2)));
    v.replace(QLatin1Char('<'), ParameterOpen);
    v.replace(QLatin1Char('>'), ParameterClose);
    v.replace(QChar(1), QLatin1Char('<'));
    v.replace(QChar(2), QLatin1Char('>'));
    return v;
}

QString SqlIni::read(const QString &section, const QString &key, const QString &defaultValue) {
    const QString file = path();
    if (key.isEmpty()) {
        QString list;
        for (const QString &k : sys::GetPrivateProfileKeys(section, file))
            list += k + QChar(0);
        return list;
    }
    QString value;
    for (;;) {
        value = sys::GetPrivateProfileString(section, key, defaultValue, file, m_bufferSize);
        // With a buffer of 1000, 997 characters are accepted, while 998 lead to another read with
        // 1512.
        if (value.size() < m_bufferSize - 2)
            break;
        m_bufferSize += BufferGrowth;
    }
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    return unescape(value);
}

} // namespace tessary
