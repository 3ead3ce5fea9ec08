// The main window's menus: built from one table, found by name.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace tessary {

namespace {

// Builds the main window's menu bar from a constant table and routes each chosen item to a handler
// found by name. buildMenus fills d->menus and d->items, and the lookups and loadMenuItem work
// from those hashes, so it has to run first. loadMenuItem grows an item array at run time, using
// element 0 as its pattern. A click carries only the item's name to menuItemClicked, which
// searches d->handlers at that moment, so handlers may be registered before or after the items
// exist.
enum ItemFlag : unsigned {
    Plain = 0,
    Hidden = 1,
    Checked = 2,
    Checkable = 4,
    Separator = 8,
    SubMenu = 16, // the item opens a menu of its own; following items at depth + 1 go into it
};

// Row order matters: rows of a sub-menu must directly follow its SubMenu row, because buildMenus
// puts a deeper row into the sub-menu it made last.
struct MenuEntry {
    int depth; // 0: a menu of the menu bar
    // Must be unique, since a second row with the same name would replace the first in d->items.
    const char *name;
    // Unused for a Separator row.
    const char *caption;
    // ItemFlag bits; buildMenus does not read them for rows of depth 0.
    unsigned flags;
};

// The menus in order; a name ending in "(i)" is element i of an item array.
constexpr MenuEntry menuTable[] = {
    {0, "mnuFile", "&File", Plain},
    {1, "mnuFNew", "&New", SubMenu},
    {2, "mnuFNOleDbConnection", "OLE DB &Connection...", Plain},
    {2, "mnuFNFileDatabase", "&File Database...", Plain},
    {1, "mnuFOpen", "&Open...", Plain},
    {1, "mnuFClose", "&Close", Plain},
    {1, "mnuF_0", "-", Separator},
    {1, "mnuFSave", "&Save", Plain},
    {1, "mnuFSaveAs", "Save &as...", Plain},
    {1, "mnuF_1", "-", Separator},
    {1, "mnuFRefresh", "&Refresh", Plain},
    {1, "mnuFForward", "&Forward to Access...", Plain},
    {1, "mnuFBackup", "&Backup/Compact...", Plain},
    {1, "mnuFProperties", "&Properties...", Plain},
    {1, "mnuF_2", "-", Separator},
    {1, "mnuFQuit", "&Quit", Plain},
    {1, "mnuF_Recent", "-", Separator | Hidden},
    {1, "mnuFRecent(0)", "...", Hidden},

    {0, "mnuTable", "&Table", Plain},
    {1, "mnuTSelect", "Se&lect", Hidden},
    {1, "mnuTCreateTable", "&New Table...", Plain},
    {1, "mnuTCreateObject", "New O&bject", SubMenu | Hidden},
    {2, "mnuTCreateObjectX(0)", "", Plain},
    {1, "mnuTOpen", "&Open", Plain},
    {1, "mnuTOpenCopy", "Open Co&py", Plain},
    {1, "mnuTOpenCommand", "Open Comman&d/SQL...", Plain},
    {1, "mnuTClose", "&Close", Plain},
    {1, "mnuT_0", "-", Separator},
    {1, "mnuTExport", "&Export...", Plain},
    {1, "mnuT_1", "-", Separator},
    {1, "mnuTStruct", "&Design...", Plain},
    {1, "mnuTSave", "Sa&ve Script", Plain},
    {1, "mnuTSchemaIni", "&Schema.ini...", Hidden},
    {1, "mnuT_2", "-", Separator},
    {1, "mnuTProperties", "&Properties...", Plain},
    {1, "mnuT_3", "-", Separator},
    {1, "mnuTRenameTable", "&Rename Table...", Plain},
    {1, "mnuTDeleteTable", "Delete &Table...", Plain},
    {1, "mnuT_4", "-", Separator},
    {1, "mnuTExt(0)", "Ext", Hidden},
    {1, "mnuTExt0", "Ext", SubMenu | Hidden},
    {1, "mnuTExt1", "Ext", SubMenu | Hidden},
    {1, "mnuTExt2", "Ext", SubMenu | Hidden},
    {1, "mnuT_5", "-", Separator},
    {1, "mnuChildren", "Children", SubMenu},
    {2, "mnuChild(0)", "Child", Plain},

    {0, "mnuEdit", "&Edit", Plain},
    {1, "mnuECopy", "&Copy", Plain},
    {1, "mnuEPaste", "&Paste", Plain},

    {0, "mnuView", "&View", Plain},
    {1, "mnuVConnections", "&Connections", SubMenu},
    {2, "mnuVCMode(0)", "&Off", Checkable | Checked},
    {2, "mnuVCMode(1)", "&Docked", Checkable},
    {2, "mnuVCMode(2)", "Fen&ced", Checkable},
    {2, "mnuVCMode(3)", "&Free", Checkable},
    {2, "mnuVCMode(4)", "&Temp", Checkable | Hidden},
    {1, "mnuVToolbar", "&Toolbar", Checkable | Checked},
    {1, "mnuVTips", "&Tips", Checkable | Checked},
    {1, "mnuVStatusbar", "&Status bar", Checkable | Checked},
    {1, "mnuVQuickLaunch", "&Quick Launch", Checkable},
    {1, "mnuVProfessional", "&Professional", Checkable},
    {1, "mnuVCompareScriptFiles", "Compare Script &Files", Checkable},

    {0, "mnuWindows", "&Windows", Plain},
    {1, "mnuTileVertical", "Tile &Vertical", Plain},
    {1, "mnuTileHorizontal", "Tile &Horizontal", Plain},
    {1, "mnuCascade", "&Cascade", Plain},
    {1, "mnuArrangeIcons", "&Arrange Icons", Plain},

    {0, "mnuHelp", "&?", Plain},
    {1, "mnuHHelp", "&Help", Plain},
    {1, "mnuHTipOfTheDay", "&Next Tip", Plain},
    {1, "mnuAbout", "&About", Plain},
};

// "mnuChild(3)" -> ("mnuChild", 3); a plain name gives -1.
int arrayIndex(const QString &name, QString *arrayName) {
    // The anchors and parentheses keep "mnuTExt0" a plain name, while "mnuTExt(0)" is element 0 of
    // "mnuTExt".
    static const QRegularExpression element(QStringLiteral("^(\\w+)\\((\\d+)\\)$"));
    const QRegularExpressionMatch match = element.match(name);
    // On this path arrayName keeps whatever the caller had in it.
    if (!match.hasMatch())
        return -1;
    if (arrayName)
        *arrayName = match.captured(1);
    return match.captured(2).toInt();
}

} // namespace

void MDIForm1::buildMenus() {
    std::vector<QMenu *> open; // the menu at each depth
    QMenu *lastSubMenu = nullptr;
    for (const MenuEntry &entry : menuTable) {
        const QString name = QString::fromLatin1(entry.name);
        const QString caption = QString::fromUtf8(entry.caption);
        const auto depth = std::size_t(entry.depth);
        // Menus at this depth or deeper are finished. After the depth 2 rows under mnuFNew,
        // mnuFOpen at depth 1 cuts the list from two menus to one, leaving mnuFile as the parent.
        if (open.size() > depth)
            open.resize(depth);
        if (depth == 0) {
            QMenu *top = menuBar()->addMenu(caption);
            top->setObjectName(name);
            top->menuAction()->setObjectName(name);
            d->menus.insert(name, top);
            d->items.insert(name, top->menuAction());
            open.push_back(top);
            continue;
        }
        // One level deeper than the open menus: enter the sub-menu just made. mnuFNOleDbConnection
        // has depth 2 while only mnuFile is open, so mnuFNew is pushed and becomes its parent.
        if (depth == open.size() + 1 && lastSubMenu)
            open.push_back(lastSubMenu);
        // A row that skips a level, or comes before any menu it could belong to, is dropped
        // silently.
        if (depth != open.size())
            continue;
        QMenu *parent = open.back();
        QAction *action = nullptr;
        if (entry.flags & SubMenu) {
            QMenu *sub = parent->addMenu(caption);
            sub->setObjectName(name);
            d->menus.insert(name, sub);
            // The action stands for the whole sub-menu, so the visibility set below hides or shows
            // it with its contents.
            action = sub->menuAction();
            lastSubMenu = sub;
        } else if (entry.flags & Separator) {
            action = parent->addSeparator();
        } else {
            action = parent->addAction(caption);
        }
        action->setObjectName(name);
        // Checked alone is enough to make an item checkable.
        action->setCheckable(entry.flags & (Checkable | Checked));
        // Sets the first tick without running a handler, as setChecked emits toggled but not
        // triggered.
        action->setChecked(entry.flags & Checked);
        action->setVisible(!(entry.flags & Hidden));
        d->items.insert(name, action);
        // The handler is looked up when the item is chosen, so that items
        // loaded later and handlers registered later meet.
        connect(action, &QAction::triggered, this, [this, name] { menuItemClicked(name); });
    }
}

// Returns null for an unknown name; for a menu's name it gives the action that opens the menu.
QAction *MDIForm1::menuItem(const QString &name) const {
    return d->items.value(name);
}

// Returns null for unknown names and also for items that open no menu.
QMenu *MDIForm1::menu(const QString &name) const {
    return d->menus.value(name);
}

// Returns the element if it is already loaded, otherwise makes it from element 0, copying text and
// checkability but not the tick or visibility. A new element is therefore visible even where
// element 0 is hidden, as with mnuFRecent(0). Null means the array has no element 0, the index is
// negative or no menu holds element 0.
QAction *MDIForm1::loadMenuItem(const QString &arrayName, int index) {
    const QString name = arrayName + u'(' + QString::number(index) + u')';
    if (QAction *loaded = d->items.value(name))
        return loaded;
    QAction *first = d->items.value(arrayName + QStringLiteral("(0)"));
    if (!first || index < 0)
        return nullptr;
    // The new element goes after the array's last loaded element.
    QAction *last = first;
    int lastIndex = 0;
    // The hash has no useful order, so all items are searched for the highest index. With 0, 1 and
    // 5 loaded, a new element 3 goes after 5; load in ascending order to keep the menu sorted.
    for (auto it = d->items.cbegin(); it != d->items.cend(); ++it) {
        QString itsArray;
        const int i = arrayIndex(it.key(), &itsArray);
        if (itsArray == arrayName && i > lastIndex) {
            lastIndex = i;
            last = it.value();
        }
    }
    QMenu *parent = nullptr;
    // An action can sit in several widgets, so the first one that is a menu is taken.
    for (QObject *owner : first->associatedObjects())
        if ((parent = qobject_cast<QMenu *>(owner)))
            break;
    if (!parent)
        return nullptr;
    const QList<QAction *> actions = parent->actions();
    const qsizetype at = actions.indexOf(last);
    // The menu owns the action and d->items holds a plain pointer, so an action deleted before its
    // menu must be taken out of d->items too.
    auto *action = new QAction(first->text(), parent);
    action->setObjectName(name);
    action->setCheckable(first->isCheckable());
    // Inserting before a null action appends, which covers an array at the end of its menu.
    parent->insertAction(at + 1 < actions.size() ? actions.at(at + 1) : nullptr, action);
    d->items.insert(name, action);
    connect(action, &QAction::triggered, this, [this, name] { menuItemClicked(name); });
    return action;
}

// Replaces an earlier handler of the same name. The handler must be callable, as it is invoked
// without a check for an empty function.
void MDIForm1::setMenuHandler(const QString &name, std::function<void(int)> handler) {
    d->handlers.insert(name, std::move(handler));
}

// A plain item runs the handler of its name with index -1; an element of an
// item array runs the array's handler with its index.
void MDIForm1::menuItemClicked(const QString &name) {
    // Asked before either lookup, so a refused item reaches no handler.
    if (refusedWhileBackup(name))
        return;
    // The exact name wins: a handler for "mnuVCMode(2)" would run with -1 in place of the array's
    // handler.
    if (const auto it = d->handlers.constFind(name); it != d->handlers.cend()) {
        it.value()(-1);
        return;
    }
    QString arrayName;
    // Without a handler of its own, "mnuVCMode(2)" runs the handler of "mnuVCMode" with 2.
    const int index = arrayIndex(name, &arrayName);
    if (index < 0)
        return;
    if (const auto it = d->handlers.constFind(arrayName); it != d->handlers.cend())
        it.value()(index);
}

} // namespace tessary
