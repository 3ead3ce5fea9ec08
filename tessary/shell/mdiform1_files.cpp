// Opening and closing file databases: File > Open, New > File Database,
// Close and Refresh, and the files of the command line.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/connectagain.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/connection/maketree.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/schema/databases.h"
#include "tessary/model/scribble/scribblenodes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"
#include "tessary/shell/filetypes.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/connectionstring.h"
#include "platform/ado/error.h"
#include "platform/ado/property.h"
#include "platform/ado/textsession.h"
#include "platform/ado/threadpost.h"
#include "platform/adox/catalog.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/sys/filewriter.h"
#include "platform/sys/pendingfile.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>

#include <atomic>
#include <cstdio>
#include <functional>

namespace tessary {

namespace {

// The hourglass and the progress text while a database opens; both are
// cleared however the opening ends.
class OpeningState {
public:
    explicit OpeningState(MDIForm1 *window) : m_window(window) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_window->setStatusText(QStringLiteral("Open Connection..."));
    }
    ~OpeningState() { end(); }
    void end() {
        if (m_done)
            return;
        m_done = true;
        QApplication::restoreOverrideCursor();
        m_window->setStatusText({});
    }

private:
    MDIForm1 *m_window;
    bool m_done = false;
};

// The connection string of a file database: the path is a value of its
// own, quoted as the format asks, so that no character of it adds a key.
QString fileConnectionString(const QString &source, const QString &isam) {
    ado::ConnectionString text;
    text.set(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    text.set(QStringLiteral("Data Source"), source);
    if (!isam.isEmpty())
        text.set(QStringLiteral("Extended Properties"), isam);
    return text.toString();
}

QString propertyText(const ado::ConnectionPtr &connection, const QString &name) {
    return vb::CStr(connection->Properties()->Item(name)->Value());
}

// The open folder connection that serves this folder, format and read-only
// state, or 0.
int folderConnection(const QString &folder, const QString &isam, bool readOnly) {
    const std::vector<ado::ConnectionPtr> &connections = gConnections();
    for (std::size_t i = 1; i < connections.size(); ++i) {
        const ado::ConnectionPtr &connection = connections[i];
        if (!connection || connection->State() != ado::adStateOpen)
            continue;
        bool matches = false;
        vb::resumeNext([&] {
            matches = propertyText(connection, QStringLiteral("Data Source Name")) == folder &&
                      propertyText(connection, QStringLiteral("Extended Properties")) == isam &&
                      (connection->Mode() == ado::adModeRead) == readOnly;
        });
        if (matches)
            return int(i);
    }
    vb::Err().Clear();
    return 0;
}

// Makes a new, empty database at path. An existing file there (the user
// confirmed replacing it) is replaced only once the new one is made: it is
// made beside it under a pending name (removed by a later run should this
// one be killed) and takes the old one's name in one step.
void createDatabaseFile(const QString &path) {
    if (!QFileInfo::exists(path)) {
        adox::Catalog::create()->Create(fileConnectionString(path, {}))->Close();
        return;
    }
    sys::PendingFile beside(QFileInfo(path).absolutePath(), QStringLiteral(".sqlite"));
    const bool made = vb::resumeNext(
        [&] { adox::Catalog::create()->Create(fileConnectionString(beside.path(), {}))->Close(); });
    if (!made) {
        const std::int32_t number = vb::Err().Number();
        const QString source = vb::Err().Source();
        const QString description = vb::Err().Description();
        vb::Err().Raise(number, source, description);
    }
    if (const QString why = sys::replaceWithFile(beside.path(), path); !why.isEmpty())
        vb::raiseError(75, QStringLiteral("Path/File access error: %1: %2").arg(path, why));
    beside.keep();
}

// The selected node's object opens in a table window.
void openSelectedObject() {
    vb::resumeNext([] { gTree()->OpenTbl(); });
}

// The first object of the branch of a connection whose name begins with the
// given one (without regard to case), in the order of the tree.
forms::NodePtr findObjectNamed(const forms::NodePtr &connection, const QString &name) {
    std::vector<forms::NodePtr> pending{connection};
    while (!pending.empty()) {
        const forms::NodePtr node = pending.back();
        pending.pop_back();
        if (node != connection && Global::NodeTypeOf(node) == ntObject &&
            node->Text().startsWith(name, Qt::CaseInsensitive))
            return node;
        // Rows of a folder whose names do not begin so are passed over
        // without being made into nodes.
        const std::vector<forms::NodePtr> children = node->childrenWhere(
            [&](const QString &text) { return text.startsWith(name, Qt::CaseInsensitive); });
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return {};
}

// A file of an open folder that has no table yet: the designer opens for a
// new table at the folder's connection, proposing the name under which the
// folder lists that file, so that the table made is the file asked for.
void designTableFile(const forms::NodePtr &connection, const QString &tableFile) {
    vb::resumeNext([&] { gTree()->SelectNode(vb::Variant(connection)); });
    const QString name = ado::text::TextSession::tableOfFile(tableFile);
    auto *form = new frmStruct;
    bool shown = false;
    vb::resumeNext([&] { shown = form->Pop(CTable(), name, nullptr); });
    vb::Err().Clear();
    if (!shown)
        delete form;
}

// When the branch filed exactly one table: the first object of the first
// folder among the connection's children but the last.
forms::NodePtr singleTable(const forms::NodePtr &connection) {
    const int count = connection->Children();
    forms::NodePtr child = connection->Child();
    for (int i = 0; child && i < count - 1; ++i, child = child->Next()) {
        if (Global::NodeTypeOf(child) == ntFolder)
            return child->Child();
    }
    return {};
}

} // namespace

std::int32_t MDIForm1::OpenJet(const QString &file, std::int32_t attr, bool create,
                               const QString &fileType) {
    CFileTypes &types = FileTypes();
    forms::FileDialogResult chosen;
    bool readOnly = false;

    // The file: given, or asked for.
    if (!file.isEmpty()) {
        QString path = QFileInfo(file).absoluteFilePath();
        const bool folder = file.endsWith(u'/');
        if (folder && !path.endsWith(u'/'))
            path += u'/';
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        const qsizetype dot = name.lastIndexOf(u'.');
        forms::FileDialogRequest request;
        request.filter = types.GetFilterListString(true, true, CFileTypes::OpenList,
                                                   u'*' + (dot >= 0 ? name.mid(dot) : QString()));
        request.fileName = path;
        request.owner = this;
        request.flags = forms::OFN_FILEMUSTEXIST;
        if (!fileType.isEmpty())
            request.filterIndex = std::max(types.FindFileType(fileType), 1);
        chosen.fileName = path;
        chosen.filterIndex = request.filterIndex;
        chosen.fileOffset = int(path.size() - name.size());
        // A folder of a one-table-per-file type gets no extension added.
        chosen.extensionOffset =
            folder ? int(path.size()) : (dot >= 0 ? chosen.fileOffset + int(dot) + 1 : 0);
        readOnly = attr == 1;
        forms::FileDialogResult probe = chosen;
        if (!types.ReadDialogResult(probe) && !path.endsWith(u".conn", Qt::CaseInsensitive)) {
            const std::optional<forms::FileDialogResult> asked = forms::GetOpenFileName(request);
            if (!asked)
                return 0;
            chosen = *asked;
            readOnly = asked->readOnly;
        }
    } else if (create) {
        forms::FileDialogRequest request;
        request.title = QStringLiteral("Create new database file");
        request.filter = types.GetFilterListString(false, false, CFileTypes::CreateList);
        request.flags = forms::OFN_OVERWRITEPROMPT | forms::OFN_HIDEREADONLY;
        request.owner = this;
        const std::optional<forms::FileDialogResult> asked = forms::GetSaveFileName(request);
        if (!asked)
            return 0;
        chosen = *asked;
    } else {
        forms::FileDialogRequest request;
        request.filter = types.GetFilterListString(true, true, CFileTypes::OpenList);
        request.flags = forms::OFN_CREATEPROMPT;
        request.owner = this;
        const std::optional<forms::FileDialogResult> asked = forms::GetOpenFileName(request);
        if (!asked)
            return 0;
        chosen = *asked;
        if (const qsizetype nul = chosen.fileName.indexOf(QChar(0)); nul >= 0)
            chosen.fileName.truncate(nul);
        if (!QFileInfo::exists(chosen.fileName))
            create = true;
        readOnly = asked->readOnly;
    }

    // The type of the file.
    OpeningState opening(this);
    if (!types.ReadDialogResult(chosen)) {
        opening.end();
        if (chosen.fileName.endsWith(QStringLiteral(".conn"), Qt::CaseInsensitive)) {
            OpenConnection(QString(), 3, chosen.fileName, false);
            return 0;
        }
        forms::MsgBox(QStringLiteral("File \"%1\" has an unknown file type.").arg(chosen.fileName),
                      forms::vbCritical);
        return 0;
    }
    const FileType type = types.SelectedFileType();
    const QString path = chosen.fileName;
    if (refusedWhileBackupOfFile(path)) {
        opening.end();
        return 0;
    }
    // A name the system gave in bytes that are no UTF-8 text reached the
    // program without them: no file of that name can be opened, and none is
    // made in its place.
    if (path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path)) {
        opening.end();
        forms::MsgBox(QStringLiteral("The name \"%1\" holds bytes that are no UTF-8 text (shown "
                                     "as %2): a file of that name cannot be opened here. Rename "
                                     "it to open it.")
                          .arg(path, QString(QChar::ReplacementCharacter)),
                      forms::vbCritical);
        return 0;
    }
    const QString translationExtension = path.right(4);

    // The data source: the file, or the folder of a one-table-per-file type.
    QString source = path;
    QString tableFile;
    if (type.OneTablePerFile) {
        const qsizetype slash = source.lastIndexOf(u'/');
        tableFile = source.mid(slash + 1);
        source.truncate(slash + 1);
    }
    // A file that an open connection reads stays as it is: replaced under
    // it, the connection would go on showing the old rows while the file
    // holds none.
    if (create && !type.OneTablePerFile && !type.CreateDBOnExport) {
        if (const int user = ConnectionUsingFile(path)) {
            opening.end();
            const forms::NodePtr node = Global::FindConnectionNode(user);
            forms::MsgBox(QStringLiteral("\"%1\" is open in the tree as \"%2\". Close that "
                                         "connection before you replace the file with a new "
                                         "database.")
                              .arg(path, node ? node->Text() : QString()),
                          forms::vbExclamation, QStringLiteral("Create new database file"));
            return 0;
        }
    }
    const QString connectionString = fileConnectionString(source, type.Isam);
    auto connection = std::make_shared<ado::Connection>();
    QString title = QStringLiteral("SQLite ") + type.Isam + u' ' + source;
    if (readOnly) {
        connection->setMode(ado::adModeRead);
        title += QStringLiteral(" - ReadOnly");
    }
    const int cursor = type.Isam.isEmpty() ? ado::adUseServer : ado::adUseClient;
    connection->setCursorLocation(cursor);

    // A folder already open with this format and read-only state serves
    // the file; otherwise the new connection opens (made first when asked).
    const int reused = type.OneTablePerFile ? folderConnection(source, type.Isam, readOnly) : 0;
    bool opened = true;
    if (!reused) {
        opened = vb::resumeNext([&] {
            if (create && !type.OneTablePerFile && !type.CreateDBOnExport)
                createDatabaseFile(path);
            else if (!type.OneTablePerFile && !QFileInfo(path).isFile())
                vb::raiseError(53, QStringLiteral("File not found: ") + path);
            connection->Open(connectionString);
        });
    }
    // A failure is shown; nothing is registered.
    if (!opened) {
        opening.end();
        forms::MsgBox(vb::Err().Description(), forms::vbCritical,
                      QStringLiteral("Could not open ") + source);
        vb::Err().Clear();
        return 0;
    }

    // The new branch.
    std::int32_t result = 0;
    forms::NodePtr connectionNode;
    if (reused) {
        connectionNode = Global::FindConnectionNode(reused);
    } else {
        vb::Variant props = Global::NewConnProps();
        props.at(cpTitle) = title;
        props.at(cpConnectionString) = connectionString;
        props.at(cpLoginPrompt) = 2;
        props.at(cpCursor) = cursor;
        result = MakeTree(type.OneTablePerFile && !type.SupportsLongNames ? source : QString(),
                          translationExtension, QString(), connection, props, type.Isam);
        connectionNode = Global::FindConnectionNode(int(gConnections().size()) - 1);
        // A folder opens with the files it can read; those it left out are
        // named with the reason, so that the user knows where they went.
        QString skipped;
        if (type.OneTablePerFile)
            vb::resumeNext(
                [&] { skipped = propertyText(connection, QStringLiteral("Skipped Files")); });
        vb::Err().Clear();
        if (!skipped.isEmpty()) {
            opening.end();
            forms::MsgBox(QStringLiteral("These files of the folder are not shown as tables:\n\n") +
                              skipped,
                          forms::vbExclamation, QStringLiteral("Open ") + source);
        }
    }

    // The table of a table file, or the only table of a new branch.
    if (connectionNode && gTree()) {
        forms::NodePtr table;
        // A file the folder does not hold yet has no table, whatever other
        // table's name begins like it.
        const bool newFile = !tableFile.isEmpty() && !QFileInfo::exists(path);
        if (!tableFile.isEmpty() && !newFile) {
            const qsizetype dot = tableFile.lastIndexOf(u'.');
            table = findObjectNamed(connectionNode, dot < 0 ? tableFile : tableFile.left(dot));
        } else if (result == 1) {
            table = singleTable(connectionNode);
        }
        if (table) {
            gTree()->SelectNode(vb::Variant(table));
            openSelectedObject();
        } else if (!tableFile.isEmpty()) {
            opening.end();
            designTableFile(connectionNode, tableFile);
        }
    }
    vb::Err().Clear();
    return result;
}

void MDIForm1::setFileHandlers() {
    // A large text file is read when its table is first opened, on the
    // thread of the open: the status bar tells how far it is, through the
    // application's poster (made here, on the window's thread).
    ado::text::TextSession::setReadProgress(
        [self = QPointer<MDIForm1>(this), post = ado::applicationPost(),
         shown = std::make_shared<std::atomic<int>>(-1)](const QString &path, std::int64_t read,
                                                         std::int64_t size) {
            const int percent = size > 0 ? int(read * 100 / size) : 100;
            if (!post || shown->exchange(percent) == percent)
                return;
            const QString name = QFileInfo(path).fileName();
            post->post([self, name, percent] {
                if (self)
                    self->setStatusText(
                        percent >= 100 ? QString()
                                       : QStringLiteral("Reading %1: %2%").arg(name).arg(percent));
            });
        });
    setMenuHandler(QStringLiteral("mnuFOpen"), [this](int) { OpenJet(QString(), 0, false); });
    setMenuHandler(QStringLiteral("mnuFNFileDatabase"),
                   [this](int) { OpenJet(QString(), 0, true); });
    setMenuHandler(QStringLiteral("mnuFClose"), [this](int) { closeSelectedConnection(); });
    setMenuHandler(QStringLiteral("mnuFRefresh"), [this](int) { refreshSelectedConnection(); });
}

void MDIForm1::closeSelectedConnection() {
    if (!gTree())
        return;
    forms::NodePtr node;
    vb::resumeNext(
        [&] { node = Global::FindNodeOfType(gTree()->ActiveCNode().Node, ntConnection); });
    vb::Err().Clear();
    if (node)
        CloseConNode(node);
}

// A connection closed meanwhile opens again with its own connection
// string, and one found lost is made again as the user says; then the
// selected node is read again, as a job of the connection while the program
// goes on. A lost connection that the user keeps as it is keeps its branch
// as it is.
void MDIForm1::refreshSelectedConnection() {
    if (!gTree())
        return;
    ado::ConnectionPtr connection;
    vb::resumeNext([&] { connection = gTree()->ActiveCNode().ConnectionNode().AdoConnection(); });
    vb::Err().Clear();
    if (connection && connection->State() == ado::adStateClosed) {
        if (!vb::resumeNext([&] { connection->Open(connection->ConnectionString()); })) {
            Global::ShowErrorMessage(QStringLiteral("Open Connection"));
            vb::Err().Clear();
        }
    }
    const QString title = QStringLiteral("Refresh");
    ConnectAgainThen(connection, title, this, [this, connection, title](bool usable) {
        if (usable)
            refreshSelectedNode(connection, title, true);
    });
}

void MDIForm1::refreshSelectedNode(const ado::ConnectionPtr &connection, const QString &title,
                                   bool mayConnectAgain) {
    // The branch is read anew; the folders the user had opened in it open
    // again, parents before their children, and the selection stays.
    const forms::NodePtr selected = d->treeView->SelectedItem();
    if (!selected)
        return;
    // Not while other work holds the connection: said, never waited for.
    if (Global::NodeTypeOf(selected) != ntRoot && !DataBases::Reading(CNode(selected)) &&
        CNode(selected).ConnectionNode().BusyWithStatement())
        return;
    const QString selectedKey = selected->Key();
    // Only nodes made already can be open: a folder's compact rows (ten
    // thousand tables) become nodes when opened, so the walk passes them
    // without making them.
    QStringList expanded;
    const auto noRows = [](const QString &) { return false; };
    std::function<void(const forms::NodePtr &)> collect = [&](const forms::NodePtr &node) {
        for (const forms::NodePtr &child : node->childrenWhere(noRows))
            if (child->Expanded()) {
                expanded << child->Key();
                collect(child);
            }
    };
    if (selected->Expanded())
        expanded << selectedKey;
    collect(selected);
    const QPointer<MDIForm1> self(this);
    DataBases::ReadNode(CNode(selected), [self, connection, title, mayConnectAgain, expanded,
                                          selectedKey](bool read) {
        if (!self)
            return;
        // A server found gone only by the reading leaves the branch as it
        // was; connected again, it is read once more.
        // (Not when the user stopped the reading: the status bar says why.)
        if (!read && vb::Err().Number() == ado::adErrOperationCancelled) {
            if (vb::Err().Description() != ado::adoErrorText(ado::adErrOperationCancelled))
                self->setStatusText(vb::Err().Description());
            vb::Err().Clear();
            return;
        }
        if (!read && connection && connection->IsLost() && mayConnectAgain) {
            vb::Err().Clear();
            ConnectAgainThen(connection, title, self, [self, connection, title](bool usable) {
                if (self && usable)
                    self->refreshSelectedNode(connection, title, false);
            });
            return;
        }
        vb::Err().Clear();
        self->expandAgain(expanded, 0, selectedKey);
    });
}

void MDIForm1::expandAgain(const QStringList &keys, int from, const QString &selectedKey) {
    for (int i = from; i < keys.size(); ++i) {
        const forms::NodePtr node = d->treeView->Nodes().find(keys[i]);
        if (!node)
            continue;
        bool unread = false;
        vb::resumeNext([&] {
            const forms::NodePtr child = node->Child();
            unread = child && forms::ImageList::isNoImage(child->Image());
            node->setExpanded(true);
        });
        vb::Err().Clear();
        // Its level is read first: its children open once they are there.
        if (unread && DataBases::Reading(CNode(node))) {
            const QPointer<MDIForm1> self(this);
            DataBases::ReadNode(CNode(node), [self, keys, i, selectedKey](bool) {
                vb::Err().Clear();
                if (self)
                    self->expandAgain(keys, i + 1, selectedKey);
            });
            return;
        }
    }
    vb::resumeNext([&] {
        if (const forms::NodePtr node = d->treeView->Nodes().find(selectedKey))
            gTree()->SelectNode(vb::Variant(node));
    });
    vb::Err().Clear();
}

} // namespace tessary
