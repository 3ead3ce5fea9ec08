#include "tessary/model/tablewindow/frmtab.h"

#include "interfaces/rokint20/idatatableevents.h"
#include "platform/com/dispatch.h"
#include "platform/forms/app.h"
#include "platform/forms/extender.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/forms/visibletext.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/usertransaction.h"
#include "tessary/model/general/closingplan.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/exportstate.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/relations/relations.h"
#include "tessary/model/relations/relationsreading.h"
#include "tessary/model/tablewindow/windowcaptions.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace tessary {

namespace {
const QString DvwProgId = QStringLiteral("CorvaneVm2.dvw");
const QString DvwName = QStringLiteral("dvw1");
// The window's size and place when it is first shown, in twips.
constexpr double DesignLeft = 135, DesignTop = 135, DesignWidth = 6360, DesignHeight = 4365;
// The data table's stored form-view layout: its own scrollable area, flow
// placement and a control made for every column.
constexpr std::int32_t FormLayoutAll = 7;
constexpr std::int32_t ResizeBoth = 3;

void setExportEnabled(bool enabled) {
    if (MainWindowHost *host = gMainWindow())
        if (QAction *item = host->menuItem(QStringLiteral("mnuTExport")))
            item->setEnabled(enabled);
}

// Hands `then` on once: with what the event says the next time it is raised
// (once the end's own handlers have run, as `judge` makes of it), or as
// false when the table goes first. The function returned ends the wait at
// once (false) when it has not ended yet.
std::function<void()> thenOnceRaised(com::Event<bool &> &event, ClosingPlan::Then then,
                                     std::function<bool(bool)> judge) {
    struct Waiting {
        ClosingPlan::Then then;
        ~Waiting() {
            if (then)
                QTimer::singleShot(0, qApp, [then = std::move(then)] { then(false); });
        }
    };
    const auto waiting = std::make_shared<Waiting>();
    waiting->then = std::move(then);
    const auto connection = std::make_shared<int>(0);
    com::Event<bool &> *raised = &event;
    *connection = raised->connect([raised, connection, waiting, judge](bool &ok) {
        raised->disconnect(*connection);
        ClosingPlan::Then next = std::exchange(waiting->then, {});
        if (!next)
            return;
        QTimer::singleShot(0, qApp, [saved = ok, next = std::move(next), judge] {
            next(judge ? judge(saved) : saved);
        });
    });
    return [raised, connection, waiting] {
        if (!waiting->then)
            return;
        raised->disconnect(*connection);
        ClosingPlan::Then next = std::exchange(waiting->then, {});
        next(false);
    };
}
} // namespace

frmTab::frmTab() {
    setObjectName(QStringLiteral("frmTab"));
    m_form = std::make_shared<forms::Form>(this);
    // Closed by the user, the window first settles an edited record: the
    // form asks before its controls end, and Cancel keeps them.
    m_form->QueryUnload.connect([this](int &cancel, int &) {
        if (m_unloadingByCode)
            return;
        // Closed by itself: a record the engine still writes closes it once
        // written, and a save that fails or that the user stops keeps it.
        struct Turn {
            bool returned = false;
            std::optional<bool> atOnce;
        };
        const auto turn = std::make_shared<Turn>();
        QueryUnloadThen([self = QPointer<frmTab>(this), turn](bool ok) {
            if (!turn->returned) {
                turn->atOnce = ok;
                return;
            }
            if (ok && self && !self->m_unloaded && !self->isDirty())
                self->frame()->close();
        });
        turn->returned = true;
        if (!turn->atOnce.value_or(false))
            cancel = 1;
    });
    resize(sizeHint());
    if (MainWindowHost *host = gMainWindow(); host && host->mdiArea()) {
        QMdiArea *area = host->mdiArea();
        m_sub = area->addSubWindow(this);
        m_sub->setAttribute(Qt::WA_DeleteOnClose);
        m_sub->resize(m_sub->sizeHint());
        m_sub->move(designedPlace());
        m_sub->hide();
        connect(area, &QMdiArea::subWindowActivated, this, [this, area](QMdiSubWindow *w) {
            // The program losing the focus to another program or to one of
            // its dialogs changes no table window: getting the focus back
            // must not select the window's node again over a node the user
            // has just clicked in the tree.
            if (!w && area->currentSubWindow() == m_sub && !area->window()->isActiveWindow())
                return;
            if (w && w == m_sub)
                activated();
            else
                deactivated();
        });
    } else {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    TableWindows::add(this);
}

frmTab::~frmTab() {
    TableWindows::remove(this);
}

QSize frmTab::sizeHint() const {
    return {forms::twipsToPixelsX(DesignWidth), forms::twipsToPixelsY(DesignHeight)};
}

QWidget *frmTab::frame() const {
    return m_sub ? static_cast<QWidget *>(m_sub.data()) : const_cast<frmTab *>(this);
}

QString frmTab::HelpFile() const {
    QString file;
    vb::resumeNext([&] { file = forms::App().HelpFile(); });
    return file;
}

com::ObjectPtr frmTab::dvw1() {
    if (m_dvw)
        return m_dvw;
    m_form->setHelpFile(HelpFile());
    const forms::ExtenderPtr site = m_form->Controls().Add(DvwProgId, DvwName);
    m_dvw = site->object();
    site->Move(0, 0, m_form->ScaleWidth(), m_form->ScaleHeight());
    site->setVisible(true);
    com::callByName(m_dvw, u"DisplayAll", com::InvokePropertyPut, {vb::Variant(true)});
    com::callByName(m_dvw, u"AutoResize", com::InvokePropertyPut,
                    {vb::Variant(std::int32_t(ResizeBoth))});
    com::callByName(m_dvw, u"FormLayout", com::InvokePropertyPut, {vb::Variant(FormLayoutAll)});
    m_events = com::callByName(m_dvw, u"HostEvents", com::InvokePropertyGet).object();
    if (auto events = com::query<RokInterface::IDataTableEvents>(m_events)) {
        events->AfterRequeryEvent().connect([self = QPointer<frmTab>(this)](bool &ok) {
            if (self)
                self->afterRequery(ok);
        });
        events->BeforeDeleteRecordEvent().connect([self = QPointer<frmTab>(this)](bool &cancel) {
            if (self && !cancel)
                cancel = !Relations::ConfirmDelete(*self);
        });
        // The relations are read by each refresh as part of its work (off the
        // window's thread when it runs in the background); afterRequery
        // shows them.
        events->setShowReading([self = QPointer<frmTab>(this)]() -> std::function<void()> {
            if (!self || self->m_unloaded)
                return {};
            const std::shared_ptr<Relations::RelationsReading> reading = Relations::Prepare(*self);
            self->m_relationsRead = reading;
            if (!reading)
                return {};
            return [reading] { reading->read(); };
        });
    }
    return m_dvw;
}

void frmTab::setCaption(const QString &caption) {
    // A name's hidden characters show (a name never reads backwards or
    // passes for another one).
    const QString shown = forms::visibleText(caption);
    setWindowTitle(shown);
    if (m_sub)
        m_sub->setWindowTitle(shown);
}

void frmTab::setIcon(const QIcon &icon) {
    setWindowIcon(icon);
    if (m_sub)
        m_sub->setWindowIcon(icon);
}

QPoint frmTab::designedPlace() {
    return {forms::twipsToPixelsX(DesignLeft), forms::twipsToPixelsY(DesignTop)};
}

void frmTab::placeFirstTime() {
    if (m_placed || !m_sub || !m_sub->mdiArea())
        return;
    m_placed = true;
    // At the designed place, or a title bar's height lower and to the right
    // of another window already standing there, as the system places new
    // child windows: a new window never hides an open one entirely.
    const QMdiArea *area = m_sub->mdiArea();
    const QPoint designed = designedPlace();
    QStyleOptionTitleBar option;
    option.initFrom(m_sub);
    const int step =
        std::max(8, m_sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, m_sub));
    const auto taken = [&](QPoint at) {
        const QList<QMdiSubWindow *> windows = area->subWindowList();
        return std::any_of(windows.begin(), windows.end(), [&](const QMdiSubWindow *w) {
            return w != m_sub && w->isVisible() && !w->isMinimized() && w->pos() == at;
        });
    };
    QPoint at = designed;
    while (taken(at))
        at += QPoint(step, step);
    // Past the area's bottom or right edge, the cascade starts again.
    if (at.y() + step > area->viewport()->height() || at.x() + step > area->viewport()->width())
        at = designed;
    m_sub->move(at);
}

void frmTab::showInFront() {
    placeFirstTime();
    QWidget *f = frame();
    f->show();
    f->raise();
    if (m_sub && m_sub->mdiArea())
        m_sub->mdiArea()->setActiveSubWindow(m_sub);
    else
        activateWindow();
    // The keyboard goes to the table's grid, so that the keys move through
    // the rows at once; the window itself would hand them to nothing.
    auto *grid = findChild<QWidget *>(QStringLiteral("fgd1"));
    if (grid && grid->isVisible() && grid->isEnabled())
        grid->setFocus(Qt::OtherFocusReason);
    else
        setFocus();
}

bool frmTab::AskToClose(ClosingPlan &plan) {
    return AskAboutEditedRecord(plan) && Global::ExportAskToClose(this, nullptr, plan);
}

void frmTab::Unload() {
    if (m_unloaded)
        return;
    m_unloadingByCode = true;
    frame()->close();
    if (!m_unloaded) // a frame that refused to close still lets the model go
        unloading();
}

void frmTab::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_dvw)
        vb::resumeNext([&] {
            com::callByName(m_dvw, u"Refresh", com::InvokeMethod, {vb::Variant(std::int32_t(0))});
        });
}

ado::RecordsetPtr frmTab::Recordset() const {
    if (!m_dvw)
        return nullptr;
    ado::RecordsetPtr rs;
    vb::resumeNext([&] {
        rs =
            com::callByName(m_dvw, u"Recordset", com::InvokePropertyGet).objectAs<ado::Recordset>();
    });
    return rs;
}

bool frmTab::ReadsRecords() const {
    if (!m_dvw || m_unloaded)
        return false;
    bool running = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        running = vb::CBool(com::callByName(m_dvw, u"Refreshing", com::InvokePropertyGet));
    });
    vb::Err().set(before);
    return running;
}

void frmTab::SettleEditedRecordThen(ClosingPlan::Then done) {
    ClosingPlan plan;
    if (!AskAboutEditedRecord(plan)) {
        done(false);
        return;
    }
    plan.carryOut(std::move(done));
}

bool frmTab::AskAboutEditedRecord(ClosingPlan &plan) {
    if (!m_dvw || m_unloaded)
        return true;
    // A record marked for deleting waits for the second click: closing
    // would drop the mark without a word.
    if (deletePending())
        return askAboutMarkedRecord(plan);
    const vb::ErrInfo before = vb::Err().info();
    // Text still in the cell editor or in a box of the form view is a change
    // too: the table takes it into the record first. Text it cannot read
    // is kept for the answer.
    vb::ErrInfo unreadable;
    if (!vb::resumeNext([&] { com::callByName(m_dvw, u"Dirty", com::InvokePropertyPut, {true}); }))
        unreadable = vb::Err().info();
    vb::Err().set(before);
    if (!isDirty() && unreadable.number == 0)
        return true;
    if (!Recordset())
        return true;
    const int answer = forms::MsgBox(QStringLiteral("Save the changes of the current record?"),
                                     forms::vbYesNoCancel | forms::vbQuestion, windowTitle());
    if (answer == forms::vbCancel)
        return false;
    const QPointer<frmTab> self(this);
    if (answer == forms::vbNo) {
        plan.add([self] {
            if (self)
                self->dropEditedRecord();
            return true;
        });
        return true;
    }
    plan.addLater([self, unreadable](ClosingPlan::Then then) {
        if (!self) {
            then(true);
            return;
        }
        self->saveEditedRecordThen(unreadable, std::move(then));
    });
    return true;
}

bool frmTab::HasEditedRecord() {
    if (!m_dvw || m_unloaded)
        return false;
    // A record marked for deleting is asked about as an edited one.
    if (deletePending())
        return true;
    // Text still in the cell editor counts, as for the question; text that
    // cannot be read is an edit too.
    const vb::ErrInfo before = vb::Err().info();
    const bool read =
        vb::resumeNext([&] { com::callByName(m_dvw, u"Dirty", com::InvokePropertyPut, {true}); });
    vb::Err().set(before);
    return !read || isDirty();
}

bool frmTab::deletePending() const {
    bool pending = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        pending = vb::CBool(com::callByName(m_dvw, u"DeletePending", com::InvokePropertyGet));
    });
    vb::Err().set(before);
    return pending;
}

bool frmTab::askAboutMarkedRecord(ClosingPlan &plan) {
    const int answer = forms::MsgBox(QStringLiteral("Delete the record marked for deletion?"),
                                     forms::vbYesNoCancel | forms::vbQuestion, windowTitle());
    if (answer == forms::vbCancel)
        return false;
    const QPointer<frmTab> self(this);
    if (answer == forms::vbNo) {
        // The record stays as it is stored, its mark taken off.
        plan.add([self] {
            if (self && !self->m_unloaded) {
                const vb::ErrInfo before = vb::Err().info();
                vb::resumeNext([&] {
                    com::callByName(self->m_dvw, u"DeleteMarked", com::InvokeMethod, {false});
                });
                vb::Err().set(before);
            }
            return true;
        });
        return true;
    }
    plan.addLater([self](ClosingPlan::Then then) {
        if (!self || self->m_unloaded) {
            then(true);
            return;
        }
        self->deleteMarkedRecordThen(std::move(then));
    });
    return true;
}

void frmTab::deleteMarkedRecordThen(ClosingPlan::Then then) {
    auto events = com::query<RokInterface::IDataTableEvents>(m_events);
    if (!events) {
        then(false);
        return;
    }
    // The delete runs as the second click of Delete runs it: a refusal is
    // said there, and what closes goes on once the engine has deleted the
    // record (a delete that failed or was stopped keeps the window).
    const std::function<void()> endNow =
        thenOnceRaised(events->AfterDeleteRecordEvent(), std::move(then), {});
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { com::callByName(m_dvw, u"DeleteMarked", com::InvokeMethod, {true}); });
    vb::Err().set(before);
    // A host that kept the record (its BeforeDeleteRecord said so) ended the
    // mark without a delete: nothing more comes, and the window stays.
    if (!deletePending())
        endNow();
}

bool frmTab::isDirty() const {
    bool dirty = false;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext(
        [&] { dirty = vb::CBool(com::callByName(m_dvw, u"Dirty", com::InvokePropertyGet)); });
    vb::Err().set(before);
    return dirty;
}

void frmTab::dropEditedRecord() {
    const vb::ErrInfo before = vb::Err().info();
    if (const ado::RecordsetPtr rs = Recordset())
        vb::resumeNext([&] { rs->CancelUpdate(); });
    vb::resumeNext([&] { com::callByName(m_dvw, u"Dirty", com::InvokePropertyPut, {false}); });
    vb::Err().set(before);
}

void frmTab::saveEditedRecordThen(const vb::ErrInfo &unreadable, ClosingPlan::Then then) {
    if (m_unloaded || !m_dvw) {
        then(true);
        return;
    }
    const vb::ErrInfo before = vb::Err().info();
    if (unreadable.number != 0) {
        // The typed text stays in the window, for the user to mend.
        vb::Err().set(unreadable);
        Global::ShowErrorBox(windowTitle() + QStringLiteral(" - Save record"));
        vb::Err().set(before);
        then(false);
        return;
    }
    const auto saving = [this] {
        bool running = false;
        vb::resumeNext([&] {
            running = vb::CBool(com::callByName(m_dvw, u"Saving", com::InvokePropertyGet));
        });
        return running;
    };
    // Saved as leaving the record in the grid saves it: a refusal is said
    // as there, and a record another user changed meanwhile asks whether to
    // write over theirs, show theirs or keep the edit. A save already under
    // way (the user left the record just before) is the one waited for.
    if (!saving() &&
        !vb::resumeNext([&] { com::callByName(m_dvw, u"SaveRecord", com::InvokeMethod); }))
        Global::ShowErrorBox(windowTitle() + QStringLiteral(" - Save record"));
    const bool waits = saving();
    vb::Err().set(before);
    if (!waits) {
        then(!isDirty());
        return;
    }
    // The engine writes the record now, the window saying so and Escape in
    // it stopping the wait: what closes goes on once the save has ended,
    // and stops when it failed or was stopped (the window keeps the edit).
    auto events = com::query<RokInterface::IDataTableEvents>(m_events);
    if (!events) {
        then(false);
        return;
    }
    // The end is handed on once: by the save's end, or as "not saved" when
    // the table goes before its save ended.
    thenOnceRaised(events->AfterUpdateEvent(), std::move(then),
                   [self = QPointer<frmTab>(this)](bool saved) {
                       return saved && (!self || self->m_unloaded || !self->isDirty());
                   });
}

void frmTab::closeEvent(QCloseEvent *event) {
    // The form has settled an edited record before the close came here.
    unloading();
    event->accept();
}

void frmTab::activated() {
    if (m_active || m_unloaded)
        return;
    m_active = true;
    vb::resumeNext([&] {
        const forms::NodePtr node = Global::FindFormNode(this);
        if (!node) {
            setExportEnabled(true);
            return;
        }
        vb::resumeNext([&] {
            if (forms::NodePtr parent = node->Parent())
                parent->setExpanded(true);
        });
        if (CTree *tree = gTree())
            vb::resumeNext([&] { tree->SelectNode(vb::Variant(node)); });
        vb::resumeNext([&] { node->setImage(Global::OpenImage(vb::CInt(node->Image()))); });
        vb::resumeNext([&] { CNode(node).setBold(true); });
    });
}

void frmTab::deactivated() {
    if (!m_active)
        return;
    m_active = false;
    vb::resumeNext([&] {
        const forms::NodePtr node = Global::FindFormNode(this);
        if (!node) {
            setExportEnabled(false);
            return;
        }
        vb::resumeNext([&] { CNode(node).setBold(false); });
    });
}

void frmTab::unloading() {
    if (m_unloaded)
        return;
    m_active = true; // the deactivation below runs whatever the MDI area thought
    deactivated();
    m_unloaded = true;
    TableWindows::remove(this);
    vb::resumeNext([&] {
        const forms::NodePtr node = Global::FindFormNode(this);
        if (!node)
            return;
        const QString text = node->Text();
        vb::resumeNext([&] { node->setImage(Global::ClosedImage(vb::CInt(node->Image()))); });
        vb::resumeNext([&] { Global::SetNodeTag(node, tsIsOpen, false); });
        if (Global::IsNodeCopy(node))
            vb::resumeNext([&] { gTree()->Nodes().Remove(node->Key()); });
        // The record copy of this table goes with it; it names the window
        // as its title reads, which may add the table's place to the name.
        const QStringList exportCaptions{QStringLiteral("Export from ") + text,
                                         QStringLiteral("Export from ") + windowTitle()};
        for (const forms::FormPtr &f : forms::Form::loaded())
            if (f.get() != m_form.get() && f->window() &&
                f->window()->objectName() == QLatin1String("frmExport") &&
                exportCaptions.contains(f->Caption()))
                vb::resumeNext([&] { f->Unload(); });
    });
    vb::resumeNext([&] { m_form->Unload(); });
    // A window that told its table apart from this one's may read plainly
    // again.
    WindowCaptions::Update();
}

void frmTab::afterRequery(bool &) {
    // A refresh that read nothing beforehand kept the records it showed (it
    // was stopped, or refused as the connection was busy) or only filtered
    // them anew: the relations stay as they are, as reading them here could
    // wait for the engine. A recordset given to the table outside a refresh
    // has them read here.
    if (const auto read = std::exchange(m_relationsRead, nullptr)) {
        Relations::Show(*this, *read);
    } else {
        bool refreshing = false;
        const vb::ErrInfo before = vb::Err().info();
        vb::resumeNext([&] {
            refreshing = vb::CBool(com::callByName(m_dvw, u"Refreshing", com::InvokePropertyGet));
        });
        vb::Err().set(before);
        if (!refreshing)
            Relations::AfterRequery(*this);
    }
    // A record saved or deleted on a connection where the user's SQL left a
    // transaction open joins that transaction: said before the first one.
    const ado::RecordsetPtr rs = Recordset();
    const ado::RecordsetPtr watched = m_watchedSaves.lock();
    if (!rs || rs == watched)
        return;
    if (watched)
        watched->WillChangeRecord.disconnect(m_savesHandler);
    m_watchedSaves = rs;
    m_savesHandler = rs->WillChangeRecord.connect(
        [self = QPointer<frmTab>(this)](ado::EventReasonEnum &reason, std::int32_t &,
                                        ado::EventStatusEnum &status, ado::RecordsetPtr &rec) {
            if (!self || !rec || status == ado::adStatusCancel ||
                (reason != ado::adRsnUpdate && reason != ado::adRsnDelete))
                return;
            if (!ConfirmJoiningUserTransaction(rec->activeConnection(),
                                               self->frame()->windowTitle()))
                status = ado::adStatusCancel;
        });
}

void frmTab::MakeChildrenMenu() const {
    Relations::MakeChildrenMenu(mChildren);
}

frmTab *FindTabForm(const forms::NodePtr &node) {
    return dynamic_cast<frmTab *>(Global::FindTableForm(node));
}

forms::FormPtr ForeignTableForm(int connectionIndex, const QString &name) {
    forms::FormPtr form;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        CTree *tree = gTree();
        if (!tree)
            return;
        const std::optional<CTable> table = tree->Connection(connectionIndex).Table(name);
        if (!table)
            return;
        tree->OpenTbl(*table, true);
        if (frmTab *window = FindTabForm(table->Node))
            form = window->form();
    });
    vb::Err().set(before);
    return form;
}

} // namespace tessary
