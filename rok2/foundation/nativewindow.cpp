/*
 * Makes widgets from window class names and keeps window styles in step with widget state. A
 * lower-cased name finds its creator in a shared table, and the new widget gets its name, extended
 * style and geometry before the style that may show it; the text comes last. Widgets derived from
 * NativeControl hold style and text themselves, while others hold the style as a dynamic property
 * and the text as window title.
 */
#include "rok2/foundation/nativewindow.h"

#include "rok2/foundation/nativebutton.h"
#include "rok2/foundation/nativedatepicker.h"
#include "rok2/foundation/nativestatusbar.h"
#include "rok2/foundation/nativetoolbar.h"
#include "rok2/foundation/nativetrackbar.h"

#include <QHash>
#include <QVariant>

namespace rok2 {

namespace {

constexpr char StyleProperty[] = "_rok_style";

// Built on the first call, so a registration made during static initialization still finds the
// table. Keys must be lower case, because the lookups lower the name they are given.
QHash<QString, NativeWindowFactory::Creator> &classes() {
    static QHash<QString, NativeWindowFactory::Creator> table = {
        {QStringLiteral("button"), [](QWidget *p) -> QWidget * { return new NativeButton(p); }},
        {QStringLiteral("toolbarwindow32"),
         [](QWidget *p) -> QWidget * { return new NativeToolbar(p); }},
        {QStringLiteral("sysdatetimepick32"),
         [](QWidget *p) -> QWidget * { return new NativeDatePicker(p); }},
        {QStringLiteral("msctls_trackbar32"),
         [](QWidget *p) -> QWidget * { return new NativeTrackbar(p); }},
        {QStringLiteral("msctls_statusbar32"),
         [](QWidget *p) -> QWidget * { return new NativeStatusBar(p); }},
    };
    return table;
}

} // namespace

void NativeWindowFactory::registerClass(const QString &className, Creator creator) {
    classes().insert(className.toLower(), creator);
}

bool NativeWindowFactory::isRegistered(const QString &className) {
    return classes().contains(className.toLower());
}

QWidget *NativeWindowFactory::create(std::int32_t exStyle, const QString &className,
                                     const QString &text, std::int32_t style, const QRect &rect,
                                     QWidget *parent) {
    // For an unknown name value() gives a null function pointer.
    const Creator creator = classes().value(className.toLower());
    if (!creator)
        return nullptr;
    QWidget *widget = creator(parent);
    widget->setObjectName(className);
    widget->setProperty("_rok_exstyle", exStyle);
    widget->setGeometry(rect);
    setWindowStyle(widget, style);
    if (auto *native = dynamic_cast<NativeControl *>(widget))
        native->setNativeText(text);
    else
        widget->setWindowTitle(text);
    return widget;
}

std::int32_t windowStyle(const QWidget *widget) {
    if (!widget)
        return 0;
    std::int32_t style = 0;
    if (auto *native = dynamic_cast<const NativeControl *>(widget))
        style = native->nativeStyle();
    else
        style = widget->property(StyleProperty).toInt();
    // The stored bits may be out of date after a plain show() or setEnabled(), so both are rebuilt
    // from the widget. isHidden() ignores the parents: a child shown inside a hidden window still
    // reports WS_VISIBLE.
    style &= ~(WS_VISIBLE | WS_DISABLED);
    if (!widget->isHidden())
        style |= WS_VISIBLE;
    if (!widget->isEnabled())
        style |= WS_DISABLED;
    return style;
}

void setWindowStyle(QWidget *widget, std::int32_t style) {
    if (!widget)
        return;
    if (auto *native = dynamic_cast<NativeControl *>(widget))
        native->setNativeStyle(style);
    else
        widget->setProperty(StyleProperty, style);
    widget->setEnabled(!(style & WS_DISABLED));
    widget->setVisible(style & WS_VISIBLE);
}

} // namespace rok2
