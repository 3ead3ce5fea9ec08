/*
 * Creates a native control inside a user control, relays the messages of both as events and drives
 * the control when it is a toolbar or a status bar. Create builds the window from the stored
 * class, text and styles and hooks it; Destroy undoes that and drops the drop-down menus. Each
 * menu is kept in a collection under its button's command id as text, with its window handle as
 * the item. A drop-down notice reaching OnParentMessage looks the menu up there and pops it up,
 * and the chosen item is sent back to this control as a command.
 */
#include "rok2/foundation/wct.h"

#include "platform/forms/propertybag.h"
#include "platform/forms/scale.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/foundation/baswct.h"
#include "rok2/foundation/nativestatusbar.h"
#include "rok2/foundation/nativetoolbar.h"
#include "rok2/foundation/windowmessages.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>

namespace rok2 {

namespace {

// The position is the class code that setClass takes, so the order must not change.
constexpr const char *ClassNames[] = {"Button", "ToolbarWindow32", "SysDateTimePick32",
                                      "msctls_trackbar32", "msctls_statusbar32"};

// Menu handles are stored as Long. An item of another type is not taken for a handle, so it is
// neither shown nor deleted.
bool isLong(const vb::Variant &value) {
    return value.varType() == vb::vbLong;
}

} // namespace

wct::wct(QWidget *parent) : forms::UserControl(parent) {
    setScaleMode(forms::vbPixels);
}

wct::~wct() {
    Destroy();
}

void wct::InitProperties() {
    m_className = defaultText();
    m_style = DefaultStyle;
    m_exStyle = 0;
    m_text = defaultText();
    m_class = 0;
    m_childHandleStored = 0;
}

// Fills the members directly rather than through the setters, so loading neither reports changes
// nor creates a window. The defaults must match those in WriteProperties, which decide what a
// saved form may leave out.
void wct::ReadProperties(forms::PropertyBag &bag) {
    m_className = vb::CStr(bag.ReadProperty(QStringLiteral("ClassName"), defaultText()));
    m_style = vb::CLng(bag.ReadProperty(QStringLiteral("Style"), DefaultStyle));
    m_exStyle = vb::CLng(bag.ReadProperty(QStringLiteral("ExStyle"), std::int32_t(0)));
    m_text = vb::CStr(bag.ReadProperty(QStringLiteral("Text"), defaultText()));
    m_class = vb::CLng(bag.ReadProperty(QStringLiteral("Class"), std::int32_t(0)));
    m_childHandleStored = vb::CLng(bag.ReadProperty(QStringLiteral("hWndChild"), std::int32_t(0)));
}

void wct::WriteProperties(forms::PropertyBag &bag) {
    bag.WriteProperty(QStringLiteral("ClassName"), m_className, defaultText());
    bag.WriteProperty(QStringLiteral("Style"), m_style, DefaultStyle);
    bag.WriteProperty(QStringLiteral("ExStyle"), m_exStyle, std::int32_t(0));
    bag.WriteProperty(QStringLiteral("Text"), m_text, defaultText());
    bag.WriteProperty(QStringLiteral("Class"), m_class, std::int32_t(0));
    bag.WriteProperty(QStringLiteral("hWndChild"), m_childHandleStored, std::int32_t(0));
}

// A new name rebuilds a hosted control that has a handle; in design mode an existing Window object
// is enough. The rebuild goes through Destroy, so menus and item bitmaps are lost with it.
void wct::setClassName(const QString &className) {
    if (className == m_className)
        return;
    m_className = className;
    PropertyChanged(QStringLiteral("ClassName"));
    // Without a Window yet the test itself fails, and nothing is made.
    if (m_window && (m_window->hwnd() != 0 || !Ambient().UserMode()))
        Create();
}

// Only stores the value, which the next Create uses. TbModifyStyle changes the bits of a toolbar
// that is already there.
void wct::setStyle(std::int32_t style) {
    m_style = style;
    PropertyChanged(QStringLiteral("Style"));
}

void wct::setExStyle(std::int32_t exStyle) {
    m_exStyle = exStyle;
    PropertyChanged(QStringLiteral("ExStyle"));
}

void wct::setText(const QString &text) {
    m_text = text;
    PropertyChanged(QStringLiteral("Text"));
}

// A known code also sets the class name, so 1 selects "ToolbarWindow32" and may rebuild the
// control at once. A code outside the table is stored but leaves the class name alone.
void wct::setClass(std::int32_t code) {
    m_class = code;
    if (code >= 0 && code < std::int32_t(std::size(ClassNames)))
        setClassName(QLatin1String(ClassNames[code]));
    PropertyChanged(QStringLiteral("Class"));
}

void wct::Create() {
    Destroy();
    // The Window object outlives Destroy and is reused, so its Message event is connected just
    // once.
    if (!m_window) {
        m_window = std::make_unique<Window>();
        m_window->Message.connect([this](std::int32_t &result, std::int32_t &message,
                                         std::int32_t &wParam, std::int32_t &lParam) {
            // Handlers get copies: of what they change, only the result flag travels back to the
            // window.
            std::int32_t m = message;
            std::int32_t w = wParam;
            std::int32_t l = lParam;
            ChildMessage.raise(result, m, w, l);
        });
    }
    // Raised before the members are read below, so a handler can still change class, text or
    // styles for this window. CreateEnd follows only if the window was made.
    CreateBegin.raise();
    const Hwnd made =
        m_window->Create(m_exStyle, m_className, m_text, m_style, 0, 0, width(), height(), hwnd());
    if (made == 0)
        return;
    basWct::HookWct(*this);
    CreateEnd.raise();
}

// Runs from Create, Terminate and the destructor, so it must cope with having nothing left to
// release. With no Window object yet the menus are kept, which lets menus added before the first
// Create survive it.
void wct::Destroy() {
    if (m_window) {
        // Unhooking comes first, while the window still has its handle.
        if (m_window->hwnd() != 0)
            basWct::UnhookWct(*this);
        m_window->Destroy();
        if (m_tbMenu) {
            for (const vb::Variant &item : *m_tbMenu) {
                if (isLong(item))
                    delete menuFromHandle(vb::CLng(item));
            }
            m_tbMenu.reset();
        }
    }
    m_bitmaps.clear();
}

Hwnd wct::hWndChild() const {
    return requireWindow().hwnd();
}

// Error 91 is the run-time's "object variable not set". Toolbar and status bar members that look
// up their control through here raise it before the first Create; later, a hosted control of
// another class gives them nullptr and they do nothing or return false or 0.
Window &wct::requireWindow() const {
    if (!m_window)
        vb::raiseError(91);
    return *m_window;
}

NativeToolbar *wct::toolbar() const {
    return qobject_cast<NativeToolbar *>(requireWindow().widget());
}

NativeStatusBar *wct::statusBar() const {
    return qobject_cast<NativeStatusBar *>(requireWindow().widget());
}

// Gives nullptr too when the handle belongs to a widget that is not a menu.
QMenu *wct::menuFromHandle(std::int32_t handle) {
    return qobject_cast<QMenu *>(widgetFromHwnd(handle));
}

bool wct::TbAddButton(std::int32_t commandId, std::int32_t state, std::int32_t style,
                      const QString &caption, std::int32_t image) {
    NativeToolbar *bar = toolbar();
    // State and style keep only their low byte: 0x104 is passed on as 4.
    return bar && bar->addButton(commandId, state & 0xFF, style & 0xFF, caption, image);
}

void wct::TbDeleteButtonMenu(std::int32_t commandId) {
    if (!m_tbMenu)
        return;
    const QString key = QString::number(commandId);
    if (!m_tbMenu->containsKey(key))
        return;
    // The menu is deleted through its handle before the entry goes, since the entry is the only
    // record of that handle here.
    const vb::Variant item = m_tbMenu->Item(key);
    if (isLong(item))
        delete menuFromHandle(vb::CLng(item));
    m_tbMenu->Remove(key);
}

// The button's menu is made with its first item and reused for later ones. A run-time error on the
// way, such as a failed picture lookup, ends in false instead of reaching the caller.
bool wct::TbAddButtonMenuItem(std::int32_t commandId, std::int32_t itemId, const QString &caption,
                              const vb::Variant &image) {
    try {
        if (!m_tbMenu)
            m_tbMenu = std::make_shared<com::Collection>();
        const QString key = QString::number(commandId);
        QMenu *menu = nullptr;
        if (m_tbMenu->containsKey(key) && isLong(m_tbMenu->Item(key)))
            menu = menuFromHandle(vb::CLng(m_tbMenu->Item(key)));
        if (!menu) {
            menu = new QMenu(this);
            m_tbMenu->Add(vb::Variant(std::int32_t(hwndOf(menu))), key);
        }
        // The item's bitmap: 0 none, -1 one that could not be had.
        std::int32_t bitmap = 0;
        QPixmap picture;
        if (!image.isMissing() && !IsOldWindows()) {
            // Without an image list the argument itself is the bitmap number. With one, the
            // picture is painted on the menu's background colour and the number is its 1-based
            // place in m_bitmaps: the first picture gets 1. Entries stay there until Destroy, so
            // earlier numbers remain valid.
            if (!m_menuImages) {
                try {
                    bitmap = vb::CLng(image);
                } catch (const vb::VbError &) {
                    bitmap = -1;
                }
            } else {
                const QBrush brush = menu->palette().brush(QPalette::Window);
                picture = IconToBitmap(m_menuImages->listImage(image), m_menuImages->imageWidth(),
                                       m_menuImages->imageHeight(), brush);
                m_bitmaps.append(picture);
                bitmap = std::int32_t(m_bitmaps.size());
            }
        }
        auto *action = new QAction(menu);
        // showMenu reads the id back from here; an action without data would send no command.
        action->setData(itemId);
        if (IsOldWindows() || !caption.isEmpty())
            action->setText(caption);
        if (!picture.isNull())
            action->setIcon(QIcon(picture));
        action->setProperty("hbmpItem", bitmap);
        menu->addAction(action);
        return true;
    } catch (const vb::VbError &) {
        return false;
    }
}

std::int32_t wct::TbSetExtendedStyle(std::int32_t exStyle) {
    NativeToolbar *bar = toolbar();
    return bar ? bar->setExtendedStyle(exStyle) : 0;
}

void wct::TbModifyStyle(std::int32_t bits, bool set) {
    NativeToolbar *bar = toolbar();
    if (!bar)
        return;
    const std::int32_t style = windowStyle(bar);
    // Changes only the given bits: setting 0x800 on 0x50000000 gives 0x50000800, and clearing it
    // restores the old value.
    setWindowStyle(bar, set ? (style | bits) : (style & ~bits));
}

void wct::TbSetImageList(ImageListSourcePtr images, bool buttonsOnly) {
    // The toolbar takes its copy of the pointer before the move below empties it. The menu list
    // serves items added from now on; existing items keep their pictures.
    if (NativeToolbar *bar = toolbar())
        bar->setImageList(images);
    if (!buttonsOnly)
        m_menuImages = std::move(images);
}

void wct::showMenu(QMenu *menu, const QPoint &global) {
    // exec runs its own event loop, in which this control may be deleted, so the pointer is tested
    // before anything else is touched. A menu closed without a choice gives no action.
    QPointer<wct> self(this);
    QAction *chosen = menu->exec(global);
    if (!self || !chosen || !chosen->data().isValid())
        return;
    // The chosen item comes back to the owner window as a command.
    CommandEvent command(chosen->data().toInt(), 0);
    QCoreApplication::sendEvent(this, &command);
}

void wct::TbPopup(const vb::Variant &menu, std::int32_t &commandId, const vb::Variant &flags,
                  const vb::Variant &defaultMenu) {
    Q_UNUSED(flags);
    Q_UNUSED(defaultMenu);
    NativeToolbar *bar = toolbar();
    const QRect button = bar ? bar->buttonRect(commandId) : QRect();
    if (!isLong(menu))
        return;
    QMenu *popup = menuFromHandle(vb::CLng(menu));
    QWidget *hosted = hostedWidget();
    if (!popup || !hosted)
        return;
    const QPoint origin = hosted->mapToGlobal(QPoint(0, 0));
    // QRect's bottom() is the last row inside, so + 1 steps below the button and + 2 leaves a gap:
    // a button at top 0 and 22 high puts the menu at 24. If no toolbar is hosted the empty
    // rectangle has bottom -1, and the menu opens 2 pixels below the control's top.
    showMenu(popup, origin + QPoint(button.left(), button.bottom() + 1 + 2));
}

// Sends no command afterwards, unlike the handle overload, and needs a hosted toolbar to find the
// place.
void wct::TbPopup(QMenu *menu, std::int32_t commandId) {
    NativeToolbar *bar = toolbar();
    if (!menu || !bar)
        return;
    const QRect button = bar->buttonRect(commandId);
    const QPoint local = bar->mapTo(this, QPoint(button.left(), button.bottom() + 1 + 2));
    menu->exec(mapToGlobal(local));
}

bool wct::TbModifyButton(std::int32_t commandId, const vb::Variant &state, const vb::Variant &style,
                         const vb::Variant &caption, const vb::Variant &image,
                         const vb::Variant &width) {
    NativeToolbar *bar = toolbar();
    if (!bar)
        return false;
    NativeToolbar::ButtonInfo info;
    // A missing argument becomes a marker value whose field stays out of the mask. Passing -1 for
    // state, style or width therefore also means "leave it", while image has its own marker, so -1
    // is a real image value.
    const std::int32_t newState = state.isMissing() ? -1 : vb::CLng(state);
    const std::int32_t newStyle = style.isMissing() ? -1 : vb::CLng(style);
    // One NUL character marks an unchanged caption, so an empty text can still be used to clear
    // it.
    const QString keepCaption(QChar(0));
    const QString newCaption = caption.isMissing() ? keepCaption : vb::CStr(caption);
    const std::int32_t newImage = image.isMissing() ? KeepImage : vb::CLng(image);
    const std::int32_t newWidth = width.isMissing() ? -1 : vb::CLng(width);
    if (newState != -1) {
        info.mask |= NativeToolbar::TBIF_STATE;
        info.state = newState & 0xFF;
    }
    if (newStyle != -1) {
        info.mask |= NativeToolbar::TBIF_STYLE;
        info.style = newStyle & 0xFF;
    }
    if (newCaption != keepCaption) {
        info.mask |= NativeToolbar::TBIF_TEXT;
        info.text = newCaption;
    }
    if (newImage != KeepImage) {
        info.mask |= NativeToolbar::TBIF_IMAGE;
        info.image = newImage;
    }
    if (newWidth != -1) {
        info.mask |= NativeToolbar::TBIF_SIZE;
        info.width = newWidth & 0xFFFF;
    }
    const bool done = bar->setButtonInfo(commandId, info);
    // Runs even when the change was refused.
    bar->autoSize();
    return done;
}

bool wct::TbSetButtonWidth(std::int32_t minimum, std::int32_t maximum) {
    NativeToolbar *bar = toolbar();
    return bar && bar->setButtonWidth(minimum & 0xFFFF, maximum & 0xFFFF);
}

bool wct::SbSetParts(const vb::Variant &rightEdges) {
    NativeStatusBar *bar = statusBar();
    QList<int> parts;
    // Anything but an array gives an empty list. The bounds come from the array, so it need not
    // start at 0.
    if (rightEdges.isArray()) {
        for (std::int32_t i = rightEdges.lBound(); i <= rightEdges.uBound(); ++i)
            parts.append(vb::CLng(rightEdges.at(i)));
    }
    return bar && bar->setParts(parts);
}

bool wct::SbSimple() const {
    NativeStatusBar *bar = statusBar();
    return bar && bar->isSimple();
}

void wct::setSbSimple(bool simple) {
    if (NativeStatusBar *bar = statusBar())
        bar->setSimple(simple);
}

void wct::OnParentMessage(std::int32_t &result, std::int32_t message, std::int32_t wParam,
                          std::int32_t lParam) {
    // Handlers work on copies, so the tests below see the message as it arrived; only the result
    // flag goes back to the caller.
    std::int32_t m = message;
    std::int32_t w = wParam;
    std::int32_t l = lParam;
    ParentMessage.raise(result, m, w, l);
    // The notice's details travel in the event set by setCurrentEvent, not in the parameters. Its
    // type must be checked before the cast.
    if (message == msg::WM_NOTIFY && m_currentEvent &&
        m_currentEvent->type() == NotifyEvent::eventType()) {
        const auto *notify = static_cast<const NotifyEvent *>(m_currentEvent);
        if (notify->code != msg::TBN_DROPDOWN || !m_tbMenu)
            return;
        std::int32_t commandId = notify->item;
        const QString key = QString::number(commandId);
        if (!m_tbMenu->containsKey(key))
            return;
        TbPopup(m_tbMenu->Item(key), commandId);
    } else if (message == msg::WM_COMMAND) {
        std::int32_t id = wParam;
        Click.raise(id);
    }
}

bool wct::IsOldWindows() {
    // Every system this runs on draws pictures in menu items.
    if (!m_oldWindowsKnown) {
        m_oldWindows = false;
        m_oldWindowsKnown = true;
    }
    return m_oldWindows;
}

QPixmap wct::IconToBitmap(const QIcon &icon, int width, int height, const QBrush &brush) const {
    // At least one pixel each way, since a pixmap without size cannot be painted on. The fill
    // matters because a new pixmap starts with undefined content.
    QPixmap bitmap(qMax(1, width), qMax(1, height));
    QPainter painter(&bitmap);
    painter.fillRect(bitmap.rect(), brush);
    icon.paint(&painter, bitmap.rect());
    return bitmap;
}

// The first show makes the control; later ones keep the one that is there.
void wct::Show() {
    if (!m_window || m_window->hwnd() == 0)
        Create();
}

void wct::Resize() {
    if (QWidget *hosted = hostedWidget())
        hosted->setGeometry(0, 0, width(), height());
}

void wct::EnterFocus() {
    if (QWidget *hosted = hostedWidget())
        hosted->setFocus(Qt::OtherFocusReason);
}

void wct::Terminate() {
    Destroy();
}

} // namespace rok2
