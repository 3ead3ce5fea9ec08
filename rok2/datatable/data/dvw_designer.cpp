// The services the data table offers a designer host that embeds it: the
// start-up view marks, the host's callback object, new columns, the size
// grip, the form view's area and the windows the host needs to know.

#include "platform/com/dispatch.h"
#include "platform/forms/imagelist.h"
#include "platform/forms/scale.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/tbt.h"
#include "rok2/foundation/windowhandle.h"

#include <QScrollBar>

#include <cmath>

namespace CorvaneVm2 {

namespace {

enum Service : int {
    MarkStartupView = 1,
    SetHostCallback = 3,
    AddColumn = 4,
    SetSizeGrip = 5,
    GetFormArea = 6,
    GetControlWindow = 7,
    GetToolbarWindow = 8,
    PressKey = 9,
};

// The native toolbar window the toolbar hosts: the native-window factory
// names each window it makes by its class.
QWidget *nativeToolbarWindow(QWidget *toolbar) {
    const auto children = toolbar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        if (child->objectName().compare(QLatin1String("ToolbarWindow32"), Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

// A widget's rectangle within the control, in twips.
struct TwipsRect {
    double left, top, width, height;
};

TwipsRect twipsRectIn(const QWidget *control, const QWidget *widget) {
    const QPoint origin = widget->mapTo(control, QPoint(0, 0));
    return {forms::pixelsToTwipsX(origin.x()), forms::pixelsToTwipsY(origin.y()),
            forms::pixelsToTwipsX(widget->width()), forms::pixelsToTwipsY(widget->height())};
}

} // namespace

vb::Variant dvw::Aux(const vb::Variant &v) {
    if (!v.isArray())
        return {};
    const vb::ErrInfo before = vb::Err().info();
    vb::Variant result;
    // An element the array lacks, or one that does not convert, only stops
    // its own step.
    auto hasElement = [&](std::int32_t index) {
        return v.lBound() <= index && index <= v.uBound();
    };
    double code = 0;
    const bool known = vb::resumeNext([&] {
        const vb::Variant &selector = v.at(0);
        if (!vb::IsNumeric(selector))
            vb::raiseError(13);
        code = vb::CDbl(selector);
    });
    // A code with a fraction, or out of any range, is no service.
    const int service = known && code >= 1 && code <= 9 && code == std::floor(code) ? int(code) : 0;
    switch (service) {
    case MarkStartupView:
        vb::resumeNext([&] {
            // Compared as the number it is: 2.5 is no form view, Null none.
            const vb::Variant &view = v.at(1);
            const bool formAtStartup = !view.isNull() && vb::CDbl(view) == double(FormView);
            auto picture = [&](const char *key) {
                return ImlTool->ListImages().Item(vb::Variant(QString::fromLatin1(key)))->Index();
            };
            forms::Buttons &buttons = tbr1->Buttons();
            buttons.Item(vb::Variant(QStringLiteral("Form")))
                ->setImage(picture(formAtStartup ? "FormAtStartup" : "Form"));
            buttons.Item(vb::Variant(QStringLiteral("Grid")))
                ->setImage(picture(formAtStartup ? "Grid" : "GridAtStartup"));
        });
        break;
    case SetHostCallback:
        vb::resumeNext([&] {
            const vb::Variant &callback = v.at(1);
            if (!callback.isObject())
                vb::raiseError(424);
            mHostCallback = callback.object();
        });
        break;
    case AddColumn:
        vb::resumeNext([&] {
            ColumnPtr column = std::make_shared<Column>();
            mColumns->Add(column);
            result = vb::Variant(column);
        });
        vb::resumeNext([&] { mintDesignedColumns = std::int16_t(mColumns->Count()); });
        break;
    case SetSizeGrip:
        vb::resumeNext([&] { mlngGripMode = vb::CLng(v.at(1)); });
        if (hasElement(2))
            vb::resumeNext([&] { mhwndDesigner = vb::CLng(v.at(2)); });
        vb::resumeNext([&] { layoutConstituents(); });
        break;
    case GetFormArea:
        vb::resumeNext([&] {
            const TwipsRect mark = twipsRectIn(this, cmdRsMark.get());
            const TwipsRect bar = twipsRectIn(this, vsc);
            const double innerWidth = forms::pixelsToTwipsX(width());
            vb::SafeArray area;
            area.elementType = vb::vbSingle;
            area.lowerBounds = {0};
            area.counts = {4};
            area.items = {
                float(ScaleX(mark.left + mark.width, forms::vbTwips, forms::vbPixels)),
                float(ScaleY(mark.top, forms::vbTwips, forms::vbPixels)),
                float(ScaleX(innerWidth - mark.width - bar.width, forms::vbTwips, forms::vbPixels) -
                      2),
                float(ScaleY(mark.height, forms::vbTwips, forms::vbPixels)),
            };
            result = vb::Variant(std::move(area));
        });
        break;
    case GetControlWindow:
        result = rok2::hwndOf(this);
        break;
    case GetToolbarWindow:
        vb::resumeNext([&] { result = rok2::hwndOf(nativeToolbarWindow(tbr1)); });
        break;
    case PressKey:
        vb::resumeNext([&] {
            std::int16_t keyCode = vb::CInt(v.at(1));
            const std::int16_t shift = vb::CInt(v.at(2));
            KeyDownHandler(keyCode, shift);
        });
        break;
    default:
        break;
    }
    vb::Err().set(before);
    return result;
}

std::int32_t dvw::HostHandle() const {
    if (mHostCallback) {
        const vb::ErrInfo before = vb::Err().info();
        std::int32_t handle = 0;
        const bool answered = vb::resumeNext([&] {
            handle = vb::CLng(com::callByName(mHostCallback, u"Handle", com::InvokeMethod));
        });
        vb::Err().set(before);
        if (answered)
            return handle;
    }
    return rok2::hwndOf(this);
}

} // namespace CorvaneVm2
