#pragma once

#include "platform/com/collection.h"
#include "platform/com/event.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/variant.h"
#include "rok2/foundation/imagelistsource.h"
#include "rok2/foundation/window.h"

#include <QList>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <memory>

class QMenu;

namespace rok2 {

class NativeStatusBar;
class NativeToolbar;

// Hosts one native control of any registered class (class codes 0 "Button",
// 1 "ToolbarWindow32", 2 "SysDateTimePick32", 3 "msctls_trackbar32",
// 4 "msctls_statusbar32") over its whole area. The hosted control's messages
// come out as ChildMessage, the host's own as ParentMessage; commands of the
// control and its menus as Click. Carries the members of toolbars (buttons,
// drop-down menus with pictures, styles, image list) and of status bars
// (parts, simple mode). Sizes are pixels.
class wct : public forms::UserControl {
    Q_OBJECT
public:
    static constexpr std::int32_t DefaultStyle = 0x50000000; // WS_CHILD Or WS_VISIBLE
    // The default class name and text: one double quote.
    static QString defaultText() { return QStringLiteral("\""); }
    // What TbModifyButton leaves as it is.
    static constexpr std::int32_t KeepImage = -1097;

    explicit wct(QWidget *parent = nullptr);
    ~wct() override;

    QString ClassName() const { return m_className; }
    void setClassName(const QString &className);
    std::int32_t Style() const { return m_style; }
    void setStyle(std::int32_t style);
    std::int32_t ExStyle() const { return m_exStyle; }
    void setExStyle(std::int32_t exStyle);
    QString Text() const { return m_text; }
    void setText(const QString &text);
    std::int32_t Class() const { return m_class; }
    void setClass(std::int32_t code);

    void Create();
    void Destroy();
    Hwnd hwnd() const { return hwndOf(this); }
    Hwnd hWndChild() const;

    bool TbAddButton(std::int32_t commandId, std::int32_t state, std::int32_t style,
                     const QString &caption, std::int32_t image);
    void TbDeleteButtonMenu(std::int32_t commandId);
    bool TbAddButtonMenuItem(std::int32_t commandId, std::int32_t itemId, const QString &caption,
                             const vb::Variant &image = vb::Variant::missing());
    std::int32_t TbSetExtendedStyle(std::int32_t exStyle);
    void TbModifyStyle(std::int32_t bits, bool set);
    void TbSetImageList(ImageListSourcePtr images, bool buttonsOnly = false);
    void TbSetImageList(const forms::ImageListPtr &images, bool buttonsOnly = false) {
        TbSetImageList(std::make_shared<FormsImageListSource>(images), buttonsOnly);
    }
    // Shows a menu (a menu handle) under the button.
    void TbPopup(const vb::Variant &menu, std::int32_t &commandId,
                 const vb::Variant &flags = vb::Variant::missing(),
                 const vb::Variant &defaultMenu = vb::Variant::missing());
    // Shows a form's menu under the button; its own actions answer.
    void TbPopup(QMenu *menu, std::int32_t commandId);
    std::shared_ptr<com::Collection> TbMenu() const { return m_tbMenu; }
    void setTbMenu(std::shared_ptr<com::Collection> menus) { m_tbMenu = std::move(menus); }
    bool TbModifyButton(std::int32_t commandId, const vb::Variant &state = vb::Variant::missing(),
                        const vb::Variant &style = vb::Variant::missing(),
                        const vb::Variant &caption = vb::Variant::missing(),
                        const vb::Variant &image = vb::Variant::missing(),
                        const vb::Variant &width = vb::Variant::missing());
    bool TbSetButtonWidth(std::int32_t minimum, std::int32_t maximum);
    bool SbSetParts(const vb::Variant &rightEdges);
    bool SbSimple() const;
    void setSbSimple(bool simple);

    // ParentMessage and ChildMessage (result flag, message, first and second
    // parameter): a non-zero result flag swallows the message.
    com::Event<std::int32_t, std::int32_t, std::int32_t, std::int32_t> ParentMessage;
    com::Event<std::int32_t, std::int32_t, std::int32_t, std::int32_t> ChildMessage;
    com::Event<std::int32_t> Click;
    com::Event<> CreateBegin;
    com::Event<> CreateEnd;

    // For the hook module.
    void OnParentMessage(std::int32_t &result, std::int32_t message, std::int32_t wParam,
                         std::int32_t lParam);
    WindowHook *OldWndProc() const { return m_oldWndProc; }
    void setOldWndProc(WindowHook *hook) { m_oldWndProc = hook; }
    void setCurrentEvent(QEvent *event) { m_currentEvent = event; }

    // The menu of a menu handle (nullptr when none).
    static QMenu *menuFromHandle(std::int32_t handle);
    // The hosted window and the bitmaps made for menu items.
    QWidget *hostedWidget() const { return m_window ? m_window->widget() : nullptr; }
    const QList<QPixmap> &menuBitmaps() const { return m_bitmaps; }

    void InitProperties() override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;
    void Show() override;
    void Resize() override;
    void EnterFocus() override;
    void Terminate() override;

private:
    Window &requireWindow() const;
    NativeToolbar *toolbar() const;
    NativeStatusBar *statusBar() const;
    bool IsOldWindows();
    QPixmap IconToBitmap(const QIcon &icon, int width, int height, const QBrush &brush) const;
    void showMenu(QMenu *menu, const QPoint &global);

    QString m_className = defaultText();
    std::int32_t m_style = DefaultStyle;
    std::int32_t m_exStyle = 0;
    QString m_text = defaultText();
    std::int32_t m_class = 0;
    std::int32_t m_childHandleStored = 0;
    std::unique_ptr<Window> m_window;
    QPointer<WindowHook> m_oldWndProc;
    std::shared_ptr<com::Collection> m_tbMenu;
    QList<QPixmap> m_bitmaps;
    ImageListSourcePtr m_menuImages;
    bool m_oldWindows = false;
    bool m_oldWindowsKnown = false;
    QEvent *m_currentEvent = nullptr;
};

} // namespace rok2
