#pragma once

#include "rok2/foundation/imagelistsource.h"
#include "rok2/foundation/nativewindow.h"

#include <QMap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace rok2 {

// The native toolbar. Its buttons are named by command identifiers; a click
// is told to the parent as a command with the identifier, a press on a
// drop-down arrow as the notification TBN_DROPDOWN with the identifier.
class NativeToolbar : public QToolBar, public NativeControl {
    Q_OBJECT
public:
    // Button states.
    static constexpr int TBSTATE_CHECKED = 0x01;
    static constexpr int TBSTATE_PRESSED = 0x02;
    static constexpr int TBSTATE_ENABLED = 0x04;
    static constexpr int TBSTATE_HIDDEN = 0x08;
    // Button styles.
    static constexpr int BTNS_SEP = 0x01;
    static constexpr int BTNS_CHECK = 0x02;
    static constexpr int BTNS_DROPDOWN = 0x08;
    static constexpr int BTNS_SHOWTEXT = 0x40;
    static constexpr int BTNS_WHOLEDROPDOWN = 0x80;
    // Toolbar styles and extended styles.
    static constexpr std::int32_t TBSTYLE_FLAT = 0x0800;
    static constexpr std::int32_t TBSTYLE_LIST = 0x1000;
    static constexpr std::int32_t TBSTYLE_EX_DRAWDDARROWS = 0x0001;
    static constexpr std::int32_t TBSTYLE_EX_MIXEDBUTTONS = 0x0008;
    // Fields of setButtonInfo.
    static constexpr int TBIF_IMAGE = 0x01;
    static constexpr int TBIF_TEXT = 0x02;
    static constexpr int TBIF_STATE = 0x04;
    static constexpr int TBIF_STYLE = 0x08;
    static constexpr int TBIF_SIZE = 0x40;

    struct ButtonInfo {
        int mask = 0;
        int state = 0;
        int style = 0;
        QString text;
        int image = 0;
        int width = 0;
    };

    explicit NativeToolbar(QWidget *parent = nullptr);

    bool addButton(int commandId, int state, int style, const QString &caption, int image);
    bool setButtonInfo(int commandId, const ButtonInfo &info);
    void autoSize();
    std::int32_t setExtendedStyle(std::int32_t exStyle);
    std::int32_t extendedStyle() const { return m_exStyle; }
    void setImageList(ImageListSourcePtr images);
    ImageListSourcePtr imageList() const { return m_images; }
    // The button's rectangle in the toolbar; an empty one for no button.
    QRect buttonRect(int commandId) const;
    bool setButtonWidth(int minimum, int maximum);

    QToolButton *button(int commandId) const;
    int buttonCount() const { return int(m_buttons.size()); }
    int buttonState(int commandId) const;
    int buttonStyle(int commandId) const;
    int buttonImage(int commandId) const;

protected:
    void styleTaken() override;

private:
    class Button;
    void applyLook(Button *button);
    void sendToParent(QEvent *event);

    QMap<int, QPointer<Button>> m_buttons;
    std::int32_t m_exStyle = 0;
    ImageListSourcePtr m_images;
    int m_minWidth = 0;
    int m_maxWidth = QWIDGETSIZE_MAX;
};

} // namespace rok2
