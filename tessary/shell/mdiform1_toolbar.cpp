// The main window's toolbar: its buttons run the menu items of their keys
// and follow their enabled state.
#include "tessary/shell/mdiform1.h"
#include "tessary/shell/mdiform1_p.h"

#include <QAction>
#include <QPainter>
#include <QStyle>
#include <QToolBar>

namespace tessary {

namespace {

// A constant table drives the toolbar: buildToolbar walks its rows in order and makes a separator
// or a button of each. The row's key becomes the button's object name, and that name is the whole
// link to the menu: a click hands the key to toolbarButtonClicked, and SetEnableToolbarButtons
// reads it back to find the item whose state it copies. Icons come from the widget style where it
// has a fitting one and are painted here otherwise. buildToolbar creates d->toolBar, so it must
// run before the other methods use it.
struct ToolbarButton {
    const char *key; // "mnu" + key names the menu item; empty for a separator
    const char *toolTip;
    const char *image;
};

// Row order is button order. An image name must be known to buttonIcon's map or to a branch of
// drawnIcon, or the button stays blank.
constexpr ToolbarButton toolbarButtons[] = {
    {"FNOleDbConnection", "New OLEDB Connection...", "NewOleDb"},
    {"FNFileDatabase", "New File Database...", "New"},
    {"FOpen", "Open File...", "Open"},
    {"FProperties", "Database Properties...", "Properties"},
    {"", "", ""},
    {"TCreateTable", "Create New Table...", "NewTable"},
    {"TExport", "Export Table...", "Export"},
    {"TStruct", "Design...", "Design"},
    {"TOpenCommand", "SQL...", "SQL"},
    {"", "", ""},
    {"ECopy", "Copy", "Copy"},
    {"EPaste", "Paste", "Paste"},
    {"VConnections", "Connections", "Connections"},
    {"", "", ""},
    {"HHelp", "Help", "Help"},
};

// Must match the key in the table exactly: it decides both which button is checkable and which
// click skips the menu lookup.
const QString connectionsKey = QStringLiteral("VConnections");

// The pictures the style has no standard icon for, drawn at 16 x 16.
QIcon drawnIcon(const QString &image) {
    // A name that no branch below knows leaves this transparent, giving an empty icon rather than
    // an error.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(40, 40, 40);
    const QColor paper(255, 255, 255);
    const QColor accent(30, 110, 200);
    p.setPen(ink);
    if (image == u"NewTable" || image == u"Export") {
        p.fillRect(1, 2, 12, 11, paper);
        p.fillRect(1, 2, 12, 3, accent);
        // With a one-pixel pen drawRect reaches one pixel beyond the fill: the fill ends at x 12,
        // the outline at x 13, where the grid lines end too.
        p.drawRect(1, 2, 12, 11);
        p.drawLine(1, 8, 13, 8);
        p.drawLine(7, 5, 7, 13);
        p.setPen(QPen(image == u"NewTable" ? QColor(0, 140, 0) : QColor(200, 90, 0), 2));
        if (image == u"NewTable") {
            p.drawLine(12, 9, 12, 15);
            p.drawLine(9, 12, 15, 12);
        } else {
            // The shaft and both strokes of the arrow head meet at (15, 12).
            p.drawLine(9, 12, 15, 12);
            p.drawLine(12, 9, 15, 12);
            p.drawLine(12, 15, 15, 12);
        }
    } else if (image == u"Copy") {
        p.fillRect(1, 1, 8, 10, paper);
        p.drawRect(1, 1, 8, 10);
        // The front sheet is filled after the back one is outlined, so that it hides the lines it
        // overlaps.
        p.fillRect(6, 5, 8, 10, paper);
        p.drawRect(6, 5, 8, 10);
    } else if (image == u"Paste") {
        p.fillRect(2, 2, 11, 13, QColor(190, 150, 90));
        p.drawRect(2, 2, 11, 13);
        p.fillRect(5, 1, 5, 3, QColor(120, 120, 120));
        p.fillRect(7, 6, 8, 9, paper);
        p.drawRect(7, 6, 8, 9);
    } else if (image == u"SQL") {
        QFont font = p.font();
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.fillRect(0, 2, 16, 12, paper);
        // One less than the fill each way, which keeps the right edge at x 15, the last column of
        // the pixmap.
        p.drawRect(0, 2, 15, 11);
        p.setPen(accent);
        p.drawText(QRect(0, 2, 16, 12), Qt::AlignCenter, QStringLiteral("SQL"));
    } else if (image == u"Connections") {
        p.drawLine(3, 4, 3, 13);
        p.drawLine(3, 8, 7, 8);
        p.drawLine(3, 13, 7, 13);
        // The boxes come after the lines, so the root box covers the top of the trunk.
        p.fillRect(1, 1, 5, 4, accent);
        p.fillRect(8, 6, 6, 4, QColor(230, 190, 60));
        p.fillRect(8, 11, 6, 4, QColor(230, 190, 60));
    }
    return QIcon(pixmap);
}

QIcon buttonIcon(const QStyle *style, const QString &image) {
    // Built once and shared by later calls; it holds the style's enum values, not icons, so each
    // call still draws on the style it is given.
    static const QHash<QString, QStyle::StandardPixmap> standard{
        {QStringLiteral("NewOleDb"), QStyle::SP_DriveNetIcon},
        {QStringLiteral("New"), QStyle::SP_FileIcon},
        {QStringLiteral("Open"), QStyle::SP_DialogOpenButton},
        {QStringLiteral("Properties"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("Design"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("Help"), QStyle::SP_DialogHelpButton},
    };
    if (const auto it = standard.constFind(image); it != standard.cend())
        return style->standardIcon(it.value());
    return drawnIcon(image);
}

} // namespace

void MDIForm1::buildToolbar() {
    d->toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    d->toolBar->setObjectName(QStringLiteral("ToolBar1"));
    d->toolBar->setMovable(false);
    d->toolBar->setFloatable(false);
    d->toolBar->setIconSize(QSize(16, 16));
    // Hidden and shown through View > Toolbar only.
    d->toolBar->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, d->toolBar);
    int separators = 0;
    for (const ToolbarButton &button : toolbarButtons) {
        const QString key = QString::fromLatin1(button.key);
        if (key.isEmpty()) {
            // Counted from 1, so the first is "ToolBar1_separator1".
            d->toolBar->addSeparator()->setObjectName(
                QStringLiteral("ToolBar1_separator%1").arg(++separators));
            continue;
        }
        QAction *action =
            d->toolBar->addAction(buttonIcon(style(), QString::fromLatin1(button.image)),
                                  QString::fromLatin1(button.toolTip));
        action->setObjectName(key);
        // Set explicitly because the tooltip Qt derives from an action's text drops the "...".
        action->setToolTip(QString::fromLatin1(button.toolTip));
        action->setData(QString::fromLatin1(button.image));
        // Pressed while the tree window is shown.
        action->setCheckable(key == connectionsKey);
        // The key is captured by value, as the loop's own string is gone by the time of a click.
        connect(action, &QAction::triggered, this, [this, key] { toolbarButtonClicked(key); });
    }
}

QToolBar *MDIForm1::ToolBar1() const {
    return d->toolBar;
}

// "VConnections" toggles the tree window; every other key runs its menu
// item, which does nothing while the item has no handler.
void MDIForm1::toolbarButtonClicked(const QString &key) {
    // mnuVCMode_Click does the toggling: asked for TreeOff while the tree is already off, it
    // brings back the last mode.
    if (key == connectionsKey) {
        mnuVCMode_Click(0);
        return;
    }
    menuItemClicked(QStringLiteral("mnu") + key);
}

// Copies the menu's state at the moment of the call; a later change to a menu item reaches its
// button only through another call.
void MDIForm1::SetEnableToolbarButtons() {
    for (QAction *button : d->toolBar->actions()) {
        if (button->isSeparator())
            continue;
        // A button without a menu item of its name keeps the state it has.
        if (const QAction *item = menuItem(QStringLiteral("mnu") + button->objectName()))
            button->setEnabled(item->isEnabled());
    }
}

} // namespace tessary
