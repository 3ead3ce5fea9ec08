// The common part of the table picker and the field picker: the grid of
// checked names with their aliases, OK, the close box that acts as OK, the
// layout and the caller's wait.
#include "tessary/sqlwindow/frmpicker.h"

#include "platform/forms/twips.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/general/screen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace tessary {

namespace {

constexpr int colChecked = 1;
constexpr int colName = 2;
constexpr int colAlias = 3;

int px(int twips) {
    return forms::twipsToPixelsX(twips);
}

} // namespace

frmPicker::frmPicker(QWidget *owner, const QString &tip, bool captionColumn,
                     const QString &nameCaption)
    // A dialog of its owner stays in front of it, as the window manager keeps
    // it: the user clicks the tree of the main window while the picker asks.
    : QWidget(owner, Qt::Dialog) {
    resize(px(6030), forms::twipsToPixelsY(4725));
    if (!tip.isEmpty()) {
        m_lblTip = new QLabel(tip, this);
        m_lblTip->setObjectName(QStringLiteral("lblTip"));
        m_lblTip->setWordWrap(true);
        m_lblTip->setFrameShape(QFrame::Box);
        m_lblTip->setMargin(2);
        m_lblTip->setAutoFillBackground(true);
        // The colours of tool tips.
        QPalette tipColours = m_lblTip->palette();
        tipColours.setColor(QPalette::Window, tipColours.color(QPalette::ToolTipBase));
        tipColours.setColor(QPalette::WindowText, tipColours.color(QPalette::ToolTipText));
        m_lblTip->setPalette(tipColours);
        m_lblTip->move(px(240), forms::twipsToPixelsY(120));
    }
    m_grd1 = forms::makeControl<grd>(this);
    m_grd1->setObjectName(QStringLiteral("grd1"));
    m_grd1->InitProperties();
    vb::resumeNext([&] { m_grd1->setCaptionCol(captionColumn); });
    vb::resumeNext([&] { m_grd1->setCols(3); });
    vb::resumeNext([&] { m_grd1->setRows(0); });
    vb::resumeNext([&] { m_grd1->setVarType(colChecked, vb::vbBoolean); });
    vb::resumeNext([&] { m_grd1->setReadOnly(colName, true); });
    vb::resumeNext([&] {
        m_grd1->setText(0, colName, nameCaption);
        m_grd1->setText(0, colAlias, QStringLiteral("Alias"));
        m_grd1->setColWidths(vb::Variant::array({360, captionColumn ? 2700 : 3600, 1500}, 1));
    });
    m_grd1->move(px(captionColumn ? 240 : 0), forms::twipsToPixelsY(captionColumn ? 960 : 0));

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->resize(px(1215), forms::twipsToPixelsY(375));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { ok(); });

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    layOut();
}

frmPicker::~frmPicker() = default;

frmPicker::Picked frmPicker::checkedRows() const {
    Picked picked;
    for (std::int32_t row = 1; row <= m_grd1->Rows(); ++row) {
        // A row whose cells cannot be read is left out.
        vb::resumeNext([&] {
            if (!vb::CBool(m_grd1->Value(row, colChecked)))
                return;
            const vb::Variant alias = m_grd1->Value(row, colAlias);
            picked.emplace_back(m_grd1->Text(row, colName),
                                alias.isNull() || alias.isEmpty() ? QString() : vb::CStr(alias));
        });
    }
    return picked;
}

void frmPicker::waitWhileVisible() {
    while (isVisible()) {
        Global::WaitForInput();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void frmPicker::ok() {
    // An alias still in the cell editor is written before the rows are read.
    m_cmdOK->setFocus(Qt::OtherFocusReason);
    vb::resumeNext([&] { confirmed(); });
    hide();
}

void frmPicker::closeEvent(QCloseEvent *event) {
    // The close box answers as OK does and keeps the rows for the next time.
    event->ignore();
    ok();
}

void frmPicker::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layOut();
}

void frmPicker::layOut() {
    const int gap = forms::twipsToPixelsY(60);
    const int bar = m_statusBar->sizeHint().height();
    m_statusBar->setGeometry(0, height() - bar, width(), bar);
    const int inner = height() - bar;
    int top = m_grd1->y();
    if (m_lblTip) {
        const int left = m_lblTip->x();
        const int labelWidth = std::max(0, width() - 2 * left);
        m_lblTip->resize(labelWidth, m_lblTip->heightForWidth(labelWidth));
        top = m_lblTip->geometry().bottom() + 1 + gap;
    }
    const int buttonHeight = std::max(m_cmdOK->height(), m_cmdOK->sizeHint().height());
    m_cmdOK->setGeometry((width() - m_cmdOK->width()) / 2, inner - gap - buttonHeight,
                         m_cmdOK->width(), buttonHeight);
    const int left = m_grd1->x();
    m_grd1->setGeometry(left, top, std::max(0, width() - 2 * left),
                        std::max(0, m_cmdOK->y() - gap - top));
}

} // namespace tessary
