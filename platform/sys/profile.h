#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sys {

// A private-profile file (.conn, Sql.ini, schema.ini): "[section]" lines and
// "key=value" lines. Sections and keys are found without regard to case, the
// first match wins; blanks around names and values are trimmed and a value
// enclosed in matching quotes loses them. Writing changes only the line
// concerned: every other line (comments, blank lines, lines without "=") and
// the order of all lines stay. Files are read as UTF-8, or Latin-1 when they
// are not valid UTF-8, and written back in the same encoding (a byte-order
// mark is kept; UTF-8 once a Latin-1 file gets a character beyond it), every
// line with the line end it had and new lines with the one the file uses (LF
// for a new file), whole or not at all (FileWriter): an unchanged file is
// written byte for byte.
class ProfileFile {
public:
    ProfileFile() = default;
    explicit ProfileFile(const QString &path) { load(path); }

    // Loads the file; a missing file is an empty profile. An unreadable one
    // raises 75.
    void load(const QString &path);
    // Writes the file whole (FileWriter); a failure at any step raises 75
    // with the system's reason and keeps the old file.
    void save() const;
    void saveAs(const QString &path);
    QString path() const { return m_path; }

    std::optional<QString> value(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool containsSection(const QString &section) const;

    // Sets a key (adding the section at the end and the key after the
    // section's last key when missing). A section or key name that would
    // break the file (line breaks, "]" in a section, "=" or a leading "[" or
    // ";" in a key) or a value with a line break raises 5.
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    void removeSection(const QString &section);

    QString lineEnd() const { return m_lineEnd; }
    // The lines without their line ends.
    QStringList lines() const;

private:
    struct Found {
        int header = -1; // line of the section header
        int end = -1;    // one past the section's last line
    };
    Found findSection(const QString &section) const;
    int findKey(const Found &section, const QString &key) const;
    QString newLine(const QString &text) const; // with the file's carriage return, if any

    QString m_path;
    QStringList m_lines;
    QString m_lineEnd = QStringLiteral("\n");
    bool m_endsWithLineEnd = true;
    bool m_bom = false;
    bool m_latin1 = false; // read as Latin-1: written so again while the text allows
};

// The run-time calls on a profile file by name. An absent section or key gives
// defaultValue; an absent section lists no keys.
QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &fileName);
// As read into a buffer of bufferSize characters: at most bufferSize - 1 of them.
QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &fileName,
                                int bufferSize);
QStringList GetPrivateProfileSectionNames(const QString &fileName);
QStringList GetPrivateProfileKeys(const QString &section, const QString &fileName);
// value nullopt deletes the key; key nullopt deletes the section.
void WritePrivateProfileString(const QString &section, const std::optional<QString> &key,
                               const std::optional<QString> &value, const QString &fileName);

} // namespace sys
