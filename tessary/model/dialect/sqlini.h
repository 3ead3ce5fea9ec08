#pragma once

#include <QString>
#include <QStringList>

namespace tessary {

// The dialect definition file beside the program. Terms are one line each;
// the reader turns their escapes into the characters they stand for and a
// bare angle bracket into a parameter bracket.
class SqlIni {
public:
    static SqlIni &instance();

    // The file's full path: the program's folder and "Sql.ini" until set.
    QString path() const;
    void setPath(const QString &path);
    int bufferSize() const { return m_bufferSize; }

    // A value of the file, or the key names of the section (each followed by
    // a NUL) for an empty key. A missing file, section or key gives the
    // default, which goes through the same replacements as a value.
    QString read(const QString &section, const QString &key, const QString &defaultValue);

    // The replacements applied to a value as read from the file.
    static QString unescape(const QString &raw);

private:
    QString m_path;
    int m_bufferSize = 1000;
};

// The parameter brackets of a term as read.
inline constexpr QChar ParameterOpen = QChar(0x00AB);  // «
inline constexpr QChar ParameterClose = QChar(0x00BB); // »

} // namespace tessary
