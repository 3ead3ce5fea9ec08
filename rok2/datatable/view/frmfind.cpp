/*
 * Runs a modal dialog that searches a data table's recordset for a typed criterion. ShowFor binds
 * the table, refreshes the title and the word toolbar and blocks until the dialog is hidden; the
 * four direction buttons lead to Search, which moves the recordset and then has the table follow
 * it. Closing drops the shared mDvw, so each opening has to bind it again. The steps of a search
 * run under resumeNext and leave their error in Err, which Search reports once at its end.
 */
#include "rok2/datatable/view/frmfind.h"

#include "platform/com/dispatch.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/dialoggeometry.h"
#include "rok2/datatable/view/dialogpictures.h"
#include "rok2/datatable/view/wordtoolbar.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/basadosupport.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/wct.h"

#include <QCloseEvent>
#include <QPushButton>

namespace CorvaneVm2 {

namespace geo = dialogGeometry;

namespace {

// In twips, like the other sizes given to geo::place. The panel on the right keeps this width
// whatever the width of the window.
constexpr double Pic1Width = 1815;
constexpr double ButtonBottomMargin = 150;

} // namespace

frmFind::frmFind(QWidget *parent)
    : QDialog(parent), m_pic1(new QWidget(this)), m_txtFind(forms::makeControl<txt>()),
      m_cmdClose(new QPushButton(m_pic1)) {
    setObjectName(QStringLiteral("frmFind"));
    setSizeGripEnabled(false);
    resize(forms::twipsToPixelsX(6345), forms::twipsToPixelsY(3120));

    m_txtFind->setParent(this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    m_txtFind->setMultiLine(true);
    m_txtFind->setLabelAlign(1);
    m_txtFind->setLabelWidth(4335);
    geo::place(*m_txtFind, 120, 120, 4335, 2925);

    m_tbtDelete = dialogPictures::pictureButton(this, QStringLiteral("tbtDelete"),
                                                dialogPictures::cross(), 1);
    geo::place(*m_tbtDelete, 3720, 0, 330, 330);

    m_pic1->setObjectName(QStringLiteral("pic1"));
    dialogPictures::addSunkenEdge(m_pic1);
    m_words = std::make_unique<WordToolbar>(WordToolbar::Flavour::Find, m_pic1);
    geo::place(m_words->Host(), 120, 30, 1665, 1335);
    // The index is also the direction handed to Search: 0 first, 1 previous, 2 next, 3 last.
    for (int i = 0; i < 4; ++i) {
        m_cmdFind[std::size_t(i)] = dialogPictures::pictureButton(
            m_pic1, QStringLiteral("cmdFind_%1").arg(i), dialogPictures::findDirection(i), 0);
        geo::place(*m_cmdFind[std::size_t(i)], 120, 1440 + 375 * i, 375, 375);
        m_cmdFind[std::size_t(i)]->Click.connect([this, i] { Search(i); });
    }
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter could then close
    // the dialog.
    m_cmdClose->setAutoDefault(false);
    geo::place(*m_cmdClose, 600, 2640, 1095, 375);
    m_tbtGrip = forms::makeControl<rok2::tbt>(m_pic1);
    m_tbtGrip->setObjectName(QStringLiteral("tbtGrip"));
    m_tbtGrip->setButtonPicture(rok2::tbt::GlyphSizeGrip);
    geo::place(*m_tbtGrip, Pic1Width - 255, 0, 255, 255);

    m_words->Target = [this] { return m_txtFind.get(); };
    m_tbtDelete->Click.connect([this] {
        // Two separate steps, so that the box gets the focus back even when emptying it fails.
        vb::resumeNext([&] { m_txtFind->setText(QString()); });
        vb::resumeNext([&] { m_txtFind->setFocus(Qt::OtherFocusReason); });
        vb::Err().Clear();
    });
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { Close(); });

    // The criterion box comes first in the tab order.
    setTabOrder(m_txtFind.get(), m_cmdClose);
    Load();
}

frmFind::~frmFind() {
    // Hidden while the members still exist, so that events caused by the hiding do not arrive
    // after the box and the toolbar are destroyed.
    hide();
}

void frmFind::Load() {
    m_txtFind->setCaption(basLocale::LoadLocalString(2209));
    m_cmdClose->setText(basLocale::LoadLocalString(2303));
    m_tbtDelete->setToolTip(basLocale::LoadLocalString(2603));
    // The four tips have consecutive numbers, 2604 to 2607, in the order of the directions.
    for (int i = 0; i < 4; ++i)
        m_cmdFind[std::size_t(i)]->setToolTip(basLocale::LoadLocalString(2604 + i));
}

void frmFind::ShowFor(dvw *table) {
    const vb::ErrInfo before = vb::Err().info();
    mDvw = table;
    // If the caption cannot be read, the earlier title stays. The title also heads the "Not found"
    // message.
    vb::resumeNext([&] {
        setWindowTitle(
            vb::CStr(com::callByName(table->ParentForm(), u"Caption", com::InvokePropertyGet)));
    });
    m_words->Build(table);
    vb::Err().set(before);
    // Already open: the new binding and the rebuilt toolbar are enough, and no second modal loop
    // is started.
    if (isVisible())
        return;
    forms::showModal(this);
}

void frmFind::ClearCriterion() {
    m_txtFind->LetValue(QString());
}

void frmFind::Search(int direction) {
    // Cleared first, because the tests of Err further down must see only the errors of this
    // search.
    vb::Err().Clear();
    RecordsetPtr rs;
    vb::Variant criterion;
    vb::resumeNext([&] {
        if (!mDvw)
            vb::raiseError(91);
        rs = mDvw->Recordset();
    });
    vb::resumeNext([&] { criterion = m_txtFind->Value(); });
    // An empty criterion matches nothing in particular: the view is only
    // brought in line with the recordset, without a message.
    if (criterion.isNull() || criterion.isEmpty() || vb::CStr(criterion).isEmpty()) {
        vb::resumeNext([&] {
            if (mDvw)
                mDvw->Sync();
        });
    } else {
        bool found = false;
        vb::resumeNext([&] {
            if (!rs)
                vb::raiseError(91);
            // A refusal comes back in this record, not as a raised error, so it is copied into Err
            // by hand; without that it would pass for a search that found nothing.
            vb::ErrInfo refused;
            found = basAdoSupport::FindRecord(rs, vb::CStr(criterion), direction, &refused);
            if (refused.number != 0)
                vb::Err().set(refused);
        });
        if (found) {
            vb::resumeNext([&] { mDvw->Sync(); });
        } else if (vb::Err().Number() == 0) {
            // A criterion the recordset refused is no search that found
            // nothing: its error is said below, in place of "Not found".
            vb::resumeNext([&] {
                forms::MsgBox(QStringLiteral("Not found"), forms::vbOKOnly, windowTitle());
            });
        }
    }
    // One message covers whatever failed above, a failed Sync included. The connection is null
    // when the table is gone.
    if (vb::Err().Number() != 0) {
        ado::ConnectionPtr connection = mDvw ? mDvw->Connection() : nullptr;
        vb::resumeNext([&] { basZebGrid::ShowError(connection, 0, QString()); });
    }
    vb::Err().Clear();
}

void frmFind::Close() {
    mDvw = nullptr;
    hide();
}

void frmFind::reject() {
    // Esc presses the close button.
    Close();
}

void frmFind::Unload() {
    mDvw = nullptr;
    // Set before close(), because closeEvent reads it to tell this close from one by the user.
    m_unloading = true;
    close();
}

void frmFind::closeEvent(QCloseEvent *event) {
    mDvw = nullptr;
    if (m_unloading) {
        event->accept();
        return;
    }
    // A close by the user only hides the dialog, so that the criterion stays.
    hide();
    event->ignore();
}

void frmFind::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The focus of the last use stays; the first time it is the criterion's.
    if (!focusWidget())
        m_txtFind->setFocus(Qt::OtherFocusReason);
}

void frmFind::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    ResizeControls();
}

void frmFind::ResizeControls() {
    const double scaleHeight = forms::pixelsToTwipsY(height());
    geo::place(*m_pic1, forms::pixelsToTwipsX(width()) - Pic1Width, 0, Pic1Width, scaleHeight);
    txt &box = *m_txtFind;
    geo::setWidth(box, geo::left(*m_pic1) - 2 * geo::left(box));
    geo::setHeight(box, scaleHeight - geo::top(box) - geo::left(box));
    geo::setLeft(*m_tbtDelete, geo::left(box) + geo::width(box) - geo::width(*m_tbtDelete));
    geo::setTop(*m_cmdClose, scaleHeight - geo::height(*m_cmdClose) - ButtonBottomMargin);
    // Stacks the buttons upwards from the bottom margin, last direction lowest. With a height of
    // 3120 and buttons of 375 the tops are 2595, 2220, 1845 and 1470, before rounding to pixels;
    // the lowest one lines up with the close button, also at 3120 - 375 - 150 = 2595.
    double top = scaleHeight - ButtonBottomMargin;
    for (int i = 3; i >= 0; --i) {
        rok2::tbt &button = *m_cmdFind[std::size_t(i)];
        top -= geo::height(button);
        geo::setTop(button, top);
    }
    geo::setTop(*m_tbtGrip, scaleHeight - geo::height(*m_tbtGrip));
}

} // namespace CorvaneVm2
