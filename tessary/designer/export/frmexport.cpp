// The record copy's window: its controls, its states with their texts and
// button captions, the buttons, and taking the destination from the tree.
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/frmexport_p.h"

#include "platform/ado/textsession.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/closingplan.h"
#include "tessary/model/general/exportstate.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/general/mdiplacement.h"
#include "tessary/model/general/screen.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/model/tree/tablewindows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tessary {

namespace {

constexpr int twipsPerPixel = 15;
constexpr int FormWidth = 6105;
constexpr int FormHeight = 4900;
constexpr std::int32_t LabelWidth = 2000;

const QChar Nbsp(0x00A0);

QPointer<frmExport> &theWindow() {
    static QPointer<frmExport> window;
    return window;
}

QString stopped(const QString &text) {
    return QString(text)
        .replace(QStringLiteral("{DEL}"), frmExport::stopMark())
        .replace(QStringLiteral("{NBSP}"), Nbsp);
}

} // namespace

QString frmExport::stopMark() {
    // Drawn as a stop mark, as the buttons' font of the first platform drew
    // its character 127.
    return QString(QChar(0x25A0));
}

frmExport::frmExport() : d(std::make_unique<frmExportPrivate>(this)) {
    setObjectName(QStringLiteral("frmExport"));
    d->form = std::make_shared<forms::Form>(this);
    d->setupUi();
    d->form->QueryUnload.connect([this](int &cancel, int &mode) { d->QueryUnload(cancel, mode); });
    d->form->Unloading.connect([this](int &) { d->Unloading(); });
    Global::setExportNewNode([this] { NewNode(); });
    Global::setExportAskToClose(
        [this](const void *source, const void *destination, ClosingPlan &plan) {
            return d->askToClose(source, destination, plan);
        });
}

frmExport::~frmExport() {
    // A copy still open when the window goes takes nothing with it.
    d->takeBackWithoutWindow();
    d->endBegun(false);
    if (theWindow().isNull() || theWindow() == this) {
        Global::setExportNewNode({});
        Global::setExportAskToClose({});
        Global::setExportState(None);
    }
}

frmExport *frmExport::instance(bool create) {
    QPointer<frmExport> &window = theWindow();
    // An unloaded window waiting to be deleted is gone for the program.
    if (window && !window->d->form->isLoaded())
        window = nullptr;
    if (!window && create)
        window = new frmExport;
    return window.data();
}

forms::FormPtr frmExport::form() const {
    return d->form;
}

int frmExport::state() const {
    return d->m_state;
}

bool frmExport::ending() const {
    return d->m_ending != frmExportPrivate::Ending::None;
}

bool frmExport::stepUnderWay() const {
    return d->m_partRunning;
}

void frmExportPrivate::setupUi() {
    q->resize(FormWidth / twipsPerPixel, FormHeight / twipsPerPixel);
    auto *layout = new QVBoxLayout(q);
    layout->setContentsMargins(8, 6, 8, 0);
    layout->setSpacing(3);

    txtInfo = new QPlainTextEdit(q);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setFrameShape(QFrame::NoFrame);
    txtInfo->setFocusPolicy(Qt::NoFocus);
    txtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette face = txtInfo->palette();
    face.setColor(QPalette::Base, q->palette().color(QPalette::Button));
    txtInfo->setPalette(face);
    txtInfo->setFixedHeight(q->fontMetrics().lineSpacing() * 5 + 8);
    layout->addWidget(txtInfo);

    // The captions in full, also where the font is wider than the one the
    // window was laid out for.
    std::int32_t labelWidth = LabelWidth;
    for (const char *caption : {"Destination connection", "Destination catalog",
                                "Destination schema", "Destination table"})
        labelWidth = std::max(
            labelWidth,
            std::int32_t((q->fontMetrics().horizontalAdvance(QLatin1String(caption)) + 16) *
                         twipsPerPixel));
    auto textBox = [&](HostedTextBox &box, const char *name, const char *caption) {
        if (!box.make(q, QLatin1String(name)))
            return;
        vb::resumeNext([&] { box.put(u"Caption", QLatin1String(caption)); });
        vb::resumeNext([&] { box.put(u"LabelWidth", labelWidth); });
        vb::resumeNext([&] { box.put(u"NullAllowed", true); });
        box.widget->setFixedHeight(22);
        box.widget->show();
        layout->addWidget(box.widget);
    };
    textBox(txtCon, "txtCon", "Destination connection");
    textBox(txtCat, "txtCat", "Destination catalog");
    textBox(txtSchema, "txtSchema", "Destination schema");
    textBox(txtTbl, "txtTbl", "&Destination table");
    for (HostedTextBox *box : {&txtCon, &txtCat, &txtSchema})
        if (box->object)
            vb::resumeNext([&] { box->put(u"Locked", true); });
    if (txtSchema.widget)
        txtSchema.widget->setMaximumWidth(labelWidth / twipsPerPixel + 140);

    auto *destRow = new QHBoxLayout;
    destRow->addStretch(1);
    cmdOpenDest = new QPushButton(QStringLiteral("&Open Destination"), q);
    cmdOpenDest->setObjectName(QStringLiteral("cmdOpenDest"));
    cmdOpenDest->setAutoDefault(false);
    destRow->addWidget(cmdOpenDest);
    layout->addLayout(destRow);

    if (txtErrorAction.make(q, QStringLiteral("txtErrorAction"))) {
        vb::resumeNext([&] { txtErrorAction.put(u"Caption", QStringLiteral("Bad record")); });
        vb::resumeNext([&] { txtErrorAction.put(u"LabelWidth", labelWidth); });
        vb::resumeNext([&] { txtErrorAction.put(u"VarType", std::int32_t(vb::vbLong)); });
        auto format = std::make_shared<com::StdDataFormat>();
        format->setType(com::StdDataFormat::fmtCustom);
        format->setFormat(QStringLiteral(
            R"(Options("&Retry",0,"Skip &this record",1,"Skip &all bad records",2))"));
        txtErrorAction.site->setDataFormat(format);
        vb::resumeNext([&] { txtErrorAction.put(u"Value", std::int32_t(0)); });
        // High enough for the three choices as option buttons; its place is
        // kept while it is hidden, so that the window does not jump.
        txtErrorAction.widget->setFixedHeight(78);
        QSizePolicy policy = txtErrorAction.widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        txtErrorAction.widget->setSizePolicy(policy);
        layout->addWidget(txtErrorAction.widget);
        txtErrorAction.widget->hide();
    }
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    auto option = [&](const char *name) {
        auto *b = new QPushButton(q);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    optStart = option("optStart");
    optPause = option("optPause");
    optStop = option("optStop");
    auto *group = new QButtonGroup(q);
    group->setExclusive(true);
    for (QPushButton *b : {optStart, optPause, optStop})
        group->addButton(b);
    optPause->setText(QStringLiteral("| |  &Pause"));
    optPause->setToolTip(QStringLiteral("Interrupts the export"));
    optStop->setChecked(true);
    layout->addLayout(buttons);

    pbr1 = new QProgressBar(q);
    pbr1->setObjectName(QStringLiteral("pbr1"));
    pbr1->setTextVisible(false);
    pbr1->setFixedHeight(16);
    layout->addWidget(pbr1);
    sbr1 = new QStatusBar(q);
    sbr1->setObjectName(QStringLiteral("sbr1"));
    sbr1->setSizeGripEnabled(false);
    layout->addWidget(sbr1);
    Global::AdjustStatusBar(sbr1);

    // Escape stops waiting for a commit or a rollback.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), q);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, q, [this] { escapePressed(); });

    QObject::connect(optStart, &QPushButton::clicked, q, [this] { optStart_Click(); });
    QObject::connect(optPause, &QPushButton::clicked, q, [this] { optPause_Click(); });
    QObject::connect(optStop, &QPushButton::clicked, q, [this] { optStop_Click(); });
    QObject::connect(cmdOpenDest, &QPushButton::clicked, q, [this] { cmdOpenDest_Click(); });
}

QString frmExportPrivate::caption() const {
    return q->windowTitle();
}

void frmExportPrivate::setStatus(const QString &text) {
    sbr1->showMessage(text);
}

QString frmExportPrivate::boxText(const HostedTextBox &box) const {
    QString text;
    if (box.object)
        vb::resumeNext([&] {
            // What the box shows, typed text included.
            text = vb::CStr(box.get(u"Text"));
        });
    return text;
}

void frmExportPrivate::setBoxText(const HostedTextBox &box, const QString &text) const {
    if (box.object)
        vb::resumeNext([&] { box.put(u"Value", text.isEmpty() ? vb::Null : vb::Variant(text)); });
}

int frmExportPrivate::errorAction() const {
    int action = 0;
    if (txtErrorAction.object)
        vb::resumeNext([&] { action = vb::CInt(txtErrorAction.get(u"Value")); });
    vb::Err().Clear();
    return action;
}

void frmExportPrivate::setErrorActionVisible(bool visible) {
    if (txtErrorAction.widget) {
        txtErrorAction.widget->setVisible(visible);
        if (visible)
            txtErrorAction.widget->repaint();
    }
}

void frmExport::SetState(int state) {
    QPushButton *start = d->optStart;
    QPushButton *stop = d->optStop;
    auto buttons = [&](const char *startCaption, const char *startTip, const char *stopCaption,
                       const char *stopTip) {
        start->setText(QLatin1String(startCaption));
        start->setToolTip(QLatin1String(startTip));
        stop->setText(stopped(QLatin1String(stopCaption)));
        stop->setToolTip(QLatin1String(stopTip));
    };
    auto info = [&](const char *text) { d->txtInfo->setPlainText(stopped(QLatin1String(text))); };
    auto paused = [&] {
        buttons("> Re&sume", "Resumes the export", "{DEL} Sto&p", "Cancels the export");
    };
    switch (state) {
    case DefiningDestination:
        setEnabled(true);
        NewNode();
        d->pbr1->setValue(0);
        info("If you want to add the records to an existing table select the destination table "
             "from the tree view. If you want to create a new table and export to that table "
             "select a connection/catalog from the tree view.");
        buttons("> &Start", "Starts a new export", "{DEL} Sto&p", "Stops and cancels the export");
        break;
    case Blocked:
        d->sbr1->clearMessage();
        setEnabled(false);
        info("This window is blocked while you are defining the destination.");
        break;
    case Running:
        setEnabled(true);
        info("The export has been started. You may interrupt it using the [||{NBSP}Pause] "
             "button.");
        buttons("> &Start", "Starts a new export", "{DEL} Sto&p", "Stops and cancels the export");
        break;
    case Paused:
        info("The export has been paused. You may resume it using the [>{NBSP}Resume] button or "
             "cancel it using the [{DEL}{NBSP}Stop] button.");
        paused();
        break;
    case PausedOnBadRecord:
        info("The export has been paused because there was an error. You may select what should "
             "happen to the bad record and resume the export using the [> Re&sume] button or "
             "cancel the export using the [{DEL} Sto&p] button. Note that you may edit the "
             "source table prior to resume.");
        paused();
        break;
    case Resumed:
        info("The export has been resumed. You may interrupt it again using the [||{NBSP}Pause] "
             "button.");
        paused();
        break;
    case Transferred:
        info("The records have been transferred. You may now select [>{NBSP}Commit] to save the "
             "results or [{DEL}{NBSP}Rollback] to rollback the entire export.");
        buttons("> &Commit", "Commits the export, saves all transmitted records", "{DEL} Roll&back",
                "Rollback the export, undo all work");
        break;
    default:
        break;
    }
    d->showBusy(state == Running || state == Resumed);
    d->m_state = state;
    Global::setExportState(state);
}

void frmExport::Pop(frmTab *source) {
    // A copy under way keeps its source and its transaction: the window is
    // only brought to the front.
    if (d->m_state >= Blocked) {
        QWidget *frame = d->sub ? static_cast<QWidget *>(d->sub.data()) : this;
        frame->show();
        frame->raise();
        if (d->sub && d->sub->mdiArea())
            d->sub->mdiArea()->setActiveSubWindow(d->sub);
        return;
    }
    resize(FormWidth / twipsPerPixel, height());
    SetState(DefiningDestination);
    d->mfrmSource = source;
    d->form->setCaption(QStringLiteral("Export from ") +
                        (source ? source->windowTitle() : QString()));
    if (d->sub)
        d->sub->setWindowTitle(windowTitle());
    NewNode();
    if (MainWindowHost *main = gMainWindow(); main && main->mdiArea() && !d->sub) {
        d->sub = main->mdiArea()->addSubWindow(this);
        d->sub->setAttribute(Qt::WA_DeleteOnClose);
        d->sub->setWindowTitle(windowTitle());
        // At least the window's own width, and as high as its controls need.
        d->sub->resize(std::max(d->sub->sizeHint().width(), FormWidth / twipsPerPixel),
                       std::max(d->sub->sizeHint().height(), FormHeight / twipsPerPixel));
    } else if (!d->sub) {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QWidget *frame = d->sub ? static_cast<QWidget *>(d->sub.data()) : this;
    // Within the main window's area, beside the windows at its left.
    if (d->sub && d->sub->mdiArea()) {
        const QRect area = d->sub->mdiArea()->viewport()->rect();
        if (d->sub->geometry().right() > area.right())
            d->sub->move(std::max(0, area.right() - d->sub->width()), d->sub->y());
    }
    frame->show();
    show();
    frame->raise();
    if (d->sub && d->sub->mdiArea())
        d->sub->mdiArea()->setActiveSubWindow(d->sub);
    activateWindow();
    setFocus();
}

void frmExport::NewNode() {
    CTree *tree = gTree();
    if (!tree)
        return;
    vb::resumeNext([&] {
        // Nothing selected (a branch read again while its connection is
        // away): no connection to show.
        const CConnection connection = tree->ActiveConnection();
        d->setBoxText(d->txtCon, connection.Node ? connection.Caption() : QString());
    });
    vb::resumeNext([&] { d->setBoxText(d->txtCat, tree->ActiveCatalogCaption()); });
    vb::resumeNext([&] {
        const CNode schema = tree->ActiveCNode().Schema();
        d->setBoxText(d->txtSchema, schema.isNothing() ? QString() : schema.Caption());
    });
    d->setBoxText(d->txtTbl, QString());
    vb::resumeNext([&] {
        const CTable table = tree->ActiveTable();
        if (!table.isNothing())
            d->setBoxText(d->txtTbl, table.Caption());
    });
    vb::Err().Clear();
    const bool chosen = !d->boxText(d->txtTbl).isEmpty();
    if (d->txtTbl.object)
        vb::resumeNext([&] { d->txtTbl.put(u"Locked", chosen); });
    if (chosen)
        return;
    // A new table: at the source's own place the user names it; elsewhere
    // the source's caption is the proposal.
    vb::resumeNext([&] {
        if (!d->mfrmSource)
            return;
        const CNode source(Global::FindFormNode(d->mfrmSource.data()));
        const CNode active = tree->ActiveCNode();
        const bool samePlace = !source.isNothing() &&
                               source.Catalog().Node == active.Catalog().Node &&
                               source.Connection().Node == active.Connection().Node;
        // The caption as the tree holds it: the title shows hidden
        // characters of a name visibly, and the name is to stay as it is.
        if (!samePlace)
            d->setBoxText(d->txtTbl,
                          source.isNothing() ? d->mfrmSource->windowTitle() : source.Caption());
    });
    vb::Err().Clear();
}

void frmExportPrivate::bringToFront() {
    QWidget *frame = sub ? static_cast<QWidget *>(sub.data()) : q;
    frame->raise();
    if (sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    q->setFocus();
}

void frmExportPrivate::press(QPushButton *button) {
    button->setChecked(true);
    if (button == optStart)
        optStart_Click();
    else if (button == optPause)
        optPause_Click();
    else
        optStop_Click();
}

bool frmExportPrivate::destinationTakesRecords() const {
    // The scribbling block has no connection to write to.
    CTree *tree = gTree();
    bool takes = false;
    if (tree)
        vb::resumeNext([&] { takes = tree->ActiveConnection().AdoConnection() != nullptr; });
    vb::Err().Clear();
    return takes;
}

bool frmExportPrivate::destinationIsTextFolder() const {
    CTree *tree = gTree();
    bool text = false;
    if (tree)
        vb::resumeNext([&] {
            if (const ado::ConnectionPtr c = tree->ActiveConnection().AdoConnection())
                text = ado::text::isTextFormat(vb::CStr(
                    c->Properties()->Item(QStringLiteral("Extended Properties"))->Value()));
        });
    vb::Err().Clear();
    return text;
}

void frmExportPrivate::optStart_Click() {
    switch (m_state) {
    case frmExport::None:
        press(optStop);
        q->SetState(frmExport::DefiningDestination);
        break;
    case frmExport::DefiningDestination: {
        if (boxText(txtTbl).trimmed().isEmpty()) {
            forms::MsgBox(QStringLiteral("Please type in a name for the destination table."),
                          forms::vbExclamation, caption());
            optStop->setChecked(true);
            return;
        }
        if (!destinationTakesRecords()) {
            forms::MsgBox(QStringLiteral("The records can only go to a table of a database "
                                         "connection. Please select a connection, catalog or "
                                         "schema in the tree for a new table, or the table to "
                                         "add them to."),
                          forms::vbExclamation, caption());
            optStop->setChecked(true);
            return;
        }
        if (!mfrmSource) {
            setStatus(QStringLiteral("The source window has been closed."));
            optStop->setChecked(true);
            return;
        }
        if (txtErrorAction.object)
            vb::resumeNext([&] { txtErrorAction.put(u"Value", std::int32_t(0)); });
        pbr1->setValue(0);
        // No table selected: the designer makes a new one. Unsure, the
        // copy never counts a table as its own, so it never drops one.
        m_newTable = false;
        m_newTablePlaceKey.clear();
        CNode place;
        vb::resumeNext([&] {
            m_newTable = gTree()->ActiveTable().isNothing();
            place = gTree()->ActiveCNode();
        });
        vb::Err().Clear();
        // Chosen at a connection whose databases are its catalogs, the new
        // table goes into the catalog the box names: that is its place, so
        // that what is looked up and read again there when the copy is taken
        // back stays within it, and the destination stays that database
        // (reading another catalog's branch makes it the connection's own).
        vb::resumeNext([&] {
            const QString catalog = boxText(txtCat);
            if (!m_newTable || catalog.isEmpty() || place.typ() != ntConnection)
                return;
            // By its key: a search would read the branches of the catalogs
            // before it, each becoming the connection's own in turn.
            const CNode node(gTree()->Nodes().find(place.Node->Key() + KeySeparator + catalog));
            if (!node.isNothing() && node.typ() == ntCatalog)
                place = node;
        });
        vb::Err().Clear();
        vb::resumeNext([&] {
            if (!place.isNothing())
                m_newTablePlaceKey = place.Node->Key();
        });
        vb::Err().Clear();
        // A new table of a folder of text files is a file, named with # for
        // the dot of its extension: a bare name becomes a .txt file.
        if (m_newTable && !boxText(txtTbl).contains(u'#') && destinationIsTextFolder())
            setBoxText(txtTbl, boxText(txtTbl).trimmed() + QStringLiteral("#txt"));
        m_newTableName = boxText(txtTbl);
        q->SetState(frmExport::Blocked);
        popDesigner();
        break;
    }
    case frmExport::Paused:
        q->SetState(frmExport::Resumed);
        RunExport();
        break;
    case frmExport::PausedOnBadRecord:
        if (errorAction() == 0) {
            --mBadRecords;
            showBadRecordCount();
        } else {
            vb::resumeNext([&] {
                mrsSource->MoveNext();
                pbr1->setValue(std::max(0, mrsSource->AbsolutePosition() - 1));
            });
            vb::Err().Clear();
        }
        setErrorActionVisible(false);
        q->SetState(frmExport::Resumed);
        RunExport();
        break;
    case frmExport::Transferred: {
        const QPointer<frmExport> alive(q);
        commitTransferred([this, alive](std::optional<vb::ErrInfo> refused, const QString &result) {
            if (!alive)
                return;
            const QString question = QStringLiteral("\n\nDo you want to exit export?");
            const int answer = refused
                                   ? forms::MsgBox(commitFailure(*refused, result) + question,
                                                   forms::vbCritical | forms::vbYesNo, caption())
                                   : forms::MsgBox(result + QLatin1Char('.') + question,
                                                   forms::vbQuestion | forms::vbYesNo, caption());
            if (alive && answer == forms::vbYes)
                form->Unload();
        });
        break;
    }
    default: // blocked, running, resumed: nothing
        break;
    }
}

QString frmExportPrivate::copiedCounts() const {
    QString counts = QStringLiteral(": %1 %2 written")
                         .arg(mWritten)
                         .arg(mWritten == 1 ? QStringLiteral("record") : QStringLiteral("records"));
    if (mBadRecords > 0)
        counts += QStringLiteral(", %1 skipped").arg(mBadRecords);
    return counts;
}

void frmExportPrivate::popDesigner() {
    CTable selected;
    if (CTree *tree = gTree())
        vb::resumeNext([&] { selected = tree->ActiveTable(); });
    vb::Err().Clear();
    auto *designer = new frmStruct;
    mDesigner = designer;
    designer->copyDestinationReady = [self = QPointer<frmExport>(q)](const QString &name) {
        if (self)
            self->StartExport(name);
    };
    // The copy's transaction begins at the designer's OK, before the
    // destination is made: while the designer is open, the user's edits on
    // the destination's connection are no part of it.
    designer->copyBeginning = [self = QPointer<frmExport>(q)] {
        if (!self)
            return false;
        ado::ConnectionPtr destination;
        vb::resumeNext([&] { destination = gTree()->ActiveConnection().AdoConnection(); });
        vb::Err().Clear();
        return self->d->beginDestination(destination);
    };
    designer->copyCancelled = [self = QPointer<frmExport>(q), designer] {
        if (self && self->d->mDesigner == designer)
            self->d->designerGone();
    };
    // However the designer goes, a copy still waiting for it returns to
    // choosing its destination, so that this window is never left blocked.
    QObject::connect(designer, &QObject::destroyed, q, [this, designer] {
        if (mDesigner.isNull() || mDesigner == designer)
            designerGone();
    });
    if (!designer->Pop(selected, boxText(txtTbl), mfrmSource ? mfrmSource->Recordset() : nullptr)) {
        mDesigner = nullptr;
        delete designer;
        q->CancelExportDefineDest();
        return;
    }
    // High enough to show the mapping's rows.
    if (QWidget *frame = designer->parentWidget()) {
        frame->resize(std::max(frame->width(), designer->width()),
                      std::max(frame->height(), 4755 / twipsPerPixel));
        keepInsideArea(frame);
    }
}

void frmExportPrivate::designerGone() {
    if (m_state == frmExport::Blocked)
        q->CancelExportDefineDest();
}

void frmExport::CancelExportDefineDest() {
    d->endBegun(false);
    d->mDesigner = nullptr;
    d->optStop->setChecked(true);
    SetState(DefiningDestination);
}

void frmExportPrivate::optPause_Click() {
    if (m_state == frmExport::Running || m_state == frmExport::Resumed)
        q->SetState(frmExport::Paused);
}

void frmExportPrivate::optStop_Click() {
    if (m_state < frmExport::Running || m_state > frmExport::Transferred ||
        m_ending != Ending::None)
        return;
    const QPointer<frmExport> alive(q);
    cancelCopy([this, alive](const QString &result) {
        if (!alive)
            return;
        const int answer = forms::MsgBox(result + QStringLiteral("\n\nDo you want to exit export?"),
                                         forms::vbQuestion | forms::vbYesNo, caption());
        if (alive && answer == forms::vbYes)
            form->Unload();
    });
}

void frmExportPrivate::cmdOpenDest_Click() {
    if (txtTbl.widget)
        txtTbl.widget->setFocus();
    if (!mtblDest.isNothing())
        vb::resumeNext([&] { mtblDest.OpenNode(); });
    vb::Err().Clear();
}

void frmExportPrivate::QueryUnload(int &cancel, int unloadMode) {
    if (m_ending != Ending::None) {
        // The program or the source goes: the end goes on without the
        // window. The user waits for it, or stops the wait with Escape.
        if (unloadMode == forms::vbFormCode)
            return;
        forms::MsgBox(QStringLiteral("The export is being committed or rolled back. Wait for it, "
                                     "or press Esc to stop the wait."),
                      forms::vbExclamation, caption());
        cancel = 1;
        return;
    }
    if (optStop->isChecked() || m_state < frmExport::Running)
        return;
    if (m_state == frmExport::Transferred) {
        ClosingPlan plan;
        if (!askToClose(nullptr, nullptr, plan) || !plan.carryOut()) {
            cancel = 1;
            return;
        }
        // The answer's commit or rollback runs: the window stays until it is
        // made, and says what came of it.
        if (m_ending != Ending::None && unloadMode != forms::vbFormCode) {
            m_closeAfterEnding = true;
            cancel = 1;
        }
        return;
    }
    if (unloadMode == forms::vbFormCode) {
        // The source window is going: the copy cannot go on without it.
        abandon(QStringLiteral("Export cancelled: the source window was closed"));
        return;
    }
    forms::MsgBox(QStringLiteral("The export is not finished."), forms::vbCritical);
    cancel = 1;
    q->setFocus();
}

void frmExportPrivate::Unloading() {
    // A commit or rollback under way goes on by itself; a copy left open
    // is taken back once its connection is free.
    takeBackWithoutWindow();
    endBegun(false);
    mrsDest.reset();
    mrsSource.reset();
    showBusy(false);
    m_state = frmExport::None;
    Global::setExportState(frmExport::None);
    Global::setExportNewNode({});
    Global::setExportAskToClose({});
    if (sub)
        QTimer::singleShot(0, sub.data(), [frame = sub] {
            if (frame)
                frame->close();
        });
}

} // namespace tessary
