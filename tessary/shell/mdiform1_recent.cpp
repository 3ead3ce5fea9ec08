// The recent files at the end of the File menu and the external tools of
// the Table menu; the handlers of the File menu's connection items.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_files_p.h"
#include "tessary/shell/mdiform1_p.h"

#include "tessary/model/connection/cconnection.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include "platform/forms/app.h"
#include "platform/forms/mousepointer.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>

#include <algorithm>

namespace tessary {

namespace {

QString &toolsFolderSetting() {
    static QString folder;
    return folder;
}

// The caption of a tool: its file name without the first two characters,
// which order the menu, and without its extension, however long
// ("01Compare.exe" shows "Compare", "02Count.sh" "Count"). An "&" in it is
// shown, not taken as a mnemonic.
QString toolCaption(const QString &fileName) {
    QString caption = fileName.mid(2);
    if (const qsizetype dot = caption.lastIndexOf(u'.'); dot > 0)
        caption.truncate(dot);
    return caption.replace(u'&', QStringLiteral("&&"));
}

// The plain files of the folders, not hidden, by name: the leading
// characters of the names order the menu.
QFileInfoList plainFiles(const QStringList &folders) {
    QFileInfoList files;
    for (const QString &folder : folders)
        for (const QFileInfo &file :
             QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
            if (!file.isHidden())
                files << file;
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName() < b.fileName();
    });
    return files;
}

// The sub-folders of the folders that are sub-menus, by name: no hidden
// ones, no names beginning with a dot, no links. A name found in both
// folders is one sub-menu holding the tools of both.
QMap<QString, QStringList> toolSubFolders(const QStringList &folders) {
    QMap<QString, QStringList> subFolders;
    for (const QString &folder : folders)
        for (const QFileInfo &sub :
             QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
            if (!sub.isHidden() && !sub.fileName().startsWith(u'.') && !sub.isSymLink())
                subFolders[sub.fileName()] << sub.absoluteFilePath();
    return subFolders;
}

// Runs a step once, when the watched window is first shown, then goes away.
class FirstShowFilter : public QObject {
public:
    FirstShowFilter(QObject *parent, std::function<void()> step)
        : QObject(parent), m_step(std::move(step)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::Show && m_step) {
            const std::function<void()> step = std::move(m_step);
            m_step = nullptr;
            deleteLater();
            step();
        }
        return false;
    }

private:
    std::function<void()> m_step;
};

// The entries as the items below the separator mnuF_Recent; items left
// over from a longer list are hidden.
void showRecentFiles(MDIForm1 &window, const QList<RecentFiles::Entry> &entries) {
    if (QAction *separator = window.menuItem(QStringLiteral("mnuF_Recent")))
        separator->setVisible(!entries.isEmpty());
    for (int n = 0;; ++n) {
        const bool used = n < entries.size();
        QAction *item = used ? window.loadMenuItem(QStringLiteral("mnuFRecent"), n)
                             : window.menuItem(QStringLiteral("mnuFRecent(%1)").arg(n));
        if (!item)
            break;
        item->setVisible(used);
        if (used) {
            // The path is shown as it stands: an "&" in it is no mnemonic.
            // The entry's number before it is: 1 to 9 are keys of the menu.
            const QString number =
                n < 9 ? QStringLiteral("&%1").arg(n + 1) : QString::number(n + 1);
            item->setText(number + u' ' +
                          QString(entries.at(n).path).replace(u'&', QStringLiteral("&&")));
            item->setData(entries.at(n).tag);
        }
    }
}

} // namespace

QString toolsFolder() {
    return toolsFolderSetting().isEmpty() ? forms::App().Path() + QStringLiteral("/Menu")
                                          : toolsFolderSetting();
}

QString userToolsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Corvane/Tessary/Menu");
}

void setToolsFolder(const QString &folder) {
    toolsFolderSetting() = folder;
}

void MDIForm1::registerFileHandlers() {
    df = std::make_shared<MDIForm1FilesPrivate>();
    setMenuHandler(QStringLiteral("mnuFNOleDbConnection"),
                   [this](int) { mnuFNOleDbConnection_Click(); });
    setMenuHandler(QStringLiteral("mnuFSave"), [this](int) { mnuFSave_Click(); });
    setMenuHandler(QStringLiteral("mnuFSaveAs"), [this](int) { mnuFSaveAs_Click(); });
    setMenuHandler(QStringLiteral("mnuFProperties"), [this](int) { mnuFProperties_Click(); });
    setMenuHandler(QStringLiteral("mnuFRecent"), [this](int index) { mnuFRecent_Click(index); });
    setMenuHandler(QStringLiteral("mnuTExt"), [this](int index) {
        RunExternalTool(menuItem(QStringLiteral("mnuTExt(%1)").arg(index)));
    });
    // The lists are built when the window first shows, after a load that
    // passed its start-up check: a program that ends there leaves the
    // settings untouched.
    auto *firstShow = new FirstShowFilter(this, [this] { BuildRecentFilesMenu(); });
    installEventFilter(firstShow);
}

void MDIForm1::BuildRecentFilesMenu() {
    df->recent.load();
    showRecentFiles(*this, df->recent.entries());
    buildToolsMenu();
}

void MDIForm1::AddRecentFile(const QString &strFile, std::int32_t attr, const QString &fileType) {
    df->recent.add(strFile, attr, fileType);
    SaveRecentMenu();
    // The list shows at once; it is stored again at shut-down.
    showRecentFiles(*this, df->recent.entries());
}

void MDIForm1::SaveRecentMenu() {
    df->recent.save();
}

void MDIForm1::mnuFRecent_Click(int index) {
    const QList<RecentFiles::Entry> &entries = df->recent.entries();
    if (index < 0 || index >= entries.size())
        return;
    const RecentFiles::Entry entry = entries.at(index);
    // A file deleted or moved since is told once and leaves the list, so
    // that it is not offered again.
    if (!QFileInfo::exists(entry.path)) {
        forms::MsgBox(QStringLiteral("\"%1\" no longer exists. It is taken off the list of recent "
                                     "files.")
                          .arg(entry.path),
                      forms::vbExclamation);
        df->recent.remove(entry.path);
        SaveRecentMenu();
        showRecentFiles(*this, df->recent.entries());
        return;
    }
    const int attr = RecentFiles::attrOf(entry.tag);
    if (attr < 0)
        return;
    vb::resumeNext([&] { OpenJet(entry.path, attr, false, RecentFiles::fileTypeOf(entry.tag)); });
    vb::Err().Clear();
}

void MDIForm1::buildToolsMenu() {
    for (const QPointer<QAction> &item : std::as_const(df->toolItems))
        if (item && item != menuItem(QStringLiteral("mnuTExt(0)")))
            delete item;
    df->toolItems.clear();
    if (QAction *first = menuItem(QStringLiteral("mnuTExt(0)")))
        first->setVisible(false);
    // The tools installed with the program, and the user's own, which an
    // installed program's folder cannot take.
    const QStringList folders{toolsFolder(), userToolsFolder()};
    int i = 0;
    for (const QFileInfo &file : plainFiles(folders)) {
        QAction *item = loadMenuItem(QStringLiteral("mnuTExt"), i++);
        if (!item)
            break;
        item->setText(toolCaption(file.fileName()));
        item->setData(file.absoluteFilePath());
        item->setVisible(true);
        df->toolItems << item;
    }
    // Up to three sub-folders are sub-menus, each with the files it holds.
    const QMap<QString, QStringList> subFolders = toolSubFolders(folders);
    int menuIndex = 0;
    for (auto sub = subFolders.cbegin(); sub != subFolders.cend() && menuIndex <= 2; ++sub) {
        const QString name = QStringLiteral("mnuTExt%1").arg(menuIndex);
        QMenu *subMenu = menu(name);
        QAction *subItem = menuItem(name);
        ++menuIndex;
        if (!subMenu || !subItem)
            continue;
        subMenu->clear();
        subItem->setText(QString(sub.key().mid(2)).replace(u'&', QStringLiteral("&&")));
        subItem->setData(sub.value().first() + u'/');
        subItem->setVisible(true);
        int n = 0;
        for (const QFileInfo &file : plainFiles(sub.value())) {
            auto *item = subMenu->addAction(toolCaption(file.fileName()));
            item->setObjectName(QStringLiteral("%1n(%2)").arg(name).arg(n++));
            item->setData(file.absoluteFilePath());
            connect(item, &QAction::triggered, this, [this, item] { RunExternalTool(item); });
        }
    }
}

void MDIForm1::RunExternalTool(QAction *item) {
    if (!item || !gTree())
        return;
    const QString tool = item->data().toString();
    const CNode active = gTree()->ActiveCNode();
    vb::resumeNext([&] {
        const CTable table = active.Table();
        if (table.isNothing())
            return;
        // A scriptable object's own script file and the database's DDL text;
        // any other object a file in the temporary folder and its query.
        QString scriptFile = table.ScriptFileName();
        QString dbText;
        if (!scriptFile.isEmpty()) {
            dbText = table.ScriptText().value_or(QString());
        } else {
            const CConnection connection = table.Connection();
            QString folder = vb::CStr(connection.Prop(tsConnProps).at(cpScriptFolder));
            const QString connFile = vb::CStr(connection.Prop(tsConnProps).at(cpFileName));
            if (folder.isEmpty())
                folder = QDir::tempPath();
            else if (QDir::isRelativePath(folder) && !connFile.isEmpty())
                folder = QFileInfo(connFile).absoluteDir().filePath(folder);
            scriptFile =
                ScriptFiles::fileIn(folder, QString(), table.DbObjectName(), QStringLiteral("sql"));
            dbText = vb::CStr(table.Sql());
        }
        // The program is busy until the tool ends: the pointer and the
        // status bar say so from the start, with one more dot every second
        // (starting again after 60). The window keeps drawing itself
        // meanwhile, but takes no input.
        const QString waiting = QStringLiteral("Waiting for external program");
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        setStatusText(waiting);
        d->statusBar->repaint();
        int dots = 0;
        CTable::ExecuteExternalCommand(tool, scriptFile, true, dbText, [&] {
            dots = dots == 60 ? 0 : dots + 1;
            setStatusText(waiting + QString(dots, u'.'));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    });
    vb::Err().Clear();
    setStatusText(QString());
    vb::resumeNext([&] {
        if (active.Node)
            active.Node->setImage(vb::Variant(std::int32_t(active.Icon())));
    });
}

} // namespace tessary
