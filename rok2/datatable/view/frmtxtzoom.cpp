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
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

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
    // A long text wraps at the window's width, so that all of it reads by
    // scrolling down only; a word wider than the window breaks anywhere.
    txt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txt1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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
    // A failure is said in the window the zoom opens from.
    const QString window = owner ? owner->Subject({}).window : QString();
    const auto step = [&](const std::function<void()> &statement) {
        if (left)
            return;
        const vb::StepResult result = vb::runStep(statement, [&window] {
            const std::int32_t answer = basZebGrid::ReportError(vb::Variant(window));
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
        move(forms::twipsToPixelsX(leftEdge), forms::twipsToPixelsY(top));
    });
    QString text;
    step([&] {
        text = value.isNull() ? QString() : vb::CStr(value);
        m_crlf = text.contains(QLatin1String("\r\n"));
        txt1->setPlainText(text);
        QTextCursor caret = txt1->textCursor();
        caret.setPosition(std::min(CaretPosition, txt1->document()->characterCount() - 1));
        txt1->setTextCursor(caret);
    });
    step([&] {
        const int cellTop = forms::twipsToPixelsY(top - owner->CellHeight());
        fitTo(text, owner->screen() ? owner->screen()->availableGeometry() : QRect(), cellTop);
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

QSize frmTxtZoom::TextSize(const QString &text, int widest) const {
    const QFontMetrics metrics = txt1->fontMetrics();
    int width = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        width = std::max(width, metrics.horizontalAdvance(line.toString()));
    }
    const int margin = 2 * int(std::ceil(txt1->document()->documentMargin()));
    const int bar = txt1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, txt1);
    // A little room after the longest line, so that the caret at its end
    // stays in sight; a wider text wraps at the widest the window may be.
    width += metrics.averageCharWidth();
    if (widest > 0)
        width = std::max(1, std::min(width, widest - margin - bar));
    QString shown = text;
    shown.remove(u'\r');
    const QRect unbounded(0, 0, width, std::numeric_limits<int>::max() / 4);
    const int height =
        std::max({metrics.boundingRect(unbounded, Qt::TextWordWrap, shown).height(),
                  metrics.boundingRect(unbounded, Qt::TextWrapAnywhere, shown).height(),
                  metrics.lineSpacing()});
    return {width + margin + bar, height + margin};
}

QSize frmTxtZoom::FrameExtra() const {
    // The window system's border and caption, once it has told them; until
    // then those the editor was designed with.
    if (const QWindow *window = windowHandle()) {
        const QMargins frame = window->frameMargins();
        if (!frame.isNull())
            return {frame.left() + frame.right(), frame.top() + frame.bottom()};
    }
    return {forms::twipsToPixelsX(110), forms::twipsToPixelsY(355)};
}

void frmTxtZoom::fitTo(const QString &text, const QRect &screen, int cellTop) {
    const QSize design = DesignSize();
    const QSize extra = FrameExtra();
    // At most half the screen wide: a longer text wraps into more lines.
    const int widest = screen.isEmpty() ? 0 : std::max(design.width(), screen.width() / 2);
    QSize size = TextSize(text, widest).expandedTo(design);
    if (screen.isEmpty()) {
        resize(size);
        return;
    }
    // The window with its frame, which its place is the place of.
    QSize outer = (size + extra).boundedTo(screen.size());
    const int least = design.height() + extra.height();
    // Under the cell, flush with its left, as long as the screen has the
    // room; a wider text moves it left, and a taller one goes above the cell
    // when there is more room there.
    const int x = std::max(screen.left(), std::min(pos().x(), screen.right() + 1 - outer.width()));
    int y = pos().y();
    const int below = screen.bottom() + 1 - y;
    const int above = cellTop - screen.top();
    if (outer.height() > below) {
        if (above > below) {
            outer.setHeight(std::max(std::min(outer.height(), above), least));
            y = std::max(screen.top(), cellTop - outer.height());
        } else {
            outer.setHeight(std::max(below, least));
            y = std::max(screen.top(), screen.bottom() + 1 - outer.height());
        }
    }
    resize((outer - extra).expandedTo(QSize(0, 0)));
    move(x, y);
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
