// The data table from construction to its end: constituent controls, the
// set-up of a new control, showing, and the release of everything it holds.

#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/picture.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/refreshrun_p.h"
#include "rok2/datatable/data/savewait_p.h"
#include "rok2/datatable/view/dvwpictures.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/basweakreference.h"
#include "rok2/foundation/libraryapp.h"
#include "rok2/foundation/tbt.h"
#include "rok2/server.h"

#include <QFrame>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>

namespace CorvaneVm2 {

namespace {

const rok2::ClassRegistrar registrar{ProgIdDvw, ClsidDvw,
                                     []() -> com::ObjectPtr { return forms::makeControl<dvw>(); }};

// The toolbar's buttons in order; empty keys are separators.
const char *const toolButtons[] = {"Form", "Grid", "",       "New",  "Delete",
                                   "Undo", "",     "Filter", "Find", "Refresh"};

} // namespace

dvw::dvw(QWidget *parent) : forms::UserControl(parent) {
    setObjectName(QStringLiteral("dvw"));
    // Each step stands alone: a failing one is skipped.
    vb::resumeNext([&] {
        // A bare help file name is taken from the library's own folder.
        const QString help = basZebGrid::LibraryHelpFile();
        if (!help.isEmpty() && !help.contains(u'/'))
            basZebGrid::setLibraryHelpFile(rok2::LibraryApp::instance()->Path() + u'/' + help);
    });
    vb::resumeNext([&] { buildConstituents(); });
    // Keys of the grid and the other constituents reach the key handler.
    setKeyPreview(true);
    vb::resumeNext([&] { txtDesignTime->setText(basLocale::LoadLocalString(2106)); });
    vb::resumeNext([&] { cmdRsMark->setToolTip(basLocale::LoadLocalString(2107)); });
    vb::resumeNext([&] {
        for (int i = 1; i <= 10; ++i)
            tbr1->Buttons().Item(i)->setToolTipText(basLocale::LoadLocalString(2200 + i));
    });
    vb::resumeNext([&] { fgd1->setColWidth(0, 240); });
    vb::resumeNext([&] {
        mColumns = std::make_shared<CorvaneVm2::Columns>();
        // The collection asks for its owner instead of holding it.
        mColumns->GetParent.connect([this](dvw *&owner) { owner = this; });
        mColumns->SetDvw(this);
    });
    vb::resumeNext([&] { basWeakReference::SetDvwRef(this, rok2::hwndOf(this)); });
    // Twips a pixel times the logical resolution over 1440, which mends a
    // screen whose twips do not follow its resolution. Here the grid and the
    // control convert with the same twips, those of the resolution the
    // forms use (a widget's own may differ from it): 1 at any resolution.
    msngPixelFactorX = 1;
    msngPixelFactorY = 1;
    vb::Err().Clear();
}

dvw::~dvw() {
    // An open under way in the background has no one left to wait for it.
    if (m_refresh)
        m_refresh->cancel();
    releaseAll();
}

void dvw::buildConstituents() {
    auto makeList = [](bool hot) {
        auto list = std::make_shared<forms::ImageList>();
        list->setImageWidth(16);
        list->setImageHeight(16);
        for (const char *key :
             {"Form", "Grid", "New", "Delete", "Undo", "Filter", "Find", "Refresh", "FormAtStartup",
              "GridAtStartup", "Async0", "Async1", "Async2", "Async3", "Async4", "Async5"})
            list->ListImages().Add(QString::fromLatin1(key),
                                   dvwPictures::toolPicture(QString::fromLatin1(key), hot));
        return list;
    };
    ImlTool = makeList(false);
    ImlToolC = makeList(true);
    iml1 = std::make_shared<forms::ImageList>();
    for (int mark = 1; mark <= 6; ++mark)
        iml1->ListImages().Add(QString(), dvwPictures::rowMark(mark));
    ImlCheck = std::make_shared<forms::ImageList>();
    for (int state = 1; state <= 3; ++state)
        ImlCheck->ListImages().Add(QString(), dvwPictures::checkPicture(state));

    tbr1 = new forms::Toolbar(this);
    tbr1->setObjectName(QStringLiteral("tbr1"));
    tbr1->setImageList(ImlTool);
    tbr1->setHotImageList(ImlToolC);
    tbr1->setIconSize(QSize(16, 16));
    for (const char *key : toolButtons) {
        const QString k = QString::fromLatin1(key);
        if (k.isEmpty()) {
            tbr1->Buttons().Add(vb::Variant::missing(), QString(), QString(), forms::tbrSeparator);
        } else {
            // Form and Grid are one selector: pressing one releases the other.
            const int style = (k == QLatin1String("Form") || k == QLatin1String("Grid"))
                                  ? forms::tbrButtonGroup
                              : k == QLatin1String("Filter") ? forms::tbrCheck
                                                             : forms::tbrDefault;
            tbr1->Buttons().Add(vb::Variant::missing(), k, QString(), style, vb::Variant(k));
        }
    }
    tbr1->ButtonClick.connect(
        [this](forms::ButtonPtr &button) { ToolButtonClicked(button->Key()); });

    tbr1->Buttons().Item(vb::Variant(QStringLiteral("Grid")))->setValue(1);

    // The main area holds the grid and the form view's area with its
    // horizontal scroll bar; the record mark and the record scroll bar stand
    // on the control itself, over the main area's edges.
    pic1 = new QWidget(this);
    pic1->setObjectName(QStringLiteral("pic1"));
    pic1->lower();
    picMain = new QFrame(this);
    picMain->setObjectName(QStringLiteral("picMain"));
    picMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picMain->setLineWidth(1);
    picMain->setFocusPolicy(Qt::ClickFocus);
    picForm = new QWidget(picMain);
    picForm->setObjectName(QStringLiteral("picForm"));
    picForm->hide();
    hsc = new QScrollBar(Qt::Horizontal, picMain);
    hsc->setObjectName(QStringLiteral("hsc"));
    hsc->setRange(0, 0);
    hsc->setSingleStep(285);
    hsc->hide();
    connect(hsc, &QScrollBar::valueChanged, this, [this](int) { FormScrolled(); });
    fgd1 = forms::FlexGrid::create(picMain);
    fgd1->setObjectName(QStringLiteral("fgd1"));
    fgd1->setRows(1);
    fgd1->setCols(1);
    fgd1->setFixedRows(1);
    fgd1->setFixedCols(1);
    // The grid holds only the rows that fit (and a last one partly in
    // sight); the records scroll by the control's own bar beside it. The
    // grid's own vertical bar would come and go beside that one.
    fgd1->setScrollBars(forms::flexScrollBarHorizontal);

    txtDesignTime = new QLineEdit(tbr1);
    txtDesignTime->setObjectName(QStringLiteral("txtDesignTime"));
    txtDesignTime->setReadOnly(true);
    txtDesignTime->hide();

    cmdRsMark = forms::makeControl<rok2::tbt>(this);
    cmdRsMark->setObjectName(QStringLiteral("cmdRsMark"));
    cmdRsMark->hide(); // the record mark of the form view
    cmdRsMark->Click.connect([this] { RecordMarkClicked(); });
    cmdRsMark->setGeometry(forms::twipsToPixelsX(30), forms::twipsToPixelsY(30),
                           forms::twipsToPixelsX(240), forms::twipsToPixelsY(240));

    tbtGrip = forms::makeControl<rok2::tbt>(tbr1);
    tbtGrip->setObjectName(QStringLiteral("tbtGrip"));
    tbtGrip->setButtonPicture(rok2::tbt::GlyphSizeGrip);
    tbtGrip->resize(forms::twipsToPixelsX(255), forms::twipsToPixelsY(255));
    tbtGrip->hide();

    vsc = new QScrollBar(Qt::Vertical, this);
    vsc->setObjectName(QStringLiteral("vsc"));
    vsc->setMinimum(1);
    vsc->setMaximum(1);
    // Dragging the thumb only moves the record-number box; the records
    // follow when the thumb is let go.
    vsc->setTracking(false);
    connect(vsc, &QScrollBar::valueChanged, this, [this](int) { RecordScrollBarChanged(); });
    connect(vsc, &QScrollBar::sliderMoved, this, [this](int) { RecordScrollBarScrolled(); });
    buildDecorations();
    layoutConstituents();
}

void dvw::resizeEvent(QResizeEvent *event) {
    forms::UserControl::resizeEvent(event);
    vb::resumeNext([&] { layoutConstituents(); });
    vb::resumeNext([&] { ComputeVisibleLines(); });
    if (!UserMode() && !m_inPaintLayout) {
        // While designed, the control remembers where it stands from the edges.
        vb::resumeNext([&] {
            const com::ObjectPtr parent = ParentForm();
            forms::ExtenderPtr e = Extender();
            if (!parent || !e)
                return;
            msngBottom =
                float(vb::CDbl(com::callByName(parent, u"ScaleHeight", com::InvokePropertyGet)) -
                      e->Top() - e->Height());
            msngRight =
                float(vb::CDbl(com::callByName(parent, u"ScaleWidth", com::InvokePropertyGet)) -
                      e->Left() - e->Width());
        });
    }
    vb::Err().Clear();
}

void dvw::paintEvent(QPaintEvent *event) {
    forms::UserControl::paintEvent(event);
    if (mfPaintBusy)
        return;
    if (!mfPainted) {
        // A recordset attached before the control showed is completed now.
        vb::resumeNext([&] { FinishAttach(); });
        vb::Err().Clear();
        mfPainted = true;
    }
    if (!mfShellReady) {
        // The parent form takes its design size before anything is laid out.
        mfPaintBusy = true;
        vb::resumeNext([&] { SizeParent(true); });
        mfPaintBusy = false;
        vb::Err().Clear();
    }
    // The distances to the parent's edges stay in force at every paint.
    if (!m_inPaintLayout && (mlngAutoResize & (Horizontal | Vertical))) {
        m_inPaintLayout = true;
        const vb::ErrInfo before = vb::Err().info();
        if (mlngAutoResize & Horizontal)
            vb::resumeNext([&] { setRight(Right()); });
        if (mlngAutoResize & Vertical)
            vb::resumeNext([&] { setBottom(Bottom()); });
        vb::Err().set(before);
        m_inPaintLayout = false;
    }
    if (!mfShellReady) {
        vb::resumeNext([&] { PushControls(); });
        if (!UserMode()) {
            // A form being designed shows the controls placed in the table.
            fgd1->hide();
            cmdRsMark->show();
        }
        vb::resumeNext([&] { setMousePointer(0); });
        vb::Err().Clear();
    }
    if (UserMode() && !mfViewApplied) {
        // The stored view; while neither view button is pressed afterwards
        // (neither view took), the next paint tries again.
        mfViewApplied = true;
        vb::Err().Clear();
        vb::resumeNext([&] { setView(mlngView); });
        bool took = vb::Err().Number() == 0;
        vb::resumeNext([&] {
            took = took && ToolButtonValue(QStringLiteral("Grid")) !=
                               ToolButtonValue(QStringLiteral("Form"));
        });
        if (!took)
            mfViewApplied = false;
        vb::Err().Clear();
    }
    if (UserMode()) {
        vb::resumeNext([&] {
            if (CurrentView() == GridView && height() != m_linesHeight && mrec &&
                mrec->editModeUnchecked() == ado::adEditNone) {
                m_linesHeight = height();
                ComputeVisibleLines();
            }
        });
        if (!mfShellReady) {
            // A source that is set but was never opened opens now.
            if (mConnection && !mstrRecordSource.isEmpty() && !mrec)
                vb::resumeNext([&] { Refresh(WithRecordSource); });
            mfShellReady = true;
        }
    } else {
        ShowDesignHint();
        mfShellReady = true;
    }
    vb::Err().Clear();
}

void dvw::InitProperties() {
    // A control placed on a form for the first time.
    vb::resumeNext([&] { mlngAllowCellResizing = Horizontal; });
    vb::resumeNext([&] { setViewsAllowed(BothViews); });
    mlngView = GridView;
    vb::resumeNext([&] { setUpdatability(AllUpd); });
    mlngFormLayout = 7;
    vb::Err().Clear();
}

void dvw::Show() {
    vb::resumeNext([&] { setMousePointer(0); });
    vb::resumeNext([&] { txtDesignTime->setVisible(!UserMode()); });
    vb::resumeNext([&] { update(); });
    vb::Err().Clear();
}

void dvw::Terminate() {
    releaseAll();
}

void dvw::releaseAll() {
    if (m_released)
        return;
    m_released = true;
    // The refresh under way stops, and so does a read of the records a move
    // needs; their ends find the table released.
    if (m_refresh)
        m_refresh->cancel();
    if (m_rowReadWait)
        m_rowReadWait->stop();
    vb::resumeNext([&] { CancelEdit(); });
    vb::resumeNext([&] {
        if (mColumns)
            mColumns->ReleaseColumns();
    });
    vb::resumeNext([&] { basWeakReference::RemoveDvwRef(rok2::hwndOf(this)); });
    vb::resumeNext([&] {
        disconnectRecordsetEvents();
        mrec.reset();
    });
    mrecNav.reset();
    vb::resumeNext([&] { UnloadListPopup(); });
    vb::resumeNext([&] { UnloadDialogs(); });
    vb::resumeNext([&] {
        if (mfrmVscPos)
            delete mfrmVscPos.data();
    });
    mPrevFocusControl.reset();
    mConnection.reset();
    mHostCallback.reset();
    mHostBroker = vb::Variant();
    mColumns.reset();
    vb::Err().Clear();
}

} // namespace CorvaneVm2
