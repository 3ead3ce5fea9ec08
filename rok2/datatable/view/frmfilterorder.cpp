#include "rok2/datatable/view/frmfilterorder.h"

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

#include <QApplication>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace CorvaneVm2 {

namespace geo = dialogGeometry;

namespace {

constexpr double Pic1Width = 1815;
constexpr int Disabled = 0;

} // namespace

frmFilterOrder::frmFilterOrder(QWidget *parent)
    : QDialog(parent), m_pic1(new QWidget(this)), m_txtFilter(forms::makeControl<txt>()),
      m_txtOrder(forms::makeControl<txt>()), m_cmdOk(new QPushButton(m_pic1)),
      m_cmdCancel(new QPushButton(m_pic1)) {
    setObjectName(QStringLiteral("frmFilterOrder"));
    resize(forms::twipsToPixelsX(7620), forms::twipsToPixelsY(4680));

    m_txtFilter->setParent(this);
    m_txtOrder->setParent(this);
    m_txtFilter->setObjectName(QStringLiteral("txtFilter"));
    // Alt with the underlined letter goes to the box, as it does to a
    // button; it types nothing into the box that has the keyboard.
    m_txtFilter->setCaption(QStringLiteral("&Filter"));
    m_txtOrder->setObjectName(QStringLiteral("txtOrder"));
    m_txtOrder->setCaption(QStringLiteral("&Order By"));
    for (txt *box : {m_txtFilter.get(), m_txtOrder.get()}) {
        box->setMultiLine(true);
        box->setLabelAlign(1);
        box->setLabelWidth(5175);
    }
    geo::place(*m_txtFilter, 120, 240, 5175, 1965);
    geo::place(*m_txtOrder, 120, 2400, 5175, 1995);

    m_tbtFilter = dialogPictures::pictureButton(this, QStringLiteral("tbtFilter"),
                                                dialogPictures::cross(), 1);
    geo::place(*m_tbtFilter, 4440, 120, 330, 330);
    m_tbtOrder =
        dialogPictures::pictureButton(this, QStringLiteral("tbtOrder"), dialogPictures::cross(), 1);
    geo::place(*m_tbtOrder, 4560, 2280, 330, 330);

    m_pic1->setObjectName(QStringLiteral("pic1"));
    dialogPictures::addSunkenEdge(m_pic1);
    m_words = std::make_unique<WordToolbar>(WordToolbar::Flavour::FilterOrder, m_pic1);
    geo::place(m_words->Host(), 120, 30, 1650, 1335);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setText(QStringLiteral("O&K"));
    m_cmdOk->setDefault(true);
    m_cmdOk->setEnabled(false);
    geo::place(*m_cmdOk, 600, 3645, 1095, 375);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    geo::place(*m_cmdCancel, 600, 4110, 1095, 375);
    m_tbtGrip = forms::makeControl<rok2::tbt>(m_pic1);
    m_tbtGrip->setObjectName(QStringLiteral("tbtGrip"));
    m_tbtGrip->setButtonPicture(rok2::tbt::GlyphSizeGrip);
    geo::place(*m_tbtGrip, Pic1Width - 255, 0, 255, 255);

    // Words go into the box that has the focus; in the order box a word
    // other than DESC starts a new item of the list.
    m_words->Target = [this] { return FocusedBox(); };
    m_words->Separator = [this](const txt &box, const QString &word) {
        return &box == m_txtOrder.get() && word != QLatin1String("DESC") ? QStringLiteral(", ")
                                                                         : QStringLiteral(" ");
    };
    m_words->WordChosen.connect([this] { m_cmdOk->setEnabled(true); });

    // The toolbar offers what fits the focused box.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusMoved(now); });
    for (txt *box : {m_txtFilter.get(), m_txtOrder.get()})
        box->KeyDown.connect([this](std::int16_t &, std::int16_t &) { m_cmdOk->setEnabled(true); });

    m_tbtFilter->Click.connect([this] { EmptyBox(*m_txtFilter); });
    m_tbtOrder->Click.connect([this] { EmptyBox(*m_txtOrder); });
    connect(m_cmdOk, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { Cancel(); });

    setTabOrder(m_txtFilter.get(), m_txtOrder.get());
    setTabOrder(m_txtOrder.get(), m_cmdOk);
    setTabOrder(m_cmdOk, m_cmdCancel);
    Load();
}

frmFilterOrder::~frmFilterOrder() {
    // Hidden while the toolbar still exists: hiding moves the focus, and the
    // boxes' focus handlers set the toolbar's buttons.
    hide();
}

void frmFilterOrder::Load() {
    m_cmdCancel->setText(basLocale::LoadLocalString(2302));
    m_tbtFilter->setToolTip(basLocale::LoadLocalString(2601));
    m_tbtOrder->setToolTip(basLocale::LoadLocalString(2602));
    m_loaded = true;
}

void frmFilterOrder::ShowFor(dvw *table) {
    const vb::ErrInfo before = vb::Err().info();
    if (!m_loaded)
        Load();
    mDvw = table;
    vb::resumeNext([&] {
        setWindowTitle(
            vb::CStr(com::callByName(table->ParentForm(), u"Caption", com::InvokePropertyGet)));
    });
    vb::resumeNext([&] { m_txtFilter->LetValue(table->Filter()); });
    vb::resumeNext([&] {
        m_txtOrder->LetValue(table->OrderBy());
        // The order box shows the order in effect.
        if (m_txtOrder->Text().isEmpty())
            m_txtOrder->LetValue(table->SqlOrderBy());
    });
    m_cmdOk->setEnabled(false);
    m_words->Build(table);
    vb::Err().set(before);
    if (isVisible())
        return;
    showAndApply();
}

void frmFilterOrder::showAndApply() {
    const QPointer<frmFilterOrder> self(this);
    m_applying = false;
    forms::showModal(this);
    if (!self || !m_applying || !mDvw)
        return;
    m_applying = false;
    ApplyToTable();
}

txt *frmFilterOrder::FocusedBox() const {
    const QWidget *focused = focusWidget();
    for (txt *box : {m_txtFilter.get(), m_txtOrder.get()})
        if (focused && box->isAncestorOf(focused))
            return box;
    return nullptr;
}

void frmFilterOrder::focusMoved(QWidget *now) {
    // A menu opening or the dialog losing its activation leaves the box the
    // focused control of the dialog: no change for the toolbar.
    if (!now || now->window() != this)
        return;
    txt *box = nullptr;
    for (txt *candidate : {m_txtFilter.get(), m_txtOrder.get()})
        if (candidate->isAncestorOf(now))
            box = candidate;
    if (box == m_focusedBox)
        return;
    using WT = WordToolbar;
    if (m_focusedBox == m_txtFilter.get()) {
        m_words->SetButtonState(WT::Fields, Disabled);
        m_words->SetButtonState(WT::RelOps, WT::StateHidden);
        m_words->SetButtonState(WT::Ops, WT::StateHidden);
    } else if (m_focusedBox == m_txtOrder.get()) {
        m_words->SetButtonState(WT::Fields, Disabled);
        m_words->SetButtonState(WT::Order, WT::StateHidden);
    }
    m_focusedBox = box;
    if (box == m_txtFilter.get()) {
        for (int group : {WT::Fields, WT::RelOps, WT::Ops})
            m_words->SetButtonState(group, WT::StateEnabled);
    } else if (box == m_txtOrder.get()) {
        m_words->SetButtonState(WT::Fields, WT::StateEnabled);
        m_words->SetButtonState(WT::Order, WT::StateEnabled);
    }
}

void frmFilterOrder::EmptyBox(txt &box) {
    vb::resumeNext([&] { box.LetValue(QString()); });
    vb::resumeNext([&] { box.setFocus(Qt::OtherFocusReason); });
    m_cmdOk->setEnabled(true);
    vb::Err().Clear();
}

void frmFilterOrder::Apply() {
    // Off screen first: the open runs once the modal dialog is gone.
    m_applying = true;
    hide();
}

void frmFilterOrder::ApplyToTable() {
    vb::Err().Clear();
    QPointer<dvw> table = mDvw;
    vb::resumeNext([&] {
        if (!table)
            vb::raiseError(91);
        table->setFilter(m_txtFilter->Text());
    });
    vb::resumeNext([&] {
        if (!table)
            vb::raiseError(91);
        table->setOrderBy(m_txtOrder->Text());
    });
    if (!table) {
        vb::Err().Clear();
        Cancel();
        return;
    }
    vb::Err().Clear();
    // The table's window may close while the open runs, the dialog with it:
    // then nothing follows.
    const QPointer<frmFilterOrder> self(this);
    table->RefreshThen([self, table](const vb::ErrInfo &failure) {
        if (self)
            self->applied(table, failure);
    });
}

void frmFilterOrder::applied(dvw *table, const vb::ErrInfo &failure) {
    const ado::ConnectionPtr connection = table ? table->Connection() : nullptr;
    if (!table || (failure.number == 0 && !basAdoSupport::HasErrors(connection))) {
        vb::Err().Clear();
        Cancel();
        return;
    }
    // The dialog comes back with both texts, to be corrected.
    const QPointer<frmFilterOrder> self(this);
    vb::Err().set(failure);
    vb::resumeNext([&] { basZebGrid::ShowError(connection, 0, QString()); });
    vb::Err().Clear();
    if (!self || !mDvw || !m_loaded)
        return;
    // Shown again with the texts as typed: OK tries them again.
    m_cmdOk->setEnabled(true);
    showAndApply();
}

void frmFilterOrder::Cancel() {
    // The filter box has the focus at the next opening.
    m_txtFilter->setFocus(Qt::OtherFocusReason);
    mDvw = nullptr;
    hide();
}

void frmFilterOrder::reject() {
    Cancel();
}

void frmFilterOrder::Unload() {
    m_unloading = true;
    close();
    m_unloading = false;
}

void frmFilterOrder::closeEvent(QCloseEvent *event) {
    // Closed by the user or unloaded by the table: either way the form
    // unloads; the table loads it again at its next opening.
    m_txtFilter->setFocus(Qt::OtherFocusReason);
    mDvw = nullptr;
    vb::resumeNext([&] { m_words->Host().Destroy(); });
    vb::Err().Clear();
    m_loaded = false;
    event->accept();
}

void frmFilterOrder::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Every opening starts in the filter box.
    m_txtFilter->setFocus(Qt::OtherFocusReason);
}

void frmFilterOrder::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    ResizeControls();
}

void frmFilterOrder::ResizeControls() {
    const double scaleHeight = forms::pixelsToTwipsY(height());
    geo::place(*m_pic1, forms::pixelsToTwipsX(width()) - Pic1Width, 0, Pic1Width, scaleHeight);
    txt &filter = *m_txtFilter;
    txt &order = *m_txtOrder;
    geo::setWidth(filter, geo::left(*m_pic1) - 2 * geo::left(filter));
    geo::setHeight(filter, scaleHeight / 2 - geo::top(filter) - geo::left(filter));
    geo::setWidth(order, geo::width(filter));
    geo::setTop(order, geo::height(filter) + 2 * geo::top(filter));
    geo::setHeight(order, geo::height(filter));
    geo::setLeft(*m_tbtFilter, geo::left(filter) + geo::width(filter) - geo::width(*m_tbtFilter));
    geo::setLeft(*m_tbtOrder, geo::left(*m_tbtFilter));
    geo::setTop(*m_tbtOrder, geo::top(order) - 120);
    geo::setTop(*m_cmdCancel, scaleHeight - geo::height(*m_cmdCancel) - 150);
    geo::setTop(*m_cmdOk, geo::top(*m_cmdCancel) - geo::height(*m_cmdOk) - 90);
    geo::setTop(*m_tbtGrip, scaleHeight - geo::height(*m_tbtGrip));
}

} // namespace CorvaneVm2
