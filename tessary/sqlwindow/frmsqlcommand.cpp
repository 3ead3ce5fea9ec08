// The SQL command window: its controls and menus, the three modes, the
// dirty mark and caption, closing, and the wait of the callers.
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/ado/error.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/twips.h"
#include "platform/forms/visibletext.h"
#include "platform/vb/err.h"
#include "tessary/designer/struct/designericon.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/general/screen.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/sqlwindow/split.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace tessary {

namespace {

// The pointer empties itself when the window is destroyed, for example together with its owner, so
// instance() can tell that it must build another.
QPointer<frmSqlCommand> &sharedWindow() {
    static QPointer<frmSqlCommand> window;
    return window;
}

// One entry of the table below. The menu field must be one of the object names buildMenus gives
// its top menus, because the lookup there is used without a test for null. An entry with a name
// but no caption is a separator that can be found again by that name.
struct MenuItem {
    const char *menu;
    const char *name; // empty: a separator
    const char *caption;
    QKeySequence shortcut;
};

// The window's menus, in order.
const MenuItem menuItems[] = {
    {"mnuDesign", "mnuDOpen", "&Open...", {}},
    {"mnuDesign", "", "", {}},
    {"mnuDesign", "mnuDExecute", "E&xecute", QKeySequence(Qt::Key_F5)},
    {"mnuDesign", "mnuDSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
    {"mnuDesign", "mnuDSaveAs", "Save &as...", {}},
    {"mnuDesign", "", "", {}},
    {"mnuDesign", "mnuDVariant", "Variant: Auto", {}},
    {"mnuDesign", "mnuD_Open", "", {}},
    {"mnuDesign", "mnuDOpenBody", "Open Body...", {}},
    {"mnuDesign", "mnuDOpenStructure", "Open Structure...", {}},
    {"mnuDesign", "", "", {}},
    {"mnuDesign", "mnuDClose", "&Close", {}},
    {"mnuEdit", "mnuECut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
    {"mnuEdit", "mnuECopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
    {"mnuEdit", "mnuEPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
    {"mnuEdit", "mnuEDelete", "&Delete", QKeySequence(Qt::Key_Delete)},
    {"mnuEdit", "", "", {}},
    {"mnuEdit", "mnuESelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A)},
    {"mnuSqlCook", "mnuSAppAlterSequenceTerms", "Append &AlterSequence Terms", {}},
    {"mnuSqlCook", "mnuSInsCommand", "Insert &Command", QKeySequence(Qt::Key_F2)},
    {"mnuSqlCook", "mnuSInsExpression", "Insert &Expression", {}},
    {"mnuSqlCook", "mnuSInsField", "Insert &Field", {}},
    {"mnuSqlCook", "mnuSInsFieldList", "Insert Field&list", {}},
    {"mnuSqlCook", "mnuSInsFunction", "Insert Functio&n", {}},
    {"mnuSqlCook", "mnuSInsOther", "Insert &other SQL Item", {}},
    {"mnuSqlCook", "", "", {}},
    {"mnuSqlCook", "mnuSSelectTables", "&Select Tables", {}},
};

// The position in this array is the number handed to SetVariant and the one in the action's name:
// "Create" is 3, so its action is mnuDVX(3). Entry 0 gets an action too, but it stays hidden.
const char *const variantCaptions[] = {"?", "Auto", "Alter", "Create"};

// A click on the variant strip above the text pops up the Variant menu at
// the mouse, where the user chooses the clause the text runs with.
class VariantStripClick : public QObject {
public:
    // The parent owns the filter, so it lives as long as the window; the menu is only borrowed.
    VariantStripClick(QMenu *menu, QObject *parent) : QObject(parent), m_menu(menu) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonRelease)
            return QObject::eventFilter(watched, event);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_menu->popup(mouse->globalPosition().toPoint());
        // False lets the field handle the release as well, so the mouse state it keeps for
        // selecting text stays right.
        return false;
    }

private:
    QMenu *m_menu;
};

} // namespace

frmSqlCommandPrivate::frmSqlCommandPrivate(frmSqlCommand *window) : q(window) {}

// Gives every line end the form CR LF. Existing pairs are first reduced to LF; otherwise the
// second replacement would turn them into CR CR LF. "a\r\nb\nc" becomes "a\nb\nc" and then
// "a\r\nb\r\nc". Applying it twice changes nothing more, so texts that went through it can be
// compared directly.
QString frmSqlCommandPrivate::withCrLf(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// Must run before buildControls, which takes the Variant menu from here for the strip's click
// filter. The edit actions may be connected although txtSql does not exist yet, because their
// handlers read the pointer only when they are triggered.
void frmSqlCommandPrivate::buildMenus() {
    menuBar = new QMenuBar(q);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    const std::pair<const char *, const char *> tops[] = {
        {"mnuDesign", "&Design"}, {"mnuEdit", "&Edit"}, {"mnuSqlCook", "&SQL Cook"}};
    for (const auto &[name, caption] : tops) {
        QMenu *m = menuBar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        menus.insert(m->objectName(), m);
    }
    for (const MenuItem &item : menuItems) {
        QMenu *m = menus.value(QString::fromLatin1(item.menu));
        const QString name = QString::fromLatin1(item.name);
        if (name.isEmpty()) {
            m->addSeparator();
            continue;
        }
        QAction *a = nullptr;
        if (name == QLatin1String("mnuDVariant")) {
            QMenu *sub = m->addMenu(QString::fromUtf8(item.caption));
            sub->setObjectName(name);
            menus.insert(name, sub);
            // The submenu's own action stands for the entry, so it gets its name and its place in
            // actions below like an ordinary item.
            a = sub->menuAction();
            auto *group = new QActionGroup(sub);
            for (int i = 0; i < 4; ++i) {
                QAction *v = sub->addAction(QString::fromLatin1(variantCaptions[i]));
                v->setObjectName(QStringLiteral("mnuDVX(%1)").arg(i));
                v->setCheckable(true);
                // Variant 1, "Auto", is checked at the start; the action group, exclusive by
                // default, unchecks it when another is chosen.
                v->setChecked(i == 1);
                v->setVisible(i != 0);
                group->addAction(v);
                actions.insert(v->objectName(), v);
            }
        } else if (name == QLatin1String("mnuD_Open")) {
            // This separator has a name because present shows it only together with Open Body or
            // Open Structure.
            a = m->addSeparator();
            a->setVisible(false);
        } else {
            a = m->addAction(QString::fromUtf8(item.caption));
            if (!item.shortcut.isEmpty()) {
                a->setShortcut(item.shortcut);
                a->setShortcutContext(Qt::WindowShortcut);
            }
        }
        a->setObjectName(name);
        actions.insert(name, a);
    }
    // Hidden until a call needs them: present shows the first two according to the object type.
    for (const char *hidden : {"mnuDOpenBody", "mnuDOpenStructure", "mnuSAppAlterSequenceTerms"})
        actions.value(QString::fromLatin1(hidden))->setVisible(false);

    QObject::connect(actions.value(QStringLiteral("mnuDExecute")), &QAction::triggered, q,
                     [this] { q->execute(); });
    // The window's Close button unloads it; the menu item has no action of its own.
    auto edit = [this](const char *name, void (QPlainTextEdit::*slot)()) {
        // Takes a pointer to a member of the editor, so one connection pattern serves the four
        // commands that have a ready slot. Delete has none and works through the text cursor
        // instead.
        QObject::connect(actions.value(QString::fromLatin1(name)), &QAction::triggered, q,
                         [this, slot] { (txtSql->*slot)(); });
    };
    edit("mnuECut", &QPlainTextEdit::cut);
    edit("mnuECopy", &QPlainTextEdit::copy);
    edit("mnuEPaste", &QPlainTextEdit::paste);
    edit("mnuESelectAll", &QPlainTextEdit::selectAll);
    QObject::connect(actions.value(QStringLiteral("mnuEDelete")), &QAction::triggered, q,
                     [this] { txtSql->textCursor().removeSelectedText(); });
    QObject::connect(menus.value(QStringLiteral("mnuEdit")), &QMenu::aboutToShow, q,
                     [this] { editMenuShown(); });
    QObject::connect(actions.value(QStringLiteral("mnuDOpen")), &QAction::triggered, q,
                     [this] { OpenFile(); });
    QObject::connect(actions.value(QStringLiteral("mnuDOpenStructure")), &QAction::triggered, q,
                     [this] { vb::resumeNext([&] { openStructure(); }); });
    QObject::connect(actions.value(QStringLiteral("mnuDOpenBody")), &QAction::triggered, q,
                     [this] { vb::resumeNext([&] { openBody(); }); });
    QObject::connect(actions.value(QStringLiteral("mnuDSave")), &QAction::triggered, q,
                     [this] { SaveFile(false); });
    QObject::connect(actions.value(QStringLiteral("mnuDSaveAs")), &QAction::triggered, q,
                     [this] { SaveFile(true); });
    // Starts at 1: the hidden entry 0 has no handler.
    for (int i = 1; i <= 3; ++i)
        QObject::connect(actions.value(QStringLiteral("mnuDVX(%1)").arg(i)), &QAction::triggered, q,
                         [this, i] { SetVariant(i); });
}

void frmSqlCommandPrivate::buildControls() {
    client = new QWidget(q);
    client->setObjectName(QStringLiteral("client"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);

    txtSql = new QPlainTextEdit(client);
    txtSql->setObjectName(QStringLiteral("txtSql"));
    txtSql->setFont(fixed);
    txtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Ctrl+Y redoes, as in the editors users know, beside the platform's
    // own Ctrl+Shift+Z.
    auto *redo = new QAction(txtSql);
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redo->setShortcutContext(Qt::WidgetShortcut);
    txtSql->addAction(redo);
    QObject::connect(redo, &QAction::triggered, txtSql, &QPlainTextEdit::redo);
    // Fires for text set by the program as well as for typing, so code that loads a text has to
    // clear the mark afterwards, as present does.
    QObject::connect(txtSql, &QPlainTextEdit::textChanged, q, [this] { q->setDirty(true); });

    txtVariant = new QLineEdit(QStringLiteral("ALTER / CREATE"), client);
    txtVariant->setObjectName(QStringLiteral("txtVariant"));
    txtVariant->setReadOnly(true);
    txtVariant->setBackgroundRole(QPalette::Button);
    txtVariant->resize(forms::twipsToPixelsX(1815), txtVariant->sizeHint().height());
    txtVariant->hide();
    txtVariant->installEventFilter(
        new VariantStripClick(menus.value(QStringLiteral("mnuDVariant")), q));

    txtError = new QPlainTextEdit(client);
    txtError->setObjectName(QStringLiteral("txtError"));
    txtError->setReadOnly(true);
    QPalette buttonFace = txtError->palette();
    // A text widget paints its background with the Base colour; giving that the button colour
    // makes the field look like a part of the window that cannot be edited. The variant strip
    // shares the palette.
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    txtError->setPalette(buttonFace);
    txtVariant->setPalette(buttonFace);
    txtError->hide();

    split1 = new Split(client);
    split1->setObjectName(QStringLiteral("split1"));
    split1->hide();
    QObject::connect(split1, &Split::NewPosition, q, [this] { vb::resumeNext([&] { layout(); }); });

    pic1 = new QWidget(client);
    pic1->setObjectName(QStringLiteral("pic1"));
    pic1->setFocusPolicy(Qt::StrongFocus);
    pic1->hide();
    picClient = new QWidget(pic1);
    picClient->setObjectName(QStringLiteral("picClient"));
    VScroll1 = new QScrollBar(Qt::Vertical, pic1);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(0, 600);
    VScroll1->setSingleStep(8);
    VScroll1->setPageStep(150);
    VScroll1->hide();
    // Scrolls by moving the inner panel inside pic1, which clips it: one page step from the top
    // gives the value 150 and puts the panel at y = -150.
    QObject::connect(VScroll1, &QScrollBar::valueChanged, q,
                     [this](int value) { picClient->move(0, -value); });

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdOk = button("cmdOk", "OK");
    cmdCancel = button("cmdCancel", "Cancel");
    cmdNext = button("cmdNext", "Next >>");
    cmdBack = button("cmdBack", "<< Back");
    // Both start disabled and hidden; present decides for each call whether the text has steps to
    // go through.
    for (QPushButton *b : {cmdNext, cmdBack}) {
        b->setEnabled(false);
        b->hide();
    }
    QObject::connect(cmdOk, &QPushButton::clicked, q, [this] { q->execute(); });
    // While a command runs, Cancel stops it and the window stays.
    QObject::connect(cmdCancel, &QPushButton::clicked, q, [this] {
        if (running)
            cancelRun();
        else
            q->Unload();
    });
    // The window's cancel button.
    auto *escape = new QAction(q);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    q->addAction(escape);
    // Escape goes through the button rather than straight to Unload, so it too cancels a running
    // command first and closes the window only when nothing runs.
    QObject::connect(escape, &QAction::triggered, cmdCancel, &QPushButton::click);
    // Return in the parameter input is Execute, as in a dialog; in the
    // other modes it breaks the command's line.
    returnKey = new QAction(q);
    returnKey->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    returnKey->setShortcutContext(Qt::WindowShortcut);
    // Off at the start, since a shortcut for the whole window would take Return away from the SQL
    // text. The handler checks the mode again and also that OK could be pressed at all.
    returnKey->setEnabled(false);
    q->addAction(returnKey);
    QObject::connect(returnKey, &QAction::triggered, cmdOk, [this] {
        if (mode == 2 && cmdOk->isEnabled() && cmdOk->isVisible())
            cmdOk->click();
    });
}

// The menus come first because the controls use them, and the caption last because it reads the
// state that the steps before it set up.
frmSqlCommand::frmSqlCommand(QWidget *owner)
    : QWidget(owner, Qt::Window), d(std::make_unique<frmSqlCommandPrivate>(this)) {
    setObjectName(QStringLiteral("frmSqlCommand"));
    d->buildMenus();
    d->buildControls();
    d->buildWizard();
    resize(forms::twipsToPixelsX(8025), forms::twipsToPixelsY(7590));
    d->fractions[0] = 0.3f;
    d->fractions[1] = 0.5f;
    d->updateCaption();
}

frmSqlCommand::~frmSqlCommand() {
    // The command's caller hears its end; it must end, not go on alone.
    if (d->running) {
        if (d->cancelRunner)
            d->cancelRunner();
        // The children and the private part still exist while this body runs, so setBusy can reach
        // them. It is needed here because the busy cursor belongs to the application and would
        // otherwise outlast the window.
        d->closedWhileRunning = true;
        d->setBusy(false);
    }
}

// Returns the one shared window, built on first use as a child of the main window when there is
// one. Windows made by openBody are separate and are not found here.
frmSqlCommand *frmSqlCommand::instance() {
    QPointer<frmSqlCommand> &window = sharedWindow();
    if (!window) {
        QWidget *owner = gMainWindow() ? gMainWindow()->widget() : nullptr;
        window = new frmSqlCommand(owner);
    }
    return window;
}

// Blocks only in mode 0, which present chooses for a negative eType. In design mode it returns an
// empty string at once and the window stays open. In mode 0 an empty result also means that the
// window was closed without a text being accepted.
QString frmSqlCommand::Pop(const QString &strFile, const QString &strCaption,
                           const QString &strDefault, const QString & /*strHelpFile*/,
                           const QString & /*lngHelpContext*/, const QString &strError,
                           std::int32_t eType) {
    d->present(strFile, strCaption, strDefault, strError, eType);
    if (d->mode != 0)
        return QString();
    d->waitWhileVisible();
    return d->acceptedText;
}

// The counterpart of Pop that does not block: -1 selects mode 0, and hideEvent calls the function
// with the accepted text, empty when there is none.
void frmSqlCommand::Ask(const QString &strFile, const QString &strCaption,
                        const QString &strDefault, const QString &strError,
                        std::function<void(const QString &accepted)> closed) {
    d->present(strFile, strCaption, strDefault, strError, -1);
    d->askClosed = std::move(closed);
}

// Prepares the window for a new text and shows it. The order matters: the step state is read
// before it is reset, node and connection are set before what depends on them, and the dirty mark
// is cleared after the text is loaded. Steps wrapped in resumeNext may fail without stopping the
// rest.
void frmSqlCommandPrivate::present(const QString &strFile, const QString &strCaption,
                                   const QString &strDefault, const QString &strError,
                                   std::int32_t eType) {
    auto step = [](auto &&f) { vb::resumeNext(std::forward<decltype(f)>(f)); };
    // True when the caller hands back the very text accepted last time and that text came from
    // steps, so Back can return to them. It has to be worked out here, because acceptedText is
    // cleared further down.
    const bool acceptedBefore = stepCount > 0 && acceptedText == withCrLf(strDefault);
    const bool templateGiven = strDefault.contains(QChar(0x00BB));
    // What a previous call left on the panel belongs to another text.
    resetInputs();
    pic1->hide();
    // Three cases follow. For a template, Next is enabled while OK and Execute are off. For a text
    // accepted before, Back is enabled and Next is visible but disabled. For any other text, both
    // step buttons are hidden and OK is enabled.
    cmdNext->setEnabled(templateGiven);
    cmdNext->setVisible(templateGiven || acceptedBefore);
    cmdBack->setVisible(templateGiven || acceptedBefore);
    cmdBack->setEnabled(acceptedBefore);
    cmdOk->setEnabled(!templateGiven);
    actions.value(QStringLiteral("mnuDExecute"))->setEnabled(!templateGiven);
    if (templateGiven) {
        // A template: the first Next expands it.
        step([&] { StatusBar1->clearMessage(); });
    }
    objectType = eType;
    // The sign of eType picks the mode: negative is a plain command (0), anything else the design
    // of an object of that type (1).
    if (eType < 0) {
        menus.value(QStringLiteral("mnuDesign"))->setTitle(QStringLiteral("&Command"));
        mode = 0;
    } else {
        vb::resumeNext([&] { SetVariant(variantIndex); });
        q->setWindowIcon(DesignerIcon());
        mode = 1;
    }
    const bool package = eType == otPackage;
    const bool view = eType == otView;
    actions.value(QStringLiteral("mnuD_Open"))->setVisible(package || view);
    actions.value(QStringLiteral("mnuDOpenBody"))->setVisible(package);
    actions.value(QStringLiteral("mnuDOpenStructure"))->setVisible(view);
    step([&] {
        if (CTree *tree = gTree()) {
            // Both reads share one step: if the node cannot be read, the connection is not
            // replaced either.
            node = tree->ActiveCNode();
            connection = tree->ActiveConnection();
        }
    });
    // Looks at the connection taken just above, so it cannot move further up.
    showTransaction();
    callerTitle = strCaption;
    if (!strFile.isEmpty()) {
        fileName = strFile;
        actions.value(QStringLiteral("mnuDSave"))->setEnabled(false);
    }
    defaultText = withCrLf(strDefault);
    txtSql->setPlainText(defaultText);
    // The caller's text is no file's.
    textFromFile = false;
    fileForm = {};
    fileClause.clear();
    txtError->setPlainText(strError);
    txtError->setVisible(!strError.isEmpty());
    // Emptied for each call, so that closing the window without OK hands the caller an empty text
    // and not the previous one.
    acceptedText.clear();
    closedWhileRunning = false;
    closedWithOthers = false;
    if (mode == 1)
        step([&] { DetectObjectName(true); });
    // Loading the text above has set the mark through textChanged. Clearing it here makes later
    // edits the only changes, and it also rebuilds the caption.
    q->setDirty(false);
    terms.setSection(QString());
    terms.setDefaultText(defaultText);
    step([&] { terms.setConnection(companionAt(connection.Index())); });
    step([&] { layout(); });
    placeOnScreen();
    q->show();
    q->raise();
    q->activateWindow();
    if (mode != 0)
        return;
    // With the whole text selected, the first key typed replaces it. Design mode returns before
    // this and leaves the selection alone.
    txtSql->selectAll();
    txtSql->setFocus();
}

bool frmSqlCommand::Dirty() const {
    return d->dirty;
}

// Refreshes the caption even when the value stays the same; present relies on that after it has
// changed the title and mode.
void frmSqlCommand::setDirty(bool NewValue) {
    d->dirty = NewValue;
    d->updateCaption();
}

// Mode 2 keeps the title it has. Without a linked object the title is built from the file name:
// "Command " + "a.sql" + " *" for a changed text. With one, the caller's title serves as a pattern
// filled with the object type and the name, "S.T" for schema S and object T.
void frmSqlCommandPrivate::updateCaption() {
    if (mode == 2)
        return;
    const QString mark = dirty ? QStringLiteral(" *") : QString();
    if (!objectLinked) {
        q->setWindowTitle(QStringLiteral("Command ") + fileName + mark);
        return;
    }
    const QString name =
        schemaName.isEmpty() ? objectName : schemaName + QLatin1Char('.') + objectName;
    // Stays the unfilled pattern if the formatting below fails.
    QString title = callerTitle;
    vb::resumeNext([&] {
        title = Global::FormatText(callerTitle, {Global::ObjectTypeName(objectType), name});
    });
    q->setWindowTitle(forms::visibleText(title) + mark);
    cmdCancel->setText(dirty ? QStringLiteral("Cancel") : QStringLiteral("Close"));
}

std::int32_t frmSqlCommand::mode() const {
    return d->mode;
}

// With a runner, OK in mode 0 runs the text before accepting it; without one, OK accepts the text
// as it stands. The runner must report its end through runEnded, otherwise the window stays busy.
void frmSqlCommand::setRunner(CommandRunner runner, std::function<void()> cancel) {
    d->runner = std::move(runner);
    d->cancelRunner = std::move(cancel);
}

bool frmSqlCommand::running() const {
    return d->running;
}

QString frmSqlCommand::cancelledText() {
    return QStringLiteral("The statement was cancelled: the database undid what it had begun.");
}

// Builds the message for a failed run: the error's description, then the provider's records of
// SQLSTATE 01000, the general warning class, each after a blank line. A record already contained
// in the text is skipped, which also drops repeats among the records. A cancelled operation gets
// its own wording.
QString frmSqlCommand::failedText(const vb::VbError &error) {
    if (error.number() == ado::adErrOperationCancelled)
        return cancelledText(error);
    QString text = error.description();
    if (const auto *provider = dynamic_cast<const ado::ProviderError *>(&error))
        for (const ado::ErrorRecord &r : provider->records())
            if (r.sqlState == QLatin1String("01000") && !text.contains(r.description))
                text += QStringLiteral("\n\n") + r.description;
    return text;
}

QString frmSqlCommand::openTransactionText() {
    return QStringLiteral("A transaction your SQL began is still open: what ran in it, and every "
                          "record saved on this connection meanwhile, is kept only once you run "
                          "COMMIT (ROLLBACK drops it); File > Close and Quit ask which.");
}

// Brings the status bar in line with the connection's transaction. The label is created only when
// a transaction is first found open; after that it is emptied and hidden rather than deleted. It
// has to be called again whenever the connection or its state may have changed.
void frmSqlCommandPrivate::showTransaction() {
    const ado::ConnectionPtr con = q->Connection();
    const bool open = con && con->State() == ado::adStateOpen && con->userTransactionOpen();
    if (!transactionLabel) {
        if (!open)
            return;
        transactionLabel = new QLabel(StatusBar1);
        transactionLabel->setObjectName(QStringLiteral("lblTransaction"));
        // On the left: the buttons stand over the bar's right end.
        StatusBar1->addWidget(transactionLabel);
    }
    transactionLabel->setText(open ? QStringLiteral("Transaction open") : QString());
    transactionLabel->setToolTip(open ? frmSqlCommand::openTransactionText() : QString());
    transactionLabel->setVisible(open);
}

// Adds only the first record of SQLSTATE 01000 to the fixed sentence, on a line of its own;
// without such a record the sentence stands alone.
QString frmSqlCommand::cancelledText(const vb::VbError &error) {
    if (const auto *provider = dynamic_cast<const ado::ProviderError *>(&error))
        for (const ado::ErrorRecord &r : provider->records())
            if (r.sqlState == QLatin1String("01000"))
                return cancelledText() + QLatin1Char('\n') + r.description;
    return cancelledText();
}

void frmSqlCommandPrivate::runCommand(const QString &text) {
    // Kept because runEnded accepts this exact text, with its CR LF line ends, and does not read
    // the editor again.
    runText = text;
    // Must come before the runner is called: a runner that ends at once calls runEnded, which
    // ignores any end while nothing counts as running.
    setBusy(true);
    // The runner starts the work and returns; its end comes back through
    // runEnded, also when it ended at once.
    const frmSqlCommand::CommandRunner run = runner;
    // The runner may end the command or even destroy the window before it returns. The pointer is
    // therefore tested before running, which is a member of that window's private part. Only a
    // failure that nobody has reported yet is passed on.
    const QPointer<frmSqlCommand> window(q);
    if (!vb::resumeNext([&] { run(text); }) && window && running) {
        // Copied before the error is cleared, which would lose the description.
        const QString why = vb::Err().Description();
        vb::Err().Clear();
        q->runEnded(why);
    }
    vb::Err().Clear();
}

// Ends a run once: a second report, or one that arrives after closeEvent has already left the busy
// state, does nothing. An empty error means success and closes the window; any other text keeps it
// open for another try.
void frmSqlCommand::runEnded(const QString &error) {
    if (!d->running)
        return;
    d->setBusy(false);
    if (!isVisible())
        return;
    if (error.isEmpty()) {
        // The text ran: the window closes, and Pop's caller gets the text.
        d->acceptedText = d->runText;
        // The accepted text is set before this, since AskToClose then skips the question about
        // changes and hideEvent passes the text on.
        Unload();
        return;
    }
    // It did not run: the window shows why, with the text, for another try;
    // and what stays open of a transaction it began.
    QString shown = error;
    // Connection() can return null, so it is tested before the transaction is asked about.
    if (const ado::ConnectionPtr con = Connection(); con && con->userTransactionOpen())
        shown += QStringLiteral("\n\n") + openTransactionText();
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    d->txtError->setPlainText(shown);
    d->txtError->setVisible(true);
    vb::resumeNext([&] { d->layout(); });
    vb::Err().Clear();
    d->txtSql->selectAll();
    d->txtSql->setFocus();
}

// Switches everything that depends on a running command. Calls must come in pairs: the override
// cursor is a stack, so each true pushes one and each false pops one. That is why the callers
// leave the busy state only when running is set.
void frmSqlCommandPrivate::setBusy(bool busy) {
    running = busy;
    cancelAsked = false;
    cmdOk->setEnabled(!busy);
    actions.value(QStringLiteral("mnuDExecute"))->setEnabled(!busy);
    menuBar->setEnabled(!busy);
    txtSql->setReadOnly(busy);
    // Created on first use and then reused; as a child of the window it goes with it.
    if (!runTimer) {
        runTimer = new QTimer(q);
        runTimer->setInterval(100);
        QObject::connect(runTimer, &QTimer::timeout, q, [this] { showElapsed(); });
    }
    if (busy) {
        // The error of the previous try goes away as the next one starts, and the layout gives its
        // space back.
        txtError->clear();
        txtError->hide();
        vb::resumeNext([&] { layout(); });
        QApplication::setOverrideCursor(Qt::BusyCursor);
        runClock.start();
        runTimer->start();
        showElapsed();
    } else {
        runTimer->stop();
        StatusBar1->clearMessage();
        QApplication::restoreOverrideCursor();
        // The command may have begun or ended a transaction, so the label is looked at again.
        showTransaction();
    }
}

// Called at once when a run starts or is cancelled, and by the timer every 100 ms in between. 1234
// ms is shown as 1.2.
void frmSqlCommandPrivate::showElapsed() {
    const QString seconds = QString::number(double(runClock.elapsed()) / 1000.0, 'f', 1);
    StatusBar1->showMessage(cancelAsked
                                ? QStringLiteral("Cancelling... %1 s").arg(seconds)
                                : QStringLiteral("Executing... %1 s (Esc cancels)").arg(seconds));
}

// Only asks for the stop: the window stays busy until runEnded arrives, as the statement may take
// a while to end. Further presses meanwhile do nothing, so the cancel function is called at most
// once for each run.
void frmSqlCommandPrivate::cancelRun() {
    if (!running || cancelAsked)
        return;
    cancelAsked = true;
    showElapsed();
    if (cancelRunner)
        cancelRunner();
}

// What OK, F5 and Return lead to, by mode: 0 runs or accepts the text, 2 takes over the parameters
// and closes, and design mode hands over to executeDesign and does not close the window here.
void frmSqlCommand::execute() {
    switch (d->mode) {
    case 0: {
        const QString text = frmSqlCommandPrivate::withCrLf(d->txtSql->toPlainText());
        if (d->running)
            return;
        // With a runner the text runs first, and the window closes once it
        // has (runEnded).
        if (d->runner) {
            d->runCommand(text);
            return;
        }
        // Set before the window closes, for the same reason as in runEnded: the close must not ask
        // about changes the user has just confirmed.
        d->acceptedText = text;
        if (isVisible())
            Unload();
        break;
    }
    case 2:
        d->executeParameters();
        Unload();
        break;
    default:
        d->executeDesign();
        break;
    }
}

// Goes through closeEvent, so the user may be asked; false means that the window stayed open.
bool frmSqlCommand::Unload() {
    return close();
}

// Returns true when the window may close, and changes neither the text nor the run itself.
// Parameter input is never asked about.
bool frmSqlCommand::AskToClose() {
    if (d->mode == 2)
        return true;
    // In mode 0 an accepted text is not lost by closing, so it does not count as changed even with
    // the dirty mark set. A dirty text without acceptance does.
    const bool changed = !(d->mode == 0 && !d->acceptedText.isEmpty()) && d->dirty;
    if (!changed && !d->running)
        return true;
    // Asked before anything stops: No keeps the statement running and the
    // text as it is.
    const QString question =
        !d->running ? QStringLiteral("Do you want to discard the changes?")
        : changed ? QStringLiteral("The statement is still running.\n\nDo you want to stop it and "
                                   "discard the changes?")
                  : QStringLiteral("The statement is still running.\n\nDo you want to stop it?");
    // The message box runs its own event loop, so other code can look at Asking() meanwhile. The
    // old value is put back rather than false, in case this question was asked inside another one.
    const bool wasAsking = std::exchange(d->asking, true);
    const QPointer<frmSqlCommand> self(this);
    const bool yes =
        forms::MsgBox(question, forms::vbQuestion | forms::vbYesNo, windowTitle()) == forms::vbYes;
    // The window may have been deleted while the box was open; its private part is touched only if
    // it still exists.
    if (self)
        d->asking = wasAsking;
    return yes;
}

bool frmSqlCommand::Asking() const {
    return d->asking;
}

// Closes without a question, for a caller that has already had the answer. The flag has to be
// reset after close(), because the window is used again and the next close must ask.
// closedWithOthers stays set until present clears it.
void frmSqlCommand::CloseAnswered() {
    if (!isVisible())
        return;
    d->closeAnswered = true;
    d->closedWithOthers = true;
    close();
    d->closeAnswered = false;
}

bool frmSqlCommand::ClosedWithOthers() const {
    return d->closedWithOthers;
}

bool frmSqlCommand::ClosedWhileRunning() const {
    return d->closedWhileRunning;
}

// Null when the connection cannot be reached, so callers must test the result. The error is
// cleared, so that merely looking leaves none behind for a later reader of Err.
ado::ConnectionPtr frmSqlCommand::Connection() const {
    ado::ConnectionPtr con;
    vb::resumeNext([&] { con = d->connection.AdoConnection(); });
    vb::Err().Clear();
    return con;
}

void frmSqlCommand::closeEvent(QCloseEvent *event) {
    if (!d->closeAnswered && !AskToClose()) {
        event->ignore();
        return;
    }
    // A statement that runs stops with the window, once the user has chosen
    // to close it: its caller hears how it ended, and the window, gone,
    // waits for nothing.
    if (d->running) {
        // The run is tested only after the question, because the statement may have ended while
        // the user was answering it.
        d->closedWhileRunning = true;
        // In this order, since cancelRun does nothing once the busy state is gone. After
        // setBusy(false) a late runEnded is ignored.
        d->cancelRun();
        d->setBusy(false);
    }
    event->accept();
}

void frmSqlCommand::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised; it ends
    // nothing, so the caller goes on waiting.
    if (event->spontaneous())
        return;
    d->lastPlace = pos();
    // The function is taken out before it is called. It therefore runs once for each Ask, and it
    // may call Ask again without its new function being wiped.
    if (const std::function<void(const QString &)> closed = std::exchange(d->askClosed, nullptr))
        closed(d->acceptedText);
}

// Finds a screen, shrinks the window to fit and moves it fully into the free area. The last place
// decides first, then the owner's screen, then the primary one, so a place on a monitor that has
// since been removed falls through to the next choice.
void frmSqlCommandPrivate::placeOnScreen() {
    QWidget *owner = q->parentWidget() ? q->parentWidget()->window() : nullptr;
    QScreen *screen = nullptr;
    if (lastPlace)
        screen = QGuiApplication::screenAt(*lastPlace + QPoint(1, 1));
    if (!screen && owner)
        screen = owner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame the window manager adds, as far as it is known yet.
    const QSize frame = q->isVisible() || q->testAttribute(Qt::WA_WState_Created)
                            ? q->frameGeometry().size() - q->size()
                            : QSize(0, 0);
    // Leaves room for the frame: with 800 free pixels and a frame 30 high, a window 900 high
    // becomes 770.
    const QSize size = q->size().boundedTo(room.size() - frame);
    if (size != q->size())
        q->resize(size);
    QPoint at;
    if (lastPlace)
        at = *lastPlace;
    else if (owner && owner->isVisible())
        at = owner->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
    else
        at = room.center() - QPoint(size.width() / 2, size.height() / 2);
    const QSize whole = size + frame;
    // right() is the last pixel inside, hence the + 1: with left 0, right 1919 and a whole width
    // of 600, x may go from 0 to 1320. The max keeps the upper bound from falling below the lower
    // one, which std::clamp does not allow.
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - whole.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - whole.height())));
    q->move(at);
}

void frmSqlCommand::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    vb::resumeNext([&] { d->layout(); });
}

void frmSqlCommand::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The event comes both on gaining and on losing activation; only gaining it selects the node.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        d->activated();
}

void frmSqlCommandPrivate::activated() {
    // The tree shows the node the window works on, in every mode.
    if (node.isNothing())
        return;
    CTree *tree = gTree();
    if (!tree)
        return;
    // A reload of the tree replaces its nodes: find ours again by its key.
    vb::resumeNext([&] {
        // If no node has the key any more, the old node is kept and the tree's selection stays as
        // it is.
        forms::NodePtr current = tree->Nodes().find(node.Node->Key());
        if (!current)
            return;
        node.Node = current;
        tree->SelectNode(vb::Variant(current->Key()));
    });
}

void frmSqlCommandPrivate::openStructure() {
    // The designer shows what the tree has selected: the window's object.
    activated();
    DesignTable(false);
    QApplication::restoreOverrideCursor();
}

// Opens the body in a window of its own, so this one keeps its text. It has the same parent but
// deletes itself on closing, as nothing here holds on to it. The node is selected first because
// the new window takes the tree's active node in present.
void frmSqlCommandPrivate::openBody() {
    activated();
    auto *body = new frmSqlCommand(q->parentWidget());
    body->setAttribute(Qt::WA_DeleteOnClose);
    body->PopDesign(otPackageBody, QString());
}

// Handles events in a nested loop until the window hides, so the rest of the program stays usable
// while Pop has not returned. Slots and other windows can therefore run in the middle of the
// caller's code.
void frmSqlCommandPrivate::waitWhileVisible() {
    while (q->isVisible()) {
        Global::WaitForInput();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

QPlainTextEdit *frmSqlCommand::txtSql() const {
    return d->txtSql;
}
QLineEdit *frmSqlCommand::txtVariant() const {
    return d->txtVariant;
}
QPlainTextEdit *frmSqlCommand::txtError() const {
    return d->txtError;
}
Split *frmSqlCommand::split1() const {
    return d->split1;
}
QWidget *frmSqlCommand::pic1() const {
    return d->pic1;
}
QWidget *frmSqlCommand::picClient() const {
    return d->picClient;
}
QScrollBar *frmSqlCommand::VScroll1() const {
    return d->VScroll1;
}
QPushButton *frmSqlCommand::cmdOk() const {
    return d->cmdOk;
}
QPushButton *frmSqlCommand::cmdCancel() const {
    return d->cmdCancel;
}
QPushButton *frmSqlCommand::cmdNext() const {
    return d->cmdNext;
}
QPushButton *frmSqlCommand::cmdBack() const {
    return d->cmdBack;
}
QStatusBar *frmSqlCommand::StatusBar1() const {
    return d->StatusBar1;
}
// Finds an item by its object name, such as mnuDSave or mnuDVX(2); an unknown name gives null.
QAction *frmSqlCommand::menuItem(const QString &name) const {
    return d->actions.value(name);
}
QMenu *frmSqlCommand::menu(const QString &name) const {
    return d->menus.value(name);
}

QList<QCheckBox *> frmSqlCommand::chk1() const {
    return QList<QCheckBox *>(d->chk1.begin(), d->chk1.end());
}

// Collects the input widgets in their stored order; the list holds plain pointers and owns
// nothing.
QList<QWidget *> frmSqlCommand::txt1() const {
    QList<QWidget *> widgets;
    for (const auto &t : d->txt1)
        widgets << t->widget;
    return widgets;
}

} // namespace tessary
