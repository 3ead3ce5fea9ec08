/*
 * Presents a Qt toolbar as a collection of keyed buttons, each with its own collection of menu
 * entries. Button and ButtonMenu both wrap a QAction and keep beside it what the program attaches,
 * such as the key and the tag. Ownership runs downward through shared pointers, from toolbar to
 * buttons and from button to menu entries, while the pointers back up own nothing. Clicks and
 * drop-downs are offered to the program as events that carry these same objects.
 */
#pragma once

#include "platform/com/collection.h"
#include "platform/com/event.h"
#include "platform/forms/imagelist.h"

#include <QPointer>
#include <QToolBar>

class QAction;
class QMenu;

namespace forms {

class Toolbar;

// The numbers are written out because Button and Buttons take a style as a plain int: a caller's 3
// has to go on meaning tbrSeparator.
enum ButtonStyleConstants : int {
    tbrDefault = 0,
    tbrCheck = 1,
    tbrButtonGroup = 2,
    tbrSeparator = 3,
    tbrPlaceholder = 4,
    tbrDropdown = 5,
};
enum ValueConstants : int { tbrUnpressed = 0, tbrPressed = 1 };

// An entry of a drop-down button's menu.
class ButtonMenu : public com::Object {
public:
    ButtonMenu(QAction *action, const QString &key) : m_action(action), m_key(key) {}
    QString Key() const { return m_key; }
    QString Text() const;
    void setText(const QString &text);
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    vb::Variant Tag() const { return m_tag; }
    void setTag(const vb::Variant &tag) { m_tag = tag; }
    QAction *action() const { return m_action; }
    QString typeName() const override { return QStringLiteral("ButtonMenu"); }

private:
    // Turns null when Qt destroys the action, so an entry still held elsewhere gives a null
    // action() and not a dangling one.
    QPointer<QAction> m_action;
    QString m_key;
    // Starts as a string, so Tag() of an entry that was never given one still returns a string
    // Variant.
    vb::Variant m_tag = QString();
};
using ButtonMenuPtr = std::shared_ptr<ButtonMenu>;

class Button;

// The menu entries of a drop-down button (collection rules as Buttons).
class ButtonMenus : public com::Object {
public:
    explicit ButtonMenus(Button *button) : m_button(button) {}
    int Count() const { return m_items.Count(); }
    ButtonMenuPtr Item(const vb::Variant &index) const;
    // The default index is the marker of an omitted argument, which lets the body tell a call
    // without a place from one that names a place.
    ButtonMenuPtr Add(const vb::Variant &index = vb::Variant::missing(), const QString &key = {},
                      const QString &text = {});
    void Remove(const vb::Variant &index);
    void Clear();
    QString typeName() const override { return QStringLiteral("ButtonMenus"); }

private:
    // A plain pointer because the button owns this collection; a shared pointer here would close a
    // cycle that frees neither.
    Button *m_button;
    com::Collection m_items;
};

// A toolbar button. Value is 1 while a check or group button is pressed.
class Button : public com::Object {
public:
    Button(Toolbar *toolbar, QAction *action, const QString &key, int style);
    ~Button() override;

    int Index() const;
    QString Key() const { return m_key; }
    QString Caption() const;
    void setCaption(const QString &caption);
    int Style() const { return m_style; }
    void setStyle(int style);
    int Value() const;
    void setValue(int value); // raises no ButtonClick
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    vb::Variant Image() const { return m_image; }
    void setImage(const vb::Variant &image);
    QString ToolTipText() const { return m_toolTip; }
    void setToolTipText(const QString &text);
    QString Description() const { return m_description; }
    void setDescription(const QString &text) { m_description = text; }
    vb::Variant Tag() const { return m_tag; }
    void setTag(const vb::Variant &tag) { m_tag = tag; }
    // The type is written with its namespace because inside this class the plain name means the
    // method.
    forms::ButtonMenus &ButtonMenus() { return *m_menus; }
    // The button's place on the toolbar, in twips.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;

    QAction *action() const { return m_action; }
    QMenu *menu() const;
    Toolbar *toolbar() const { return m_toolbar; }
    void updateIcon();
    // Cuts the way back to the toolbar for a button that shared pointers may keep alive after it
    // has left. From then on toolbar() returns null, so its callers have to allow for that.
    void detach() { m_toolbar = nullptr; }
    QString typeName() const override { return QStringLiteral("Button"); }

private:
    void applyStyle();
    QRect rect() const;

    Toolbar *m_toolbar;
    QPointer<QAction> m_action;
    QString m_key;
    int m_style;
    vb::Variant m_image;
    vb::Variant m_tag = QString();
    QString m_description;
    // ToolTipText() answers from this copy and not from the action, so setToolTipText has to keep
    // it current.
    QString m_toolTip;
    std::shared_ptr<forms::ButtonMenus> m_menus;
};
using ButtonPtr = std::shared_ptr<Button>;

// The buttons of a toolbar in their order (separators included), by position
// from 1 or key without regard to case: an unknown key raises 5, a position
// out of range 9, a key already taken 457.
class Buttons : public com::Object {
public:
    explicit Buttons(Toolbar *toolbar) : m_toolbar(toolbar) {}
    int Count() const { return m_items.Count(); }
    ButtonPtr Item(const vb::Variant &index) const;
    ButtonPtr Add(const vb::Variant &index = vb::Variant::missing(), const QString &key = {},
                  const QString &caption = {}, int style = tbrDefault,
                  const vb::Variant &image = {});
    void Remove(const vb::Variant &index);
    void Clear();
    // Takes a plain pointer, so a button can ask for its own place with "this" and needs no shared
    // pointer to itself.
    int positionOf(const Button *button) const;
    ButtonPtr buttonOf(const QAction *action) const;
    QString typeName() const override { return QStringLiteral("Buttons"); }

    using const_iterator = com::Collection::const_iterator;
    // The lower-case names are those a range-based for loop looks for.
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    Toolbar *m_toolbar;
    com::Collection m_items;
};

// A toolbar with the members of the common control.
class Toolbar : public QToolBar {
public:
    explicit Toolbar(QWidget *parent = nullptr);
    ~Toolbar() override;

    forms::Buttons &Buttons() { return *m_buttons; }
    ImageListPtr ImageList() const { return m_imageList; }
    void setImageList(const ImageListPtr &list);
    ImageListPtr HotImageList() const { return m_hotImageList; }
    void setHotImageList(const ImageListPtr &list) { m_hotImageList = list; }
    bool ShowTips() const { return m_showTips; }
    void setShowTips(bool show);

    // The argument is a reference, so whoever raises the event passes a named ButtonPtr; a handler
    // that copies it keeps the button alive beyond the event.
    com::Event<ButtonPtr &> ButtonClick;
    com::Event<ButtonMenuPtr &> ButtonMenuClick;
    com::Event<ButtonPtr &> ButtonDropDown;

    void buttonTriggered(Button *button);
    void menuTriggered(const ButtonMenuPtr &menu);

private:
    std::shared_ptr<forms::Buttons> m_buttons;
    ImageListPtr m_imageList;
    ImageListPtr m_hotImageList;
    bool m_showTips = true;
};

} // namespace forms
