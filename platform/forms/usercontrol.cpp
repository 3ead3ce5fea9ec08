#include "platform/forms/usercontrol.h"

#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/forms/mousepointer.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QShowEvent>

namespace forms {

UserControl::UserControl(QWidget *parent) : QWidget(parent) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { focusChanged(old, now); });
}

// QObject would drop the connection only after QWidget has destroyed the
// children, and their losing the focus would call into a control already
// half gone.
UserControl::~UserControl() {
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QString UserControl::typeName() const {
    const QString name = QString::fromLatin1(metaObject()->className());
    return name == u"QWidget" ? QStringLiteral("UserControl") : name.section(u':', -1);
}

void UserControl::PropertyChanged(const QString &name) {
    if (auto extender = Extender())
        extender->noteChanged(name);
}

void UserControl::setScaleMode(int mode) {
    if (mode < vbUser || mode > vbHimetric)
        vb::raiseError(380);
    m_scaleMode = mode;
}

double UserControl::ScaleWidth() const {
    return convertScaleX(width(), vbPixels, m_scaleMode);
}

double UserControl::ScaleHeight() const {
    return convertScaleY(height(), vbPixels, m_scaleMode);
}

int UserControl::containerScale() const {
    auto extender = Extender();
    return extender ? extender->containerScaleMode() : int(vbTwips);
}

double UserControl::ScaleX(double width, int fromScale, int toScale) const {
    auto resolve = [this](int scale) {
        if (scale == -1)
            return m_scaleMode;
        if (scale == vbContainerPosition || scale == vbContainerSize)
            return containerScale();
        return scale;
    };
    return convertScaleX(width, resolve(fromScale), resolve(toScale));
}

double UserControl::ScaleY(double height, int fromScale, int toScale) const {
    auto resolve = [this](int scale) {
        if (scale == -1)
            return m_scaleMode;
        if (scale == vbContainerPosition || scale == vbContainerSize)
            return containerScale();
        return scale;
    };
    return convertScaleY(height, resolve(fromScale), resolve(toScale));
}

double UserControl::TextWidth(const QString &text) const {
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(QString(line).remove(u'\r')));
    return convertScaleX(widest, vbPixels, m_scaleMode);
}

double UserControl::TextHeight(const QString &text) const {
    const QFontMetricsF metrics(font());
    const auto lines = std::max<qsizetype>(1, text.count(u'\n') + 1);
    return convertScaleY(metrics.height() * double(lines), vbPixels, m_scaleMode);
}

QWidget *UserControl::ActiveControl() const {
    QWidget *focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus) ? focus : nullptr;
}

std::vector<std::shared_ptr<forms::Extender>> UserControl::ContainedControls() const {
    std::vector<std::shared_ptr<forms::Extender>> contained;
    const auto self = Extender();
    const auto form = self ? self->Parent() : nullptr;
    if (!form)
        return contained;
    for (const auto &e : form->Controls())
        if (e->Container() == self)
            contained.push_back(e);
    return contained;
}

void UserControl::setKeyPreview(bool preview) {
    if (preview == m_keyPreview)
        return;
    m_keyPreview = preview;
    // Key events go to the focus widget first: watch them all while previewing.
    if (preview)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool UserControl::eventFilter(QObject *watched, QEvent *event) {
    // A key goes to the focus widget first and, unhandled, up to its parents:
    // preview it at its first stop only.
    if (m_keyPreview && event->type() == QEvent::KeyPress &&
        watched == QApplication::focusWidget()) {
        auto *w = static_cast<QWidget *>(watched);
        if ((w == this || isAncestorOf(w)) && PreviewKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UserControl::setMousePointer(int pointer) {
    const QCursor cursor = cursorForPointer(pointer);
    m_mousePointer = pointer;
    if (pointer == vbDefault)
        unsetCursor();
    else if (pointer != vbCustom)
        setCursor(cursor);
}

void UserControl::runInitialize() {
    if (m_initialized)
        return;
    m_initialized = true;
    Initialize();
}

void UserControl::runTerminate() {
    if (m_terminated)
        return;
    m_terminated = true;
    Terminate();
}

void UserControl::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    Paint();
}

void UserControl::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Resize();
}

void UserControl::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Show();
}

void UserControl::focusChanged(QWidget *old, QWidget *now) {
    // A control told of this change before may have moved the focus on
    // already (a field that keeps it for text it cannot take): that move
    // has been told to every control, and this one is out of date.
    if (now && QApplication::focusWidget() != now)
        return;
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside && !m_hasFocus) {
        m_hasFocus = true;
        EnterFocus();
    } else if (!inside && m_hasFocus && now) { // not when the application loses the focus
        m_hasFocus = false;
        ExitFocus();
    }
}

} // namespace forms
