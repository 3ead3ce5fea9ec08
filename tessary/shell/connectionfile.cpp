/*
 * Loads connection properties from a profile file into a variant array, stores them back, and
 * finds the login name in a connection string. keyOf and defaultOf tie an array element to its key
 * and its fallback, and read and write walk the same range of elements through keyOf. Secrets are
 * stripped on the way into the file, not on the way out.
 */
#include "tessary/shell/connectionfile.h"

#include "tessary/model/tree/nodetag.h"

#include "platform/ado/connectionstring.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"

namespace tessary::ConnectionFile {

namespace {

// Values are read as into a buffer of this many characters.
constexpr int valueBuffer = 1000;

bool isUserKey(const QString &key) {
    const QString k = key.trimmed().toLower();
    return k == QLatin1String("uid") || k == QLatin1String("user id") ||
           k == QLatin1String("user") || k == QLatin1String("username");
}

} // namespace

// Existing files contain these spellings: after a change to one, read would no longer find the
// stored value and would fall back to defaultOf.
QString keyOf(int element) {
    switch (element) {
    case cpTitle:
        return QStringLiteral("Title");
    case cpConnectionString:
        return QStringLiteral("Connection");
    case cpLoginPrompt:
        return QStringLiteral("Login prompt");
    case cpCursor:
        return QStringLiteral("Cursor");
    case cpProfessionalMode:
        return QStringLiteral("ProfessionalMode");
    case cpScriptFolder:
        return QStringLiteral("ScriptPath");
    default:
        return {};
    }
}

QString defaultOf(int element) {
    switch (element) {
    case cpLoginPrompt:
        return QStringLiteral("2");
    case cpCursor:
        return QStringLiteral("3");
    case cpProfessionalMode:
        return QStringLiteral("0");
    default:
        return {};
    }
}

vb::Variant read(const QString &fileName) {
    vb::Variant props = Global::NewConnProps();
    props.at(cpFileName) = fileName;
    sys::ProfileFile file;
    if (!fileName.isEmpty())
        file.load(fileName);
    // Walks the elements by number, so cpTitle to cpScriptFolder must stay consecutive and each
    // needs a key.
    for (int i = cpTitle; i <= cpScriptFolder; ++i) {
        QString value = file.value(Section, keyOf(i), defaultOf(i));
        // Keeps at most 999 characters, leaving the buffer's last place for an ending NUL; a NUL
        // inside the value then ends it earlier.
        value.truncate(valueBuffer - 1);
        if (const qsizetype nul = value.indexOf(QChar(0)); nul >= 0)
            value.truncate(nul);
        props.at(i) = value;
    }
    return props;
}

void write(const vb::Variant &connProps) {
    sys::ProfileFile file(vb::CStr(connProps.at(cpFileName)));
    for (int i = cpTitle; i <= cpScriptFolder; ++i) {
        QString value = vb::CStr(connProps.at(i));
        // Stripped before the comparison below, so a line in the file that still holds a password
        // counts as changed and is replaced.
        if (i == cpConnectionString)
            value = withoutSecrets(value);
        // A value read back unchanged keeps the line as it stands, quotes and all.
        if (file.value(Section, keyOf(i)) == std::optional<QString>(value))
            continue;
        file.setValue(Section, keyOf(i), value);
    }
    file.save();
}

QString withoutSecrets(const QString &connectionString) {
    return ado::ConnectionString::withoutSecrets(connectionString);
}

QString userOf(const QString &connectionString) {
    const ado::ConnectionString text(connectionString);
    for (const auto &pair : text.pairs())
        if (isUserKey(pair.first))
            return ado::ConnectionString::unbraced(pair.second);
    // The driver's own string names the user when the outer one does not.
    const QString extended = text.value(QStringLiteral("Extended Properties"));
    // The inner string is searched only if it can hold key=value pairs; the second test keeps the
    // recursion from repeating on the same string.
    if (extended.contains(u'=') && extended != connectionString)
        return userOf(ado::ConnectionString::unbraced(extended));
    return {};
}

} // namespace tessary::ConnectionFile
