// File > Backup/Compact and File > Forward: a database file kept as a
// numbered read-only backup and compacted under its own name, and a database
// handed over to the desktop's application for its kind of file.
#include "tessary/shell/mdiform1.h"

#include "tessary/model/connection/connections.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include "platform/ado/connection.h"
#include "platform/ado/property.h"
#include "platform/ado/sqlitebackup.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/sys/desktopapps.h"
#include "platform/sys/process.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace tessary {

namespace {

// The connection node of the selection, its connection and its database
// file; the path is empty when there is none.
struct SelectedConnection {
    forms::NodePtr node;
    ado::ConnectionPtr connection;
    int number = 0;
    QString path;
};

QString dataSource(const ado::ConnectionPtr &connection) {
    QString path;
    vb::resumeNext([&] {
        path = vb::CStr(connection->Properties()->Item(QStringLiteral("Data Source"))->Value());
    });
    return path;
}

SelectedConnection selectedConnection() {
    SelectedConnection selected;
    CTree *tree = gTree();
    if (!tree)
        return selected;
    vb::resumeNext(
        [&] { selected.node = Global::FindNodeOfType(tree->tv1()->SelectedItem(), ntConnection); });
    vb::Err().Clear();
    if (!selected.node)
        return selected;
    // The connection number: the digits after the key's first character.
    const QString key = selected.node->Key();
    qsizetype end = 1;
    while (end < key.size() && key.at(end).isDigit())
        ++end;
    const int number = key.mid(1, end - 1).toInt();
    const std::vector<ado::ConnectionPtr> &connections = gConnections();
    if (number > 0 && std::size_t(number) < connections.size()) {
        selected.connection = connections[std::size_t(number)];
        selected.number = number;
    }
    if (selected.connection)
        selected.path = dataSource(selected.connection);
    vb::Err().Clear();
    return selected;
}

// A file that an open connection of the tree reads or writes: a database
// file with its journals, or a file in the folder of a folder connection.
bool usedByOpenConnection(const QString &file) {
    if (ConnectionUsingFile(file))
        return true;
    // A journal named after an open database would be taken for its own.
    for (const QLatin1String suffix :
         {QLatin1String("-journal"), QLatin1String("-wal"), QLatin1String("-shm")})
        if (file.endsWith(suffix) && ConnectionUsingFile(file.chopped(suffix.size())))
            return true;
    return false;
}

const QString backupTitle = QStringLiteral("Backup/Compact");

} // namespace

// Where the backup of the database goes, asked as every save is: the next
// numbered name beside the database is offered. A file an open connection
// uses is refused and the user chooses again; an existing one is replaced
// only when the user says so. Nothing when the user cancels.
std::optional<QString> MDIForm1::askBackupPath(const QString &database) {
    const QFileInfo info(database);
    const QString suffix = info.suffix();
    forms::FileDialogRequest request;
    request.title = QStringLiteral("Back up \"%1\" to").arg(info.fileName());
    request.filter = suffix.isEmpty()
                         ? QStringLiteral("All files (*)|*")
                         : QStringLiteral("Database files (*.%1)|*.%1|All files (*)|*").arg(suffix);
    request.fileName = ado::sqlite::nextBackupPath(database);
    request.defaultExt = suffix;
    request.flags = forms::OFN_HIDEREADONLY | forms::OFN_PATHMUSTEXIST;
    request.owner = this;
    for (;;) {
        const std::optional<forms::FileDialogResult> asked = forms::GetSaveFileName(request);
        if (!asked)
            return std::nullopt;
        const QString chosen = asked->fileName;
        request.fileName = chosen;
        if (usedByOpenConnection(chosen)) {
            forms::MsgBox(QStringLiteral("\"%1\" is in use by an open connection. A backup is "
                                         "never written over it: please choose another file.")
                              .arg(chosen),
                          forms::vbExclamation, backupTitle);
            continue;
        }
        if (QFileInfo(chosen).isDir()) {
            forms::MsgBox(QStringLiteral("\"%1\" is a folder: please choose a file.").arg(chosen),
                          forms::vbExclamation, backupTitle);
            continue;
        }
        if (QFileInfo::exists(chosen) &&
            forms::MsgBox(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                              .arg(QFileInfo(chosen).fileName()),
                          forms::vbYesNo | forms::vbExclamation, request.title) != forms::vbYes)
            continue;
        return chosen;
    }
}

void MDIForm1::mnuFBackup_Click() {
    const SelectedConnection selected = selectedConnection();
    const QString &path = selected.path;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Another connection on the file would be left on the backup, its
    // edits going there while the tree shows the database.
    if (const int other = ConnectionUsingFile(path, selected.number)) {
        const forms::NodePtr node = Global::FindConnectionNode(other);
        forms::MsgBox(QStringLiteral("\"%1\" is open in the tree a second time, as \"%2\". "
                                     "Close that connection before you compact the file.")
                          .arg(path, node ? node->Text() : QString()),
                      forms::vbExclamation);
        return;
    }
    const std::optional<QString> backupPath = askBackupPath(path);
    if (!backupPath)
        return;
    // The windows' recordsets end with the connection: the user is told
    // which windows will close before anything is done.
    QString question =
        QStringLiteral("The database \"%1\" will be backed up to \"%2\" and compacted.")
            .arg(path, *backupPath);
    QStringList captions;
    for (TableWindow *w : Global::TableFormsOfConnection(selected.node))
        if (auto *widget = dynamic_cast<QWidget *>(w))
            captions << widget->windowTitle();
    if (!captions.isEmpty())
        question += QStringLiteral("\n\nIts open table windows will be closed: %1.")
                        .arg(captions.join(QStringLiteral(", ")));
    if (forms::MsgBox(question, forms::vbOKCancel | forms::vbInformation, backupTitle) !=
        forms::vbOK)
        return;
    // Their edits are saved or dropped first, as the user says.
    if (!Global::QueryUnloadTableFormsOfConnection(selected.node))
        return;
    Global::CloseTableFormsOfConnection(selected.node);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    setStatusText(QStringLiteral("Compacting \"%1\"...").arg(path));
    const bool done = vb::resumeNext([&] {
        if (selected.connection->State() != ado::adStateClosed)
            selected.connection->Close();
        ado::sqlite::backupAndCompact(path, *backupPath, true);
    });
    const QString failure = done ? QString() : vb::Err().Description();
    vb::Err().Clear();
    setStatusText(QString());
    QApplication::restoreOverrideCursor();
    if (!done)
        forms::MsgBox(failure, forms::vbCritical, backupTitle);
    else
        forms::MsgBox(QStringLiteral("The database has been compacted. The old file was backed up "
                                     "to \"%1\" and marked as read-only.")
                          .arg(*backupPath),
                      forms::vbInformation, backupTitle);
    // The node goes on with the database under its own name: the compacted
    // file, or after a failure the file as it was.
    if (selected.connection->State() == ado::adStateClosed && !vb::resumeNext([&] {
            selected.connection->Open(selected.connection->ConnectionString());
        })) {
        Global::ShowErrorMessage(QStringLiteral("Open Connection"));
    }
    vb::Err().Clear();
}

void MDIForm1::mnuFForward_Click() {
    const SelectedConnection selected = selectedConnection();
    const QString &path = selected.path;
    if (path.isEmpty())
        return;
    const QString kind = sys::FileKindName(path);
    const std::optional<sys::DesktopApplication> application = sys::DefaultApplicationFor(path);
    if (!application) {
        forms::MsgBox(QStringLiteral("No application installed to handle this %1 file").arg(kind),
                      forms::vbExclamation);
        return;
    }
    if (forms::MsgBox(QStringLiteral("Forward %1 file\r\nto %2").arg(kind, application->name),
                      forms::vbOKCancel | forms::vbInformation) != forms::vbOK)
        return;
    // The other program gets the file only once this one has let it go: an
    // edit or a connection the user keeps keeps the database here.
    if (!CloseConNode(selected.node))
        return;
    if (!sys::ShellExecute(path))
        forms::MsgBox(
            QStringLiteral("\"%1\" could not be handed to %2.").arg(path, application->name),
            forms::vbExclamation);
}

void MDIForm1::setBackupHandlers() {
    setMenuHandler(QStringLiteral("mnuFBackup"), [this](int) { mnuFBackup_Click(); });
    setMenuHandler(QStringLiteral("mnuFForward"), [this](int) { mnuFForward_Click(); });
}

} // namespace tessary
