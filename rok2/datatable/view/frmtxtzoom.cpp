#include "rok2/datatable/view/frmtxtzoom.h"

#include "platform/forms/flexgrid.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/popuppresses.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/windowmessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace CorvaneVm2 {

namespace {

// The caret goes here on opening: the end of any shorter text.
constexpr int CaretPosition = 32767;

} // namespace

frmTxtZoom::frmTxtZoom(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmTxtZoom"));
    setWindowTitle(QStringLiteral("Text Zoom"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    setPalette(colours);

    txt1 = new QPlainTextEdit(this);
    txt1->setObjectName(QStringLiteral("txt1"));
    txt1->setFrameShape(QFrame::NoFrame);
    txt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt1->setLineWrapMode(QPlainTextEdit::NoWrap);
    txt1->installEventFilter(this);
    connect(txt1, &QPlainTextEdit::textChanged, this, [this] { textChanged(); });
    installEventFilter(this);
    resize(DesignSize());
}

frmTxtZoom::~frmTxtZoom() {
    watchPresses(false);
    if (rok2::basSubclassing::PopupHandle() == rok2::hwndOf(txt1))
        rok2::basSubclassing::UnhookTxtZoom();
}

QSize frmTxtZoom::DesignSize() {
    // 3135 x 1755 twips with the tool window's border and caption, which
    // here lie outside the widget: 110 twips across and 355 down.
    return {forms::twipsToPixelsX(3135 - 110), forms::twipsToPixelsY(1755 - 355)};
}

void frmTxtZoom::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    txt1->setGeometry(rect());
}

void frmTxtZoom::Init(dvw *owner, const vb::Variant &value) {
    bool left = false;
    const auto step = [&](const std::function<void()> &statement) {
        if (left)
            return;
        const vb::StepResult result = vb::runStep(statement, [] {
            const std::int32_t answer = basZebGrid::ReportError(QStringLiteral("Init"));
            if (answer == 4)
                return vb::ErrorAnswer::Retry;
            return answer == 5 ? vb::ErrorAnswer::GoOn : vb::ErrorAnswer::Leave;
        });
        left = result == vb::StepResult::Leave;
    };
    QPoint origin;
    step([&] { m_owner = owner; });
    step([&] { origin = owner->mapToGlobal(QPoint(0, 0)); });
    double top = 0;
    double leftEdge = 0;
    step([&] { top = forms::pixelsToTwipsY(origin.y()) + owner->CellTop() + owner->CellHeight(); });
    step([&] {
        leftEdge = forms::pixelsToTwipsX(origin.x()) + owner->CellLeft();
        // The size stays: the design size, or the user's while it is open.
        move(forms::twipsToPixelsX(leftEdge), forms::twipsToPixelsY(top));
    });
    step([&] {
        const QString text = value.isNull() ? QString() : vb::CStr(value);
        m_crlf = text.contains(QLatin1String("\r\n"));
        txt1->setPlainText(text);
        QTextCursor caret = txt1->textCursor();
        caret.setPosition(std::min(CaretPosition, txt1->document()->characterCount() - 1));
        txt1->setTextCursor(caret);
    });
    step([&] {
        txt1->show();
        m_keyPreview = true;
    });
    step([&] { rok2::basSubclassing::HookTxtZoom(this); });
    if (left)
        return;
    popupPresses::showActive(this, txt1, m_watching);
}

void frmTxtZoom::Done() {
    // Unhooked before hiding: the focus leaving the hidden editor is not the
    // user's leaving it.
    rok2::basSubclassing::UnhookTxtZoom();
    m_owner = nullptr;
    watchPresses(false);
    hide();
    unload();
}

void frmTxtZoom::unload() {
    m_keyPreview = false;
    txt1->clear();
    m_text.clear();
    m_crlf = false;
    resize(DesignSize());
}

void frmTxtZoom::textChanged() {
    QString text = txt1->toPlainText();
    if (text == m_text)
        return;
    m_text = text;
    if (!m_owner)
        return;
    if (m_crlf)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { m_owner->ActiveColumn()->setDisplayValue(vb::Variant(text)); });
    vb::Err().set(before);
}

void frmTxtZoom::focusLost() {
    popupPresses::closeAfterFocusLoss(this, m_owner, [this] { Done(); });
}

void frmTxtZoom::watchPresses(bool on) {
    popupPresses::watch(this, m_watching, on);
}

bool frmTxtZoom::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress && watched->isWidgetType()) {
        if (popupPresses::closes(this, txt1, m_watching, static_cast<QWidget *>(watched),
                                 static_cast<QMouseEvent *>(event)))
            Done();
        return false;
    }
    if (watched != this && watched != txt1)
        return false;
    if (type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const std::int16_t code = forms::FlexGrid::keyCodeOf(key);
        const std::int16_t shift = forms::FlexGrid::shiftOf(key->modifiers());
        if ((m_keyPreview || (watched == txt1 && shift == 0)) && (code == 27 || code == 115)) {
            Done();
            return true;
        }
        if (watched == txt1 && shift == 0 &&
            key->key() == rok2::qtKeyFromKeyCode(rok2::basSubclassing::FocusLostKey)) {
            // A menu of the editor's own (its context menu) takes the focus
            // only while it is open.
            if (QApplication::activePopupWidget())
                return true;
            focusLost();
            return true;
        }
        return false;
    }
    if (watched == txt1 && type == QEvent::FocusOut && isVisible() &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // A loss the hook let pass (to no window): hidden, still owned and hooked.
        hide();
        return false;
    }
    return false;
}

} // namespace CorvaneVm2
