// File > Backup/Compact and File > Forward: a database file kept as a
// numbered read-only backup and compacted under its own name, and a database
// handed over to the desktop's application for its kind of file.
//
// The backup runs on a thread of its own: the window goes on answering,
// shows the backup's progress in the status bar, and Escape in the main
// window or the tree stops it. Its end comes back to the window's thread as
// the look of a timer that finds it ended.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/model/connection/connections.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include "platform/ado/adoconstants.h"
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
#include <QKeyEvent>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <thread>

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

// How often the status line looks at the backup's progress and end.
constexpr int backupLookInterval = 100;

// What the backup's thread and the window share: the thread writes its end
// before it says it has ended.
struct BackupState {
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> ended{false};
    bool ok = false;
    bool stopped = false;
    QString failure;
};

// Escape pressed in the main window itself or in the tree, and a double
// click or Enter that would open something of the connection being
// compacted: heard before the widgets that would take them. Escape pressed
// in another window (a table window, a menu, a box) stays that window's.
class BackupKeys : public QObject {
public:
    BackupKeys(QWidget *window, QWidget *tree, std::function<void()> escape,
               std::function<bool()> refuseOpen)
        : QObject(window), m_window(window), m_tree(tree), m_escape(std::move(escape)),
          m_refuseOpen(std::move(refuseOpen)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonDblClick)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        const bool inTree = m_tree && (widget == m_tree || m_tree->isAncestorOf(widget));
        if (type == QEvent::MouseButtonDblClick)
            return inTree && m_refuseOpen();
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A key that another window's widget let pass on reaches the main
        // window as its parent: only a key pressed in the main window
        // itself is the main window's.
        QWidget *focus = QApplication::focusWidget();
        const bool inWindow = widget == m_window && (!focus || focus == m_window);
        if (key == Qt::Key_Escape && (inTree || inWindow)) {
            m_escape();
            return true;
        }
        if (inTree && (key == Qt::Key_Return || key == Qt::Key_Enter))
            return m_refuseOpen();
        return false;
    }

private:
    QWidget *m_window;
    QPointer<QWidget> m_tree;
    std::function<void()> m_escape;
    std::function<bool()> m_refuseOpen;
};

} // namespace

struct BackupRun {
    QString path;
    QString backupPath;
    forms::NodePtr node;
    ado::ConnectionPtr connection;
    std::shared_ptr<BackupState> state = std::make_shared<BackupState>();
    std::thread thread;
    // The window's, gone with it or once the backup has ended.
    BackupKeys *keys = nullptr;
    QTimer *look = nullptr;
    ~BackupRun() {
        // A backup still on its way when the program ends is left to end by
        // itself: it only touches its files and what it shares.
        if (thread.joinable())
            thread.detach();
    }
};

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
    // A statement of another window still runs on the connection: closing
    // it now would wait for that statement.
    if (selected.connection->runsInBackground()) {
        forms::MsgBox(QStringLiteral("A statement still runs on \"%1\". Wait until it has ended, "
                                     "or stop it, before you compact the file.")
                          .arg(path),
                      forms::vbExclamation, backupTitle);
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
    // Their edits are saved or dropped first, as the user says; a save the
    // engine makes ends later, and the backup follows it.
    const QPointer<MDIForm1> self(this);
    Global::QueryUnloadTableFormsOfConnectionThen(
        selected.node, [self, selected, backupPath = *backupPath](bool settled) {
            if (settled && self)
                self->startBackup(selected.node, selected.connection, selected.path, backupPath);
        });
}

void MDIForm1::startBackup(const forms::NodePtr &node, const ado::ConnectionPtr &connection,
                           const QString &path, const QString &backupPath) {
    // The program may be closing, and another backup, or work of another
    // window on the connection, may have begun while the saves ran.
    if (d->quitAnswered || refusedWhileBackup(QStringLiteral("mnuFBackup")))
        return;
    if (connection->runsInBackground()) {
        forms::MsgBox(QStringLiteral("A statement still runs on \"%1\". Wait until it has ended, "
                                     "or stop it, before you compact the file.")
                          .arg(path),
                      forms::vbExclamation, backupTitle);
        return;
    }
    Global::CloseTableFormsOfConnection(node);
    // Idle now (nothing of it runs): closing it waits for nothing.
    if (!vb::resumeNext([&] {
            if (connection->State() != ado::adStateClosed)
                connection->Close();
        })) {
        const QString failure = vb::Err().Description();
        vb::Err().Clear();
        forms::MsgBox(failure, forms::vbCritical, backupTitle);
        return;
    }

    auto run = std::make_shared<BackupRun>();
    run->path = path;
    run->backupPath = backupPath;
    run->node = node;
    run->connection = connection;
    d->backup = run;
    run->keys = new BackupKeys(
        this, d->treeWindow, [this] { stopBackup(); },
        [this] { return refusedWhileBackup(QStringLiteral("open")); });
    qApp->installEventFilter(run->keys);
    run->look = new QTimer(this);
    run->look->setInterval(backupLookInterval);
    connect(run->look, &QTimer::timeout, this, [this] { backupLook(); });
    run->look->start();
    backupLook();
    run->thread = std::thread([state = run->state, path, backupPath] {
        try {
            ado::sqlite::backupAndCompact(path, backupPath, true, [&](qint64 done, qint64 total) {
                state->done = done;
                state->total = total;
                return !state->stop.load();
            });
            state->ok = true;
        } catch (const vb::VbError &e) {
            state->failure = e.description();
            state->stopped = e.number() == ado::adErrOperationCancelled;
        } catch (const std::exception &e) {
            state->failure = QString::fromLocal8Bit(e.what());
        }
        state->ended.store(true);
    });
}

bool MDIForm1::backupRuns() const {
    return d->backup != nullptr;
}

void MDIForm1::stopBackup() {
    if (!d->backup)
        return;
    d->backup->state->stop = true;
    backupLook();
}

void MDIForm1::backupLook() {
    const std::shared_ptr<BackupRun> run = d->backup;
    if (!run)
        return;
    const BackupState &state = *run->state;
    if (!state.ended.load()) {
        if (d->quitAnswered)
            return; // the status line says the program waits to close
        const QString name = QFileInfo(run->path).fileName();
        if (state.stop.load()) {
            setStatusText(QStringLiteral("Stopping Backup/Compact of \"%1\"...").arg(name));
            return;
        }
        const qint64 total = state.total.load();
        const int percent =
            total > 0 ? int(std::min<qint64>(100, state.done.load() * 100 / total)) : 0;
        setStatusText(
            QStringLiteral("Compacting \"%1\"... %2% (Esc stops)").arg(name).arg(percent));
        return;
    }
    run->thread.join();
    d->backup.reset();
    // Possibly called from inside either: they go once it has returned.
    qApp->removeEventFilter(run->keys);
    run->keys->deleteLater();
    run->look->stop();
    run->look->deleteLater();
    setStatusText(QString());
    if (d->quitAnswered)
        return; // the program closes; the connection with it
    if (state.ok)
        forms::MsgBox(QStringLiteral("The database has been compacted. The old file was backed up "
                                     "to \"%1\" and marked as read-only.")
                          .arg(run->backupPath),
                      forms::vbInformation, backupTitle);
    else
        forms::MsgBox(state.failure, state.stopped ? forms::vbInformation : forms::vbCritical,
                      backupTitle);
    // The node goes on with the database under its own name: the compacted
    // file, or after a failure the file as it was.
    if (run->connection->State() == ado::adStateClosed &&
        !vb::resumeNext([&] { run->connection->Open(run->connection->ConnectionString()); })) {
        Global::ShowErrorMessage(QStringLiteral("Open Connection"));
    }
    vb::Err().Clear();
}

bool MDIForm1::refusedWhileBackup(const QString &command) {
    if (!d->backup)
        return false;
    // What only shows or arranges windows, and Quit (which stops the
    // backup), goes on.
    for (const QLatin1String free : {QLatin1String("mnuV"), QLatin1String("mnuW"),
                                     QLatin1String("mnuH"), QLatin1String("mnuFQuit")})
        if (command.startsWith(free))
            return false;
    if (command != u"mnuFBackup") {
        forms::NodePtr node;
        if (CTree *tree = gTree())
            vb::resumeNext(
                [&] { node = Global::FindNodeOfType(tree->tv1()->SelectedItem(), ntConnection); });
        vb::Err().Clear();
        if (!node || node != d->backup->node)
            return false;
    }
    forms::MsgBox(QStringLiteral("\"%1\" is being backed up and compacted. Wait until it has "
                                 "ended, or press Esc to stop it.")
                      .arg(d->backup->path),
                  forms::vbExclamation, backupTitle);
    return true;
}

bool MDIForm1::refusedWhileBackupOfFile(const QString &file) {
    if (!d->backup)
        return false;
    const QFileInfo info(file);
    const QFileInfo compacted(d->backup->path);
    if (info.absoluteFilePath() != compacted.absoluteFilePath() &&
        (info.canonicalFilePath().isEmpty() ||
         info.canonicalFilePath() != compacted.canonicalFilePath()))
        return false;
    forms::MsgBox(QStringLiteral("\"%1\" is being backed up and compacted. Wait until it has "
                                 "ended, or press Esc to stop it.")
                      .arg(d->backup->path),
                  forms::vbExclamation, backupTitle);
    return true;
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
    CloseConNode(selected.node, [path, name = application->name](bool closed) {
        if (closed && !sys::ShellExecute(path))
            forms::MsgBox(QStringLiteral("\"%1\" could not be handed to %2.").arg(path, name),
                          forms::vbExclamation);
    });
}

void MDIForm1::setBackupHandlers() {
    setMenuHandler(QStringLiteral("mnuFBackup"), [this](int) { mnuFBackup_Click(); });
    setMenuHandler(QStringLiteral("mnuFForward"), [this](int) { mnuFForward_Click(); });
}

} // namespace tessary
