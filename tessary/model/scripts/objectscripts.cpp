// The script-file members of the connection, object and node wrappers: where
// an object's file lies, its states, and saving it.
#include "platform/ado/connectionstring.h"
#include "platform/ado/textfile.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/runtime.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/viewmodes.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/model/tree/nodetag.h"

#include <QFile>
#include <QFileInfo>

namespace tessary {

namespace {
const QString SaveTitle = QStringLiteral("Save Script");
constexpr int profileBuffer = 1000;
} // namespace

// Collects two values for folderFor(): the connection file, or a database file in its place, and
// the ScriptPath entry. Either may be empty, and a failure while reading them is passed over.
QString CConnection::ScriptPath() const {
    QString file = FileName();
    QString scriptPath;
    if (!file.isEmpty()) {
        vb::resumeNext([&] {
            // A failed read leaves scriptPath empty, the same as a missing entry.
            scriptPath = sys::GetPrivateProfileString(
                QStringLiteral("1"), QStringLiteral("ScriptPath"), QString(), file, profileBuffer);
        });
        // Clears the swallowed error so that later code does not take it for its own.
        vb::Err().Clear();
        // The value ends at its first null character; the rest would otherwise become part of the
        // path.
        if (const qsizetype nul = scriptPath.indexOf(QChar(0)); nul >= 0)
            scriptPath.truncate(nul);
    } else {
        // A database file opened directly stands in for a connection file.
        vb::resumeNext([&] {
            // A data source that is no existing file, such as a server name, leaves file empty.
            const ado::ConnectionString text(Global::GetConnProp(Node, cpConnectionString));
            const QString source = text.value(QStringLiteral("Data Source"));
            if (!source.isEmpty() && QFileInfo(source).isFile())
                file = source;
        });
        vb::Err().Clear();
    }
    return ScriptFiles::folderFor(file, scriptPath);
}

QString CTable::Extension() const {
    return ScriptFiles::extensionOf(ObjectType());
}

QString CTable::ScriptFileName() const {
    // An empty name is how the methods below learn that the object has no script file.
    if (isNothing() || !IsScriptableObject())
        return {};
    const CNode node = cnode();
    const CNode schema = node.Schema();
    return ScriptFiles::fileIn(Connection().ScriptPath(),
                               schema.isNothing() ? QString() : schema.Caption(), node.Caption(),
                               Extension());
}

bool CTable::HasScriptFile() const {
    const QString file = ScriptFileName();
    // isFile() also turns down a folder of that name.
    return !file.isEmpty() && QFileInfo(file).isFile();
}

bool CTable::IsScriptFileLocked() const {
    const QString file = ScriptFileName();
    if (file.isEmpty())
        return false;
    const QFileInfo info(file);
    // Looks at the owner's write permission. A missing file is not locked, so a first save can go
    // on.
    return info.isFile() && !(info.permissions() & QFile::WriteOwner);
}

// Compares the file with the script the database gives now, and marks the parent when they differ.
// False means that no difference was established: comparing is switched off, there is no file, or
// one of the two could not be read.
bool CTable::IsScriptFileUnsynced() const {
    if (!Global::IsCompareScriptFiles() || !HasScriptFile())
        return false;
    QFile file(ScriptFileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A file larger than any script read is no script of the object.
    const bool tooLarge = file.size() > ScriptFiles::MaxBytes;
    // A file of exactly MaxBytes is still read and compared. A larger one is not decoded and
    // counts as different once the object's script has been read.
    const QString stored =
        tooLarge ? QString() : ado::text::decodeText(file.read(ScriptFiles::MaxBytes), QString());
    // A text that could not be read says nothing about the file.
    const std::optional<QString> current = ScriptText();
    if (!current || (!tooLarge && ScriptFiles::sameScript(stored, *current)))
        return false;
    // This sets the mark and does not clear it; markFolderOfScripts() works it out afresh from the
    // folder's objects.
    CNode parent = cnode().Parent();
    if (!parent.isNothing())
        parent.setUnsynced(true);
    return true;
}

// Returns true when the file needs no writing or was written, false when the save was refused,
// declined or failed. With stop given, the question offers Cancel too, and Cancel sets *stop so
// that a caller's loop can end.
bool CTable::SaveScript(bool *stop) const {
    if (isNothing() || !IsScriptableObject())
        return false;
    const bool exists = HasScriptFile();
    // The comparison reads the script from the database, so it is left out when there is no file.
    const bool differs = exists && IsScriptFileUnsynced();
    if (exists && !differs)
        return true;
    const QString file = ScriptFileName();
    if (file.isEmpty()) {
        forms::MsgBox(QStringLiteral("%1 has no script file: its connection has no script folder.")
                          .arg(Caption()),
                      forms::vbExclamation, SaveTitle);
        return false;
    }
    // A read-only file is kept as it stands (it may be locked by version
    // control); the file system would not stop every user from writing it.
    if (IsScriptFileLocked()) {
        forms::MsgBox(QStringLiteral("%1 is read-only, so the script of %2 was not written.")
                          .arg(file, Caption()),
                      forms::vbExclamation, SaveTitle);
        return false;
    }
    // No is the default button, so pressing Enter keeps the file. A file that does not exist yet
    // is written without a question.
    if (differs) {
        const int answer = forms::MsgBox(
            QStringLiteral("%1 differs from the script of %2 in the database.\n\nWrite the "
                           "database's script over the file?")
                .arg(file, Caption()),
            (stop ? forms::vbYesNoCancel : forms::vbYesNo) | forms::vbQuestion |
                forms::vbDefaultButton2,
            SaveTitle);
        if (answer == forms::vbCancel && stop)
            *stop = true;
        // Cancel ends here as well, after *stop is set.
        if (answer != forms::vbYes)
            return false;
    }
    QString error;
    // Read anew after the question: the comparison handed back no text, and this call also fetches
    // the error to show.
    const std::optional<QString> text = ScriptText(&error);
    if (!text) {
        // Nothing is written from a failed read: the file keeps what it has.
        forms::MsgBox(QStringLiteral("The script of %1 could not be read from the database, so "
                                     "%2 was not written.\n%3")
                          .arg(Caption(), file, error),
                      forms::vbCritical, SaveTitle);
        return false;
    }
    // When writeScript is set it takes the place of writeFile(), and its result is returned with
    // no message from here.
    if (ScriptFiles::writeScript)
        return ScriptFiles::writeScript(*this, *text);
    if (ScriptFiles::writeFile(file, *text))
        return true;
    Global::ShowErrorMessage(SaveTitle);
    return false;
}

namespace {

// Worded to stand inside a sentence, so it starts in lower case and has no full stop.
const QString scriptKinds = QStringLiteral(
    "script files are kept of views, sequences, procedures, functions, packages, triggers and "
    "synonyms");

// Whether an object node shows that its script file differs, open or not.
bool showsUnsyncedScript(const forms::NodePtr &node) {
    const int type = Global::ObjectTypeOf(node);
    if (!Global::HasScriptImages(type))
        return false;
    // Judged by the node's picture, without touching file or database, so the answer is as current
    // as the last picture set.
    const int image = vb::CInt(node->Image());
    // Both states have a closed and an open picture, and a match with one of them is enough.
    for (const int state : {2, 3}) {
        const int differs = Global::ObjectImage(type, state);
        if (image == differs || image == Global::OpenImage(differs))
            return true;
    }
    return false;
}

// The object's picture as its script file now stands.
void showScriptState(const CNode &object) {
    // A failure is passed over, so a folder's loop goes on to the next object.
    vb::resumeNext([&] {
        const int icon = object.Icon();
        object.Node->setImage(
            std::int16_t(object.Table().IsOpen() ? Global::OpenImage(icon) : icon));
    });
    vb::Err().Clear();
}

// A folder is marked while any of its objects shows a differing file.
void markFolderOfScripts(CNode folder) {
    // Callers may pass a parent unchecked: nothing, or a node that is no folder, is left alone.
    if (folder.isNothing() || folder.typ() != ntFolder)
        return;
    bool unsynced = false;
    for (forms::NodePtr child = folder.Node->Child(); child && !unsynced; child = child->Next())
        unsynced = showsUnsyncedScript(child);
    // Sets false as well, which removes a mark left from before the files were saved.
    folder.setUnsynced(unsynced);
}

} // namespace

void CNode::SaveScript() const {
    switch (typ()) {
    case ntFolder: {
        bool scriptable = false;
        bool stop = false;
        for (forms::NodePtr child = Node->Child(); child && !stop; child = child->Next()) {
            const CNode object(child);
            if (!object.Table().IsScriptableObject())
                continue;
            scriptable = true;
            // A false result does not end the loop; Cancel in the question does, through stop. The
            // picture is refreshed in either case.
            object.Table().SaveScript(&stop);
            showScriptState(object);
        }
        // Runs after the loop, because the mark is worked out from the pictures just set, and
        // after a Cancel too.
        markFolderOfScripts(*this);
        if (!scriptable)
            forms::MsgBox(QStringLiteral("%1 holds no object with a script file: %2.")
                              .arg(Caption(), scriptKinds),
                          forms::vbExclamation, SaveTitle);
        break;
    }
    case ntObject:
        // Asked here to give a reason, since CTable::SaveScript() would return false without a
        // message.
        if (!Table().IsScriptableObject()) {
            forms::MsgBox(
                QStringLiteral("%1 has no script file: %2, not of %3.")
                    .arg(Caption(), scriptKinds,
                         Global::PluralCaption(Global::ObjectTypeName(Global::ObjectTypeOf(Node)))
                             .toLower()),
                forms::vbExclamation, SaveTitle);
            break;
        }
        // Without stop the question offers just Yes and No.
        Table().SaveScript();
        RefreshScriptState();
        break;
    default:
        forms::Beep();
        break;
    }
}

void CNode::RefreshScriptState() const {
    if (typ() != ntObject)
        return;
    // The picture comes first, since the folder's mark is read from its objects' pictures.
    showScriptState(*this);
    markFolderOfScripts(Parent());
}

} // namespace tessary
