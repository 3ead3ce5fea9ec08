/*
 * Drives a Qt toolbar through button objects, each wrapping one QAction, with optional drop-down
 * menus whose entries wrap actions too. Adding a button or entry inserts the action in Qt and the
 * wrapper in a collection at the same place, and both orders must stay in step. A click goes from
 * the action to the Button or menu entry, then to the Toolbar, which settles button groups and
 * raises the event. Wrappers can outlive their action or toolbar, so methods check for both before
 * use.
 */
#include "platform/forms/toolbar.h"

#include "platform/forms/scale.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace forms {

namespace {

// An empty key means the entry has none, so any number of entries may go without.
std::optional<QString> keyOf(const QString &key) {
    return key.isEmpty() ? std::nullopt : std::optional(key);
}

// The entry before which a new one goes: Empty for the end.
vb::Variant beforeOf(const vb::Variant &index, int count) {
    if (index.isEmpty() || index.isMissing())
        return {};
    const int position = vb::CLng(index);
    // With three entries, 3 inserts before the third, 4 appends, and 0 or 5 raise 9.
    if (position < 1 || position > count + 1)
        vb::raiseError(9);
    return position <= count ? vb::Variant(std::int32_t(position)) : vb::Variant();
}

} // namespace

// Text, enabled state and visibility live in the action; once it is gone they read as empty or
// false and setting them does nothing.
QString ButtonMenu::Text() const {
    return m_action ? m_action->text() : QString();
}
void ButtonMenu::setText(const QString &text) {
    if (m_action)
        m_action->setText(text);
}
bool ButtonMenu::Enabled() const {
    return m_action && m_action->isEnabled();
}
void ButtonMenu::setEnabled(bool enabled) {
    if (m_action)
        m_action->setEnabled(enabled);
}
bool ButtonMenu::Visible() const {
    return m_action && m_action->isVisible();
}
void ButtonMenu::setVisible(bool visible) {
    if (m_action)
        m_action->setVisible(visible);
}

ButtonMenuPtr ButtonMenus::Item(const vb::Variant &index) const {
    return m_items.Item(index).objectAs<ButtonMenu>();
}

ButtonMenuPtr ButtonMenus::Add(const vb::Variant &index, const QString &key, const QString &text) {
    const std::optional<QString> k = keyOf(key);
    // Checked before the action is created, so a refused call changes nothing in the menu.
    if (k && m_items.containsKey(*k))
        vb::raiseError(457);
    const vb::Variant before = beforeOf(index, Count());
    // Creates the button's menu if this is its first entry.
    QMenu *menu = m_button->menu();
    auto *action = new QAction(text, menu);
    // Must come before the entry joins the collection: afterwards the position in "before" would
    // name the new entry, not the one it goes in front of.
    if (before.isEmpty())
        menu->addAction(action);
    else
        menu->insertAction(Item(before)->action(), action);
    auto entry = std::make_shared<ButtonMenu>(action, key);
    m_items.Add(entry, k, before);
    // Held weakly so that the connection does not keep alive an entry that has been removed.
    std::weak_ptr<ButtonMenu> weak = entry;
    Toolbar *toolbar = m_button->toolbar();
    QObject::connect(action, &QAction::triggered, action, [toolbar, weak] {
        if (auto e = weak.lock(); e && toolbar)
            toolbar->menuTriggered(e);
    });
    return entry;
}

// The local pointer keeps the entry alive until its action is deleted, which also takes it out of
// the menu.
void ButtonMenus::Remove(const vb::Variant &index) {
    const ButtonMenuPtr entry = Item(index);
    m_items.Remove(index);
    delete entry->action();
}

void ButtonMenus::Clear() {
    while (Count())
        Remove(1);
}

Button::Button(Toolbar *toolbar, QAction *action, const QString &key, int style)
    : m_toolbar(toolbar), m_action(action), m_key(key), m_style(style),
      m_menus(std::make_shared<forms::ButtonMenus>(this)) {
    // The action is the context object, so the connection ends with it; as the destructor deletes
    // the action, the captured pointer cannot outlast the button.
    QObject::connect(action, &QAction::triggered, action, [this] {
        if (m_toolbar)
            m_toolbar->buttonTriggered(this);
    });
    applyStyle();
}

Button::~Button() {
    delete m_action.data();
}

int Button::Index() const {
    return m_toolbar ? m_toolbar->Buttons().positionOf(this) : 0;
}

QString Button::Caption() const {
    return m_action ? m_action->text() : QString();
}

void Button::setCaption(const QString &caption) {
    if (m_action)
        m_action->setText(caption);
}

void Button::setStyle(int style) {
    if (style < tbrDefault || style > tbrDropdown)
        vb::raiseError(380);
    m_style = style;
    applyStyle();
}

void Button::applyStyle() {
    if (!m_action)
        return;
    // Placeholders are shown as separators too.
    m_action->setSeparator(m_style == tbrSeparator || m_style == tbrPlaceholder);
    m_action->setCheckable(m_style == tbrCheck || m_style == tbrButtonGroup);
    if (m_style == tbrDropdown && m_toolbar) {
        // Called for its effect of creating the menu, so a drop-down button has one before any
        // entry is added.
        menu();
        // Works during construction because Buttons::Add puts the action in the toolbar before it
        // makes the Button.
        if (auto *tool = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(m_action)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

// Creates the menu on first request. The toolbar is its parent because QAction::setMenu does not
// take ownership.
QMenu *Button::menu() const {
    if (!m_action)
        vb::raiseError(91);
    if (!m_action->menu()) {
        auto *menu = new QMenu(m_toolbar);
        m_action->setMenu(menu);
        // This signal comes just before the menu appears, so a ButtonDropDown handler can still
        // fill or change the entries.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] {
            if (!m_toolbar)
                return;
            ButtonPtr self =
                std::static_pointer_cast<Button>(const_cast<Button *>(this)->shared_from_this());
            m_toolbar->ButtonDropDown.raise(self);
        });
    }
    return m_action->menu();
}

int Button::Value() const {
    return m_action && m_action->isChecked() ? tbrPressed : tbrUnpressed;
}

void Button::setValue(int value) {
    if (!m_action)
        return;
    const bool pressed = value != tbrUnpressed;
    if (pressed && !m_action->isCheckable())
        m_action->setCheckable(true); // a default button may show as pressed too
    // setChecked does not emit triggered, so setting the value from code raises no ButtonClick.
    m_action->setChecked(pressed);
}

bool Button::Enabled() const {
    return m_action && m_action->isEnabled();
}
void Button::setEnabled(bool enabled) {
    if (m_action)
        m_action->setEnabled(enabled);
}
bool Button::Visible() const {
    return m_action && m_action->isVisible();
}
void Button::setVisible(bool visible) {
    if (m_action)
        m_action->setVisible(visible);
}

void Button::setImage(const vb::Variant &image) {
    // Looked up before anything is stored, so a failed call keeps the old image. Without a list
    // the value is kept unchecked until one is set.
    if (m_toolbar && m_toolbar->ImageList() && !ImageList::isNoImage(image))
        m_toolbar->ImageList()->icon(image); // an image the list lacks raises here
    m_image = image;
    updateIcon();
}

void Button::updateIcon() {
    if (!m_action)
        return;
    QIcon icon;
    if (m_toolbar && m_toolbar->ImageList() && !ImageList::isNoImage(m_image)) {
        // The image may be valid for an earlier list and absent from the current one; the button
        // then shows no icon and the change of list goes through.
        try {
            icon = m_toolbar->ImageList()->icon(m_image);
        } catch (const vb::VbError &) {
        }
    }
    m_action->setIcon(icon);
}

void Button::setToolTipText(const QString &text) {
    // Kept even while tips are off, so that Toolbar::setShowTips can bring the text back.
    m_toolTip = text;
    if (m_action)
        m_action->setToolTip(m_toolbar && !m_toolbar->ShowTips() ? QString() : text);
}

// In pixels relative to the toolbar; empty once the button is detached. Left, Top, Width and
// Height convert it to twips.
QRect Button::rect() const {
    if (!m_toolbar || !m_action)
        return {};
    QWidget *w = m_toolbar->widgetForAction(m_action);
    return w ? w->geometry() : m_toolbar->actionGeometry(m_action);
}

double Button::Left() const {
    return convertScaleX(rect().x(), vbPixels, vbTwips);
}
double Button::Top() const {
    return convertScaleY(rect().y(), vbPixels, vbTwips);
}
double Button::Width() const {
    return convertScaleX(rect().width(), vbPixels, vbTwips);
}
double Button::Height() const {
    return convertScaleY(rect().height(), vbPixels, vbTwips);
}

ButtonPtr Buttons::Item(const vb::Variant &index) const {
    return m_items.Item(index).objectAs<Button>();
}

ButtonPtr Buttons::Add(const vb::Variant &index, const QString &key, const QString &caption,
                       int style, const vb::Variant &image) {
    if (style < tbrDefault || style > tbrDropdown)
        vb::raiseError(380);
    const std::optional<QString> k = keyOf(key);
    if (k && m_items.containsKey(*k))
        vb::raiseError(457);
    const vb::Variant before = beforeOf(index, Count());
    auto *action = new QAction(caption, m_toolbar);
    // As with menu entries, the neighbour has to be looked up before the new button shifts the
    // positions.
    if (before.isEmpty())
        m_toolbar->addAction(action);
    else
        m_toolbar->insertAction(Item(before)->action(), action);
    auto button = std::make_shared<Button>(m_toolbar, action, key, style);
    m_items.Add(button, k, before);
    button->setImage(image);
    return button;
}

// Deleting the action removes its widget from the toolbar; a caller still holding the button finds
// it detached.
void Buttons::Remove(const vb::Variant &index) {
    const ButtonPtr button = Item(index);
    m_items.Remove(index);
    delete button->action();
    button->detach();
}

void Buttons::Clear() {
    while (Count())
        Remove(1);
}

// Returns 0 for a button that is not in the collection.
int Buttons::positionOf(const Button *button) const {
    int position = 0;
    for (const vb::Variant &v : m_items) {
        ++position;
        if (v.objectAs<Button>().get() == button)
            return position;
    }
    return 0;
}

ButtonPtr Buttons::buttonOf(const QAction *action) const {
    for (const vb::Variant &v : m_items)
        if (auto b = v.objectAs<Button>(); b->action() == action)
            return b;
    return nullptr;
}

Toolbar::Toolbar(QWidget *parent)
    : QToolBar(parent), m_buttons(std::make_shared<forms::Buttons>(this)) {
    setMovable(false);
    setFloatable(false);
}

// Buttons held elsewhere may live on; detaching makes them stop using the toolbar.
Toolbar::~Toolbar() {
    for (const vb::Variant &v : *m_buttons)
        v.objectAs<Button>()->detach();
}

void Toolbar::setImageList(const ImageListPtr &list) {
    m_imageList = list;
    // A list without a size yet leaves the icon size as it is. Setting a null list clears the
    // icons below.
    if (list && list->ImageWidth() > 0)
        setIconSize(QSize(list->ImageWidth(), list->ImageHeight()));
    for (const vb::Variant &v : *m_buttons)
        v.objectAs<Button>()->updateIcon();
}

void Toolbar::setShowTips(bool show) {
    m_showTips = show;
    for (const vb::Variant &v : *m_buttons) {
        auto b = v.objectAs<Button>();
        // Setting each text to itself applies the new ShowTips state to the action.
        b->setToolTipText(b->ToolTipText());
    }
}

// Qt has already toggled a checkable action when this runs, so a group button is first set back to
// pressed. The group is settled before ButtonClick, so handlers see the final state, and the
// shared pointer keeps the button alive while they run.
void Toolbar::buttonTriggered(Button *button) {
    ButtonPtr b = std::static_pointer_cast<Button>(button->shared_from_this());
    if (b->Style() == tbrButtonGroup) {
        // One pressed button per group: the run of group buttons between
        // separators; clicking the pressed one keeps it pressed.
        b->setValue(tbrPressed);
        const int at = b->Index();
        // Walks outward both ways: with group buttons at 1 to 3, a separator at 4 and a group
        // button at 5, clicking 2 releases 1 and 3, and 5 stays as it was.
        for (int step : {-1, 1})
            for (int i = at + step; i >= 1 && i <= m_buttons->Count(); i += step) {
                ButtonPtr other = m_buttons->Item(i);
                if (other->Style() != tbrButtonGroup)
                    break;
                other->setValue(tbrUnpressed);
            }
    }
    ButtonClick.raise(b);
}

void Toolbar::menuTriggered(const ButtonMenuPtr &menu) {
    // The copy gives the event a non-const pointer and keeps the entry alive while handlers run.
    ButtonMenuPtr m = menu;
    ButtonMenuClick.raise(m);
}

} // namespace forms
