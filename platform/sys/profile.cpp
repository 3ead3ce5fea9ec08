/*
 * Reads and edits profile files as a list of raw lines, with no index beside it. load splits the
 * file into m_lines and notes its encoding and line ends; each lookup parses the lines again
 * through headerName and keyLine, so edits leave nothing else to update. Edits change memory only,
 * until save joins the lines and writes them in the noted form. The free functions at the end load
 * the file anew on each call, and the writing one saves it before it returns.
 */
#include "platform/sys/profile.h"

#include "platform/sys/filewriter.h"
#include "platform/vb/err.h"

#include <QFile>
#include <QStringDecoder>

namespace sys {

namespace {

// The section name of a header line, or nullopt when the line is none.
std::optional<QString> headerName(const QString &line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
    // The first "]" closes the name and text after it is ignored: "[ Main ] x" gives "Main". A
    // line with no "]" is no header, and as keyLine refuses it too, it is kept but never found.
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The key and raw value of a "key=value" line.
std::optional<std::pair<QString, QString>> keyLine(const QString &line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return std::nullopt;
    // Only the first "=" divides, so "a=b=c" is key "a" with value "b=c".
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return std::make_pair(t.left(eq).trimmed(), t.mid(eq + 1).trimmed());
}

QString unquote(const QString &value) {
    // A lone quote is first and last character at once; the size test keeps it from being taken
    // for a pair. Only one pair is removed.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool hasLineBreak(const QString &s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

void checkSection(const QString &section) {
    // A "]" inside the name would end the header early: "a]b" would be read back as section "a".
    if (section.trimmed().isEmpty() || hasLineBreak(section) || section.contains(u']'))
        vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: bad section name "
                                         "\"%1\"")
                              .arg(section));
}

void checkKey(const QString &key) {
    const QString t = key.trimmed();
    // keyLine must read the same key back. With "=" in it, key "a=b" would return as "a"; with a
    // leading "[" or ";" the line would not count as a key at all.
    if (t.isEmpty() || hasLineBreak(key) || key.contains(u'=') || t.startsWith(u'[') ||
        t.startsWith(u';'))
        vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: bad key name "
                                         "\"%1\"")
                              .arg(key));
}

} // namespace

void ProfileFile::load(const QString &path) {
    // Everything is reset before the file is looked at, so an object loaded twice keeps nothing of
    // the first file, and a missing file still leaves a path for save to use.
    m_path = path;
    m_lines.clear();
    m_lineEnd = QStringLiteral("\n");
    m_endsWithLineEnd = true;
    m_bom = false;
    m_latin1 = false;
    QFile file(path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        vb::raiseError(
            75, QStringLiteral("Path/File access error: %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        bytes.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // One decoding error makes the whole file Latin-1, where every byte is one character and so
    // can be written back unchanged.
    if (utf8.hasError()) {
        text = QString::fromLatin1(bytes);
        m_latin1 = true;
    }
    if (text.isEmpty())
        return;
    // The first line break alone decides what new lines get; a file without a break keeps "\n".
    const qsizetype firstBreak = text.indexOf(u'\n');
    if (firstBreak > 0 && text[firstBreak - 1] == u'\r')
        m_lineEnd = QStringLiteral("\r\n");
    // The last line end is kept as a flag. Without the chop, "a\nb\n" would split into three
    // lines, the last one empty, and a new section would be added after it.
    m_endsWithLineEnd = text.endsWith(u'\n');
    if (m_endsWithLineEnd)
        text.chop(1);
    // Lines keep a carriage return of their own, so that a file with mixed or
    // stray line ends is written back as it was.
    m_lines = text.split(u'\n');
}

QString ProfileFile::newLine(const QString &text) const {
    // Only the carriage return is added, because save puts the "\n" between lines.
    return m_lineEnd == u"\r\n" ? text + u'\r' : text;
}

QStringList ProfileFile::lines() const {
    QStringList out = m_lines;
    for (QString &line : out)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return out;
}

void ProfileFile::save() const {
    QString text = m_lines.join(u'\n');
    // An empty list stays an empty file, whereas a file holding just "\n" was loaded as one empty
    // line and gets its line end back.
    if (!m_lines.isEmpty() && m_endsWithLineEnd)
        text += u'\n';
    // Decided afresh at each save. "é" (233) fits in Latin-1, but a single "€" (8364) turns the
    // whole file to UTF-8.
    bool latin1 = m_latin1;
    for (qsizetype i = 0; latin1 && i < text.size(); ++i)
        latin1 = text.at(i).unicode() < 256;
    QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    if (m_bom)
        bytes.prepend("\xEF\xBB\xBF");
    // An empty answer means success; otherwise it is the reason, which goes into the error text.
    const QString why = writeWholeFile(m_path, bytes);
    if (!why.isEmpty())
        vb::raiseError(75, QStringLiteral("Path/File access error: %1: %2").arg(m_path, why));
}

void ProfileFile::saveAs(const QString &path) {
    // The new path stays for later saves, even when this one raises 75.
    m_path = path;
    save();
}

// The next header of whatever name ends the section, so a second section of the same name is not
// seen. For the lines "[A]", "x=1", "[B]", section A has header 0 and end 2; a missing section
// leaves both at -1.
ProfileFile::Found ProfileFile::findSection(const QString &section) const {
    Found found;
    const QString wanted = section.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto name = headerName(m_lines[i]);
        if (!name)
            continue;
        if (found.header >= 0) {
            found.end = i;
            return found;
        }
        if (name->compare(wanted, Qt::CaseInsensitive) == 0)
            found.header = i;
    }
    if (found.header >= 0)
        found.end = int(m_lines.size());
    return found;
}

// For a section that was not found (-1 and -1) the loop does not run, and the answer is -1.
int ProfileFile::findKey(const Found &section, const QString &key) const {
    const QString wanted = key.trimmed();
    for (int i = section.header + 1; i < section.end; ++i)
        if (const auto kv = keyLine(m_lines[i]);
            kv && kv->first.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QString> ProfileFile::value(const QString &section, const QString &key) const {
    const Found s = findSection(section);
    if (s.header < 0)
        return std::nullopt;
    const int line = findKey(s, key);
    if (line < 0)
        return std::nullopt;
    // findKey returns only lines that keyLine could parse, so the result can be used without a
    // test.
    return unquote(keyLine(m_lines[line])->second);
}

QString ProfileFile::value(const QString &section, const QString &key,
                           const QString &defaultValue) const {
    // The default stands in for a missing key only: "key=" gives an empty string.
    return value(section, key).value_or(defaultValue);
}

// Names come as the file spells them, repeated ones included, though lookups reach only the first
// of those.
QStringList ProfileFile::sections() const {
    QStringList names;
    for (const QString &line : m_lines)
        if (const auto name = headerName(line))
            names.append(*name);
    return names;
}

QStringList ProfileFile::keys(const QString &section) const {
    QStringList names;
    const Found s = findSection(section);
    if (s.header < 0)
        return names;
    for (int i = s.header + 1; i < s.end; ++i)
        if (const auto kv = keyLine(m_lines[i]))
            names.append(kv->first);
    return names;
}

bool ProfileFile::containsSection(const QString &section) const {
    return findSection(section).header >= 0;
}

void ProfileFile::setValue(const QString &section, const QString &key, const QString &value) {
    // All checks come before the first change, so a refused call leaves the lines as they were.
    checkSection(section);
    checkKey(key);
    if (hasLineBreak(value))
        vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: a profile value "
                                         "cannot hold a line break"));
    const Found s = findSection(section);
    if (s.header < 0) {
        m_lines.append(newLine(QStringLiteral("[%1]").arg(section.trimmed())));
        m_lines.append(newLine(key.trimmed() + u'=' + value));
        return;
    }
    const int line = findKey(s, key);
    if (line >= 0) {
        // Keep the key as the file spells it.
        const bool carriageReturn = m_lines[line].endsWith(u'\r');
        // keyLine trims the line, which also drops its carriage return and the blanks around the
        // key: "  Name = x" becomes "Name=y". The return is therefore noted beforehand and put
        // back.
        m_lines[line] = keyLine(m_lines[line])->first + u'=' + value;
        if (carriageReturn)
            m_lines[line] += u'\r';
        return;
    }
    // After the section's last key (or its header), before trailing blank
    // lines and comments that separate it from the next section.
    int at = s.header + 1;
    // With the header at 0, "a=1" at 1, a blank line at 2 and "; note" at 3, the new key goes in
    // at 2. A line that is neither blank nor a comment moves the place on, even without "=".
    for (int i = s.header + 1; i < s.end; ++i)
        if (keyLine(m_lines[i]) || !m_lines[i].trimmed().isEmpty())
            if (!m_lines[i].trimmed().startsWith(u';'))
                at = i + 1;
    m_lines.insert(at, newLine(key.trimmed() + u'=' + value));
}

void ProfileFile::removeKey(const QString &section, const QString &key) {
    const Found s = findSection(section);
    if (s.header < 0)
        return;
    // Only the first match goes; a later duplicate of the key is then the one that lookups find.
    if (const int line = findKey(s, key); line >= 0)
        m_lines.removeAt(line);
}

void ProfileFile::removeSection(const QString &section) {
    const Found s = findSection(section);
    if (s.header < 0)
        return;
    // Takes the header and all up to the next header, including comments just above that one.
    m_lines.remove(s.header, s.end - s.header);
}

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &fileName) {
    return ProfileFile(fileName).value(section, key, defaultValue);
}

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &fileName,
                                int bufferSize) {
    // One place is left for the closing null: a size of 5 gives up to 4 characters. Without the
    // lower bound a size of 0 would call left(-1), which returns the whole string.
    return GetPrivateProfileString(section, key, defaultValue, fileName)
        .left(std::max(0, bufferSize - 1));
}

QStringList GetPrivateProfileSectionNames(const QString &fileName) {
    return ProfileFile(fileName).sections();
}

QStringList GetPrivateProfileKeys(const QString &section, const QString &fileName) {
    return ProfileFile(fileName).keys(section);
}

void WritePrivateProfileString(const QString &section, const std::optional<QString> &key,
                               const std::optional<QString> &value, const QString &fileName) {
    ProfileFile file(fileName);
    // The key is tested first, so value is ignored when a whole section is deleted.
    if (!key)
        file.removeSection(section);
    else if (!value)
        file.removeKey(section, *key);
    else
        file.setValue(section, *key, *value);
    // Runs even when there was nothing to remove, so the file is written in any case.
    file.save();
}

} // namespace sys
