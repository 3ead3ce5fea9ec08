/*
 * Builds a native toolbar from Qt tool buttons that are looked up by command id. Clicks and
 * drop-down presses go from a button through sendToParent to the toolbar's parent. Each button
 * keeps its own style bits and image number, while the toolbar holds what they share: styles,
 * image list and width limits. applyLook works out the visible look from both, so whatever changes
 * one of these must run it again.
 */
#include "rok2/foundation/nativetoolbar.h"

#include "rok2/foundation/windowmessages.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStyleOptionToolButton>

namespace rok2 {

// A tool button that knows its command id and reports to the toolbar's parent. It keeps the native
// values that Qt's own properties cannot give back.
class NativeToolbar::Button : public QToolButton {
public:
    Button(NativeToolbar *toolbar, int commandId)
        : QToolButton(toolbar), m_toolbar(toolbar), m_commandId(commandId) {
        connect(this, &QToolButton::clicked, this, [this] {
            CommandEvent command(m_commandId, hwndOf(m_toolbar));
            m_toolbar->sendToParent(&command);
        });
    }

    int commandId() const { return m_commandId; }
    // The BTNS_ bits as given; applyLook and pressOpensDropDown read them.
    int tbStyle = 0;
    // Position in the image list counted from 0; a negative number means no image.
    int image = -1;
    // The toolbar's action for this button. Hiding goes through it, because a toolbar shows and
    // hides its widgets by their actions.
    QAction *action = nullptr;

    // Whether a press at this point opens the button's drop-down.
    bool pressOpensDropDown(QPoint pos) const {
        if (!(tbStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)))
            return false;
        // Unless applyLook gave the button a separate arrow, a press anywhere on it opens the
        // drop-down; with one, just the arrow's area does.
        if (popupMode() != QToolButton::MenuButtonPopup)
            return true;
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QRect arrow = this->style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                          QStyle::SC_ToolButtonMenu, this);
        return arrow.contains(pos);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && pressOpensDropDown(event->position().toPoint())) {
            // The button looks pressed while its menu is open.
            setDown(true);
            // The parent may delete this button while it handles the notice, so the pointer is
            // checked before the button is touched again.
            QPointer<Button> self(this);
            NotifyEvent notify(hwndOf(m_toolbar), 0, msg::TBN_DROPDOWN, m_commandId);
            m_toolbar->sendToParent(&notify);
            if (self)
                setDown(false);
            // The base class does not see this press, so no click and no command follow from it.
            return;
        }
        QToolButton::mousePressEvent(event);
    }

private:
    NativeToolbar *m_toolbar;
    int m_commandId;
};

NativeToolbar::NativeToolbar(QWidget *parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
}

void NativeToolbar::sendToParent(QEvent *event) {
    if (QWidget *owner = parentWidget())
        QCoreApplication::sendEvent(owner, event);
}

bool NativeToolbar::addButton(int commandId, int state, int style, const QString &caption,
                              int image) {
    if (style & BTNS_SEP) {
        // A separator's id is not recorded, so later lookups by that id find no button.
        addSeparator();
        return true;
    }
    // An id is refused while its button exists; an entry whose pointer is null counts as free.
    if (m_buttons.contains(commandId) && m_buttons.value(commandId))
        return false;
    auto *button = new Button(this, commandId);
    button->tbStyle = style;
    button->image = image;
    button->setText(caption);
    // Must come before setChecked, which Qt ignores on a button that is not checkable.
    button->setCheckable(style & BTNS_CHECK);
    button->setChecked(state & TBSTATE_CHECKED);
    button->setEnabled(state & TBSTATE_ENABLED);
    button->action = addWidget(button);
    button->action->setVisible(!(state & TBSTATE_HIDDEN));
    m_buttons.insert(commandId, button);
    applyLook(button);
    return true;
}

void NativeToolbar::applyLook(Button *button) {
    const std::int32_t style = nativeStyle();
    button->setAutoRaise(style & TBSTYLE_FLAT);
    // No menu is attached here: the mode decides how the arrow is drawn and which presses
    // pressOpensDropDown accepts.
    if (button->tbStyle & BTNS_WHOLEDROPDOWN)
        button->setPopupMode(QToolButton::InstantPopup);
    else if ((button->tbStyle & BTNS_DROPDOWN) && (m_exStyle & TBSTYLE_EX_DRAWDDARROWS))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    else
        button->setPopupMode(QToolButton::DelayedPopup);
    QIcon icon;
    // The list counts from 1, so image 0 is asked for as 1.
    if (m_images && button->image >= 0)
        icon = m_images->listImage(vb::Variant(std::int32_t(button->image + 1)));
    button->setIcon(icon);
    if (m_images)
        button->setIconSize(QSize(m_images->imageWidth(), m_images->imageHeight()));
    // With mixed buttons, text shows beside or under an icon just for those with BTNS_SHOWTEXT. A
    // button without an icon shows its text regardless, or it would be blank.
    const bool textShown = !button->text().isEmpty() && (!(m_exStyle & TBSTYLE_EX_MIXEDBUTTONS) ||
                                                         (button->tbStyle & BTNS_SHOWTEXT));
    if (icon.isNull())
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (!textShown)
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    else
        button->setToolButtonStyle(style & TBSTYLE_LIST ? Qt::ToolButtonTextBesideIcon
                                                        : Qt::ToolButtonTextUnderIcon);
    button->setMinimumWidth(m_minWidth);
    button->setMaximumWidth(m_maxWidth);
}

// Fields not named in the mask keep their values.
bool NativeToolbar::setButtonInfo(int commandId, const ButtonInfo &info) {
    Button *button = m_buttons.value(commandId);
    if (!button)
        return false;
    // The state is replaced as a whole: TBSTATE_CHECKED alone also disables the button, releases
    // it and makes it visible.
    if (info.mask & TBIF_STATE) {
        button->setChecked(info.state & TBSTATE_CHECKED);
        button->setEnabled(info.state & TBSTATE_ENABLED);
        button->setDown(info.state & TBSTATE_PRESSED);
        button->action->setVisible(!(info.state & TBSTATE_HIDDEN));
    }
    if (info.mask & TBIF_STYLE) {
        button->tbStyle = info.style & 0xFF;
        button->setCheckable(button->tbStyle & BTNS_CHECK);
    }
    if (info.mask & TBIF_TEXT)
        button->setText(info.text);
    if (info.mask & TBIF_IMAGE)
        button->image = info.image;
    applyLook(button);
    // Set after applyLook, which puts the shared width limits back and would undo it. The low 16
    // bits hold the width.
    if (info.mask & TBIF_SIZE)
        button->setFixedWidth(info.width & 0xFFFF);
    return true;
}

void NativeToolbar::autoSize() {
    for (Button *button : std::as_const(m_buttons)) {
        if (button)
            button->adjustSize();
    }
    adjustSize();
}

std::int32_t NativeToolbar::setExtendedStyle(std::int32_t exStyle) {
    const std::int32_t previous = m_exStyle;
    m_exStyle = exStyle;
    for (Button *button : std::as_const(m_buttons)) {
        if (button)
            applyLook(button);
    }
    return previous;
}

void NativeToolbar::setImageList(ImageListSourcePtr images) {
    m_images = std::move(images);
    for (Button *button : std::as_const(m_buttons)) {
        if (button)
            applyLook(button);
    }
}

QRect NativeToolbar::buttonRect(int commandId) const {
    const Button *button = m_buttons.value(commandId);
    return button ? button->geometry() : QRect();
}

bool NativeToolbar::setButtonWidth(int minimum, int maximum) {
    m_minWidth = minimum;
    // A maximum of 0 or less means no upper limit.
    m_maxWidth = maximum > 0 ? maximum : QWIDGETSIZE_MAX;
    for (Button *button : std::as_const(m_buttons)) {
        if (button)
            applyLook(button);
    }
    return true;
}

QToolButton *NativeToolbar::button(int commandId) const {
    return m_buttons.value(commandId);
}

// Read back from the widgets, so it includes what the user did, such as a check toggled by a
// click. Qt also reports a button as disabled while its toolbar is. An unknown id gives -1, which
// no set of state bits equals.
int NativeToolbar::buttonState(int commandId) const {
    const Button *button = m_buttons.value(commandId);
    if (!button)
        return -1;
    int state = 0;
    if (button->isChecked())
        state |= TBSTATE_CHECKED;
    if (button->isDown())
        state |= TBSTATE_PRESSED;
    if (button->isEnabled())
        state |= TBSTATE_ENABLED;
    if (!button->action->isVisible())
        state |= TBSTATE_HIDDEN;
    return state;
}

int NativeToolbar::buttonStyle(int commandId) const {
    const Button *button = m_buttons.value(commandId);
    return button ? button->tbStyle : -1;
}

int NativeToolbar::buttonImage(int commandId) const {
    const Button *button = m_buttons.value(commandId);
    return button ? button->image : -1;
}

// Needs the new style to be stored already, since applyLook reads it through nativeStyle().
void NativeToolbar::styleTaken() {
    for (Button *button : std::as_const(m_buttons)) {
        if (button)
            applyLook(button);
    }
}

} // namespace rok2
