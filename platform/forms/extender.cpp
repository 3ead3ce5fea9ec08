/*
 * Gives a control on a form the members its container supplies, such as position, visibility, tab
 * order and data binding, and passes other late-bound calls on to the control. Geometry lives in
 * the Qt widget in pixels and is converted to the container's scale on access, while writeTo and
 * readFrom use twips. Methods that need the widget get it from checkedWidget, which raises 91 once
 * it is gone; object turns null at the same moment. dispatchTable joins the members defined here
 * with the control's own.
 */
#include "platform/forms/extender.h"

#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "platform/forms/scale.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <cmath>

namespace forms {

Extender::Extender(Form *form, QWidget *widget, com::ObjectPtr object, const QString &name,
                   const QString &progId)
    : m_form(form), m_widget(widget), m_object(std::move(object)), m_name(name), m_progId(progId) {
    // Both are taken once, at construction. The focus policy is what setTabStop returns to;
    // isHidden tells the widget's own state, where isVisible would also be false while a parent is
    // not shown.
    if (widget) {
        m_focusPolicy = widget->focusPolicy();
        m_visible = !widget->isHidden();
    }
}

Extender::~Extender() = default;

QWidget *Extender::checkedWidget() const {
    if (!m_widget)
        vb::raiseError(91, QStringLiteral("The control %1 is gone").arg(m_name));
    return m_widget;
}

// A change of case alone, such as txtname to txtName, skips the search, since names are compared
// without case. Without a form there is no collection to search and the name is taken as it is. A
// taken name raises 727 before anything is changed.
void Extender::setName(const QString &name) {
    if (name.compare(m_name, Qt::CaseInsensitive) != 0 && m_form) {
        if (auto other = m_form->Controls().find(name); other && other.get() != this)
            vb::raiseError(
                727, QStringLiteral("There is already a control with the name '%1'").arg(name));
    }
    m_name = name;
    if (m_widget)
        m_widget->setObjectName(name);
    if (auto control = query<UserControl>(object()))
        control->AmbientChanged(QStringLiteral("DisplayName"));
}

// Gives the unit of Left, Top, Width and Height: the ScaleMode of the form, or of the user control
// that contains this one. Twips are the fallback for other containers.
int Extender::containerScaleMode() const {
    const com::ObjectPtr container = Container();
    if (auto form = query<Form>(container))
        return form->ScaleMode();
    if (auto extender = query<Extender>(container))
        if (auto control = query<UserControl>(extender->object()))
            return control->ScaleMode();
    return vbTwips;
}

// Computed from the widget on demand, so moves made by Qt code show up too. At 96 dots per inch a
// pixel is 1440 / 96 = 15 twips, so x = 100 reads as 1500 in twips.
double Extender::Left() const {
    return convertScaleX(checkedWidget()->x(), vbPixels, containerScaleMode());
}

double Extender::Top() const {
    return convertScaleY(checkedWidget()->y(), vbPixels, containerScaleMode());
}

double Extender::Width() const {
    return convertScaleX(checkedWidget()->width(), vbPixels, containerScaleMode());
}

double Extender::Height() const {
    return convertScaleY(checkedWidget()->height(), vbPixels, containerScaleMode());
}

void Extender::setLeft(double left) {
    Move(left);
}
// NaN stands for a coordinate to be left alone, since a negative position is valid and cannot
// serve as the mark. Sizes use -1 for that.
void Extender::setTop(double top) {
    Move(qQNaN(), top);
}
void Extender::setWidth(double width) {
    Move(qQNaN(), qQNaN(), width);
}
void Extender::setHeight(double height) {
    Move(qQNaN(), qQNaN(), -1, height);
}

// Values that carry the mark keep the present geometry: Move(NaN, NaN, 600, -1) changes the width
// alone. A negative size counts as left out.
void Extender::Move(double left, double top, double width, double height) {
    QWidget *w = checkedWidget();
    const int scale = containerScaleMode();
    auto px = [](double v) { return int(std::lround(v)); };
    QRect g = w->geometry();
    // Tested before rounding, because lround has no defined result for NaN. moveLeft keeps the
    // width, whereas QRect::setLeft would shift the left edge alone and so change it.
    if (!std::isnan(left))
        g.moveLeft(px(convertScaleX(left, scale, vbPixels)));
    if (!std::isnan(top))
        g.moveTop(px(convertScaleY(top, scale, vbPixels)));
    if (width >= 0)
        g.setWidth(px(convertScaleX(width, scale, vbPixels)));
    if (height >= 0)
        g.setHeight(px(convertScaleY(height, scale, vbPixels)));
    w->setGeometry(g);
}

void Extender::setVisible(bool visible) {
    // Kept apart from the widget's state: a control on a form that is not shown is not visible to
    // Qt, but writeTo must still store it as visible.
    m_visible = visible;
    checkedWidget()->setVisible(visible);
}

bool Extender::Enabled() const {
    return checkedWidget()->isEnabled();
}

void Extender::setEnabled(bool enabled) {
    checkedWidget()->setEnabled(enabled);
}

int Extender::TabIndex() const {
    return m_tabIndex;
}

// Through the form the index is clamped to the last position and the other controls are
// renumbered; without a form the number is merely remembered.
void Extender::setTabIndex(int index) {
    if (index < 0)
        vb::raiseError(380);
    if (m_form)
        m_form->Controls().moveInTabOrder(this, index);
    else
        m_tabIndex = index;
}

// Off takes the control out of the Tab sequence but still lets a click give it the focus. On
// restores the policy found at construction, except that NoFocus becomes StrongFocus, as such a
// widget could not be a tab stop.
void Extender::setTabStop(bool stop) {
    m_tabStop = stop;
    QWidget *w = checkedWidget();
    if (stop)
        w->setFocusPolicy(m_focusPolicy == Qt::NoFocus ? Qt::StrongFocus : m_focusPolicy);
    else
        w->setFocusPolicy(Qt::ClickFocus);
}

QString Extender::ToolTipText() const {
    return m_widget ? m_widget->toolTip() : QString();
}

void Extender::setToolTipText(const QString &text) {
    checkedWidget()->setToolTip(text);
}

// The container is held weakly, so a child does not keep it alive. When none was set or it is
// gone, the form stands in.
com::ObjectPtr Extender::Container() const {
    if (auto container = m_container.lock())
        return container;
    return Parent();
}

std::shared_ptr<Form> Extender::Parent() const {
    if (!m_form)
        return nullptr;
    return std::dynamic_pointer_cast<Form>(m_form->weak_from_this().lock());
}

// Tied to the widget's life, so callers see a control whose widget is gone as null and not as a
// stale object.
com::ObjectPtr Extender::object() const {
    return m_widget ? m_object : nullptr;
}

void Extender::ZOrder(int position) {
    if (position == 0)
        checkedWidget()->raise();
    else
        checkedWidget()->lower();
}

void Extender::SetFocus() {
    QWidget *w = checkedWidget();
    // isVisible is also false while the form itself is not shown, so a SetFocus before the form
    // appears raises 5.
    if (!w->isVisible() || !w->isEnabled())
        vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: the control %1 "
                                         "cannot take the focus")
                              .arg(m_name));
    QWidget *target = w->focusProxy() ? w->focusProxy() : w;
    // The widget itself takes no focus. The next one in the focus chain may belong to a neighbour,
    // hence the isAncestorOf test.
    if (target->focusPolicy() == Qt::NoFocus) {
        // Give the focus to the first child that takes it.
        if (QWidget *next = w->nextInFocusChain(); next && w->isAncestorOf(next))
            target = next;
    }
    target->setFocus(Qt::OtherFocusReason);
}

void Extender::noteChanged(const QString &name) {
    m_changed.insert(name);
    m_dataChanged = true;
    if (m_form)
        m_form->setDirty(true);
    // Raised last, so handlers already find the change recorded and the form dirty. They get a
    // copy, so changing the argument does not reach the caller's string.
    QString changed = name;
    PropertyChanged.raise(changed);
}

// Cuts the link to the form alone; widget and control stay. Afterwards Parent is null, setName no
// longer searches for duplicates and setTabIndex just stores the number.
void Extender::detach() {
    m_form = nullptr;
}

QString Extender::typeName() const {
    if (auto o = object())
        return o->typeName();
    return QStringLiteral("Object");
}

void Extender::writeTo(PropertyBag &bag) const {
    // Stored in twips whatever the container's ScaleMode, so the stored numbers keep their meaning
    // when the mode changes.
    QWidget *w = checkedWidget();
    bag.WriteProperty(QStringLiteral("Left"),
                      std::int32_t(std::lround(convertScaleX(w->x(), vbPixels, vbTwips))),
                      std::int32_t(0));
    bag.WriteProperty(QStringLiteral("Top"),
                      std::int32_t(std::lround(convertScaleY(w->y(), vbPixels, vbTwips))),
                      std::int32_t(0));
    bag.WriteProperty(QStringLiteral("Width"),
                      std::int32_t(std::lround(convertScaleX(w->width(), vbPixels, vbTwips))));
    bag.WriteProperty(QStringLiteral("Height"),
                      std::int32_t(std::lround(convertScaleY(w->height(), vbPixels, vbTwips))));
    bag.WriteProperty(QStringLiteral("Visible"), m_visible, true);
    bag.WriteProperty(QStringLiteral("TabIndex"), std::int32_t(m_tabIndex));
    bag.WriteProperty(QStringLiteral("TabStop"), m_tabStop, true);
    bag.WriteProperty(QStringLiteral("ToolTipText"), ToolTipText(), QString());
    bag.WriteProperty(QStringLiteral("Tag"), m_tag, QString());
    bag.WriteProperty(QStringLiteral("HelpContextID"), m_helpContextId, std::int32_t(0));
    bag.WriteProperty(QStringLiteral("WhatsThisHelpID"), m_whatsThisHelpId, std::int32_t(0));
    bag.WriteProperty(QStringLiteral("DataField"), m_dataField, QString());
    bag.WriteProperty(QStringLiteral("DataMember"), m_dataMember, QString());
}

void Extender::readFrom(const PropertyBag &bag) {
    QWidget *w = checkedWidget();
    auto twips = [&](const char *key, double current) {
        return vb::CDbl(bag.ReadProperty(QString::fromLatin1(key), current));
    };
    // A bag without a position puts the control at 0, 0, matching the defaults of writeTo; one
    // without a size keeps the widget's present size.
    const double left = twips("Left", 0), top = twips("Top", 0);
    const double width = twips("Width", convertScaleX(w->width(), vbPixels, vbTwips));
    const double height = twips("Height", convertScaleY(w->height(), vbPixels, vbTwips));
    w->setGeometry(int(std::lround(convertScaleX(left, vbTwips, vbPixels))),
                   int(std::lround(convertScaleY(top, vbTwips, vbPixels))),
                   int(std::lround(convertScaleX(width, vbTwips, vbPixels))),
                   int(std::lround(convertScaleY(height, vbTwips, vbPixels))));
    setVisible(vb::CBool(bag.ReadProperty(QStringLiteral("Visible"), true)));
    // A missing TabIndex must not be read as 0, which would move the control to the front of the
    // tab order; it keeps the index it has.
    if (bag.contains(QStringLiteral("TabIndex")))
        setTabIndex(vb::CLng(bag.ReadProperty(QStringLiteral("TabIndex"))));
    setTabStop(vb::CBool(bag.ReadProperty(QStringLiteral("TabStop"), true)));
    setToolTipText(vb::CStr(bag.ReadProperty(QStringLiteral("ToolTipText"), QString())));
    m_tag = bag.ReadProperty(QStringLiteral("Tag"), QString());
    m_helpContextId = vb::CLng(bag.ReadProperty(QStringLiteral("HelpContextID"), 0));
    m_whatsThisHelpId = vb::CLng(bag.ReadProperty(QStringLiteral("WhatsThisHelpID"), 0));
    m_dataField = vb::CStr(bag.ReadProperty(QStringLiteral("DataField"), QString()));
    m_dataMember = vb::CStr(bag.ReadProperty(QStringLiteral("DataMember"), QString()));
}

namespace {

// The cast is unchecked, so the handlers below must be called with an Extender as their object.
Extender &self(com::Object &o) {
    return static_cast<Extender &>(o);
}

// Common body of the property handlers: a get or a method call runs get, other kinds run put with
// the last argument as the value. An empty function marks a direction that is not offered and
// raises 438. The lambdas may capture by reference because they run before this returns.
vb::Variant property(com::InvokeKind kind, com::Arguments &args,
                     const std::function<vb::Variant()> &get,
                     const std::function<void(const vb::Variant &)> &put) {
    if (kind == com::InvokePropertyGet || kind == com::InvokeMethod) {
        if (!get)
            vb::raiseError(438);
        return get();
    }
    if (!put)
        vb::raiseError(438);
    put(com::argument(args, args.size() - 1));
    return {};
}

// Added as unsigned, because 0x80010000 does not fit a 32-bit int: ext(0x0007) is 0x80010007.
constexpr com::DispId ext(int n) {
    return com::DispId(0x80010000u + unsigned(n));
}

constexpr int GetPut = com::InvokePropertyGet | com::InvokePropertyPut;
constexpr int Get = com::InvokePropertyGet | com::InvokeMethod;

// Makes the entry of a property of type Double. EXT_DOUBLE(Left, ...) turns the name into the text
// "Left", the getter Left() and the setter setLeft().
#define EXT_DOUBLE(NAME, ID)                                                                       \
    com::DispatchMember {                                                                          \
        QStringLiteral(#NAME), ID, GetPut,                                                         \
            [](com::Object &o, com::InvokeKind k, com::Arguments &a) {                             \
                Extender &e = self(o);                                                             \
                return property(                                                                   \
                    k, a, [&] { return vb::Variant(e.NAME()); },                                   \
                    [&](const vb::Variant &v) { e.set##NAME(vb::CDbl(v)); });                      \
            }                                                                                      \
    }

// Built on the first call and then shared by the extenders: the entries hold no state and find
// their target in the object passed in.
const com::DispatchTable &extenderTable() {
    static const com::DispatchTable table{
        {QStringLiteral("Name"), ext(0x0000), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.Name()); },
                 [&](const vb::Variant &v) { e.setName(vb::CStr(v)); });
         }},
        EXT_DOUBLE(Left, ext(0x0100)),
        EXT_DOUBLE(Top, ext(0x0101)),
        EXT_DOUBLE(Width, ext(0x0102)),
        EXT_DOUBLE(Height, ext(0x0103)),
        {QStringLiteral("Visible"), ext(0x0007), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.Visible()); },
                 [&](const vb::Variant &v) { e.setVisible(vb::CBool(v)); });
         }},
        {QStringLiteral("Enabled"), -514, GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             // The one entry numbered outside ext: -514 is the standard dispatch number of
             // Enabled.
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.Enabled()); },
                 [&](const vb::Variant &v) { e.setEnabled(vb::CBool(v)); });
         }},
        {QStringLiteral("TabIndex"), ext(0x000F), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(std::int16_t(e.TabIndex())); },
                 [&](const vb::Variant &v) { e.setTabIndex(vb::CLng(v)); });
         }},
        {QStringLiteral("TabStop"), ext(0x000E), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.TabStop()); },
                 [&](const vb::Variant &v) { e.setTabStop(vb::CBool(v)); });
         }},
        {QStringLiteral("ToolTipText"), ext(0x0045), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.ToolTipText()); },
                 [&](const vb::Variant &v) { e.setToolTipText(vb::CStr(v)); });
         }},
        {QStringLiteral("Tag"), ext(0x0010), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return e.Tag(); }, [&](const vb::Variant &v) { e.setTag(v); });
         }},
        {QStringLiteral("HelpContextID"), ext(0x0032), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.HelpContextID()); },
                 [&](const vb::Variant &v) { e.setHelpContextID(vb::CLng(v)); });
         }},
        {QStringLiteral("WhatsThisHelpID"), ext(0x0047), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.WhatsThisHelpID()); },
                 [&](const vb::Variant &v) { e.setWhatsThisHelpID(vb::CLng(v)); });
         }},
        {QStringLiteral("DataField"), ext(0x0030), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.DataField()); },
                 [&](const vb::Variant &v) { e.setDataField(vb::CStr(v)); });
         }},
        {QStringLiteral("DataMember"), ext(0x0048), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.DataMember()); },
                 [&](const vb::Variant &v) { e.setDataMember(vb::CStr(v)); });
         }},
        {QStringLiteral("DataSource"), ext(0x002F),
         com::InvokePropertyGet | com::InvokePropertyPut | com::InvokePropertyPutRef,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.DataSource()); },
                 [&](const vb::Variant &v) {
                     // A value that is not an object clears the source. Plain assignment and Set
                     // both end here, as property treats the two put kinds alike.
                     e.setDataSource(v.isObject() ? v.object() : nullptr);
                 });
         }},
        {QStringLiteral("DataFormat"), ext(0x004A),
         com::InvokePropertyGet | com::InvokePropertyPut | com::InvokePropertyPutRef,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.DataFormat()); },
                 [&](const vb::Variant &v) {
                     e.setDataFormat(v.isObject() ? v.object() : nullptr);
                 });
         }},
        {QStringLiteral("DataChanged"), ext(0x0031), GetPut,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             Extender &e = self(o);
             return property(
                 k, a, [&] { return vb::Variant(e.DataChanged()); },
                 [&](const vb::Variant &v) { e.setDataChanged(vb::CBool(v)); });
         }},
        {QStringLiteral("Container"), ext(0x0008), Get,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             // The empty put makes the member read-only.
             return property(k, a, [&] { return vb::Variant(self(o).Container()); }, {});
         }},
        {QStringLiteral("Parent"), ext(0x0009), Get,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             return property(k, a, [&] { return vb::Variant(self(o).Parent()); }, {});
         }},
        {QStringLiteral("object"), ext(0x0044), Get,
         [](com::Object &o, com::InvokeKind k, com::Arguments &a) {
             return property(k, a, [&] { return vb::Variant(self(o).object()); }, {});
         }},
        {QStringLiteral("ZOrder"), ext(0x000D), com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &a) {
             self(o).ZOrder(vb::CLng(com::optionalArgument(a, 0, std::int32_t(0))));
             return vb::Variant();
         }},
        {QStringLiteral("SetFocus"), ext(0x000B), com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             self(o).SetFocus();
             return vb::Variant();
         }},
        {QStringLiteral("Move"), ext(0x000C), com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &a) {
             // Arguments left out become the marks of Extender::Move: 120, , 600 arrives as
             // Move(120, NaN, 600, -1) and keeps top and height. The first argument is required.
             auto opt = [&](std::size_t i, double fallback) {
                 const vb::Variant v = com::optionalArgument(a, i);
                 return v.isMissing() ? fallback : vb::CDbl(v);
             };
             self(o).Move(vb::CDbl(com::argument(a, 0)), opt(1, qQNaN()), opt(2, -1), opt(3, -1));
             return vb::Variant();
         }},
    };
    return table;
}

#undef EXT_DOUBLE

} // namespace

const com::DispatchTable *Extender::dispatchTable() const {
    // Without a control, or with one that has no table, just the extender's members answer. The
    // joined table is built once and kept in m_dispatch; if the control goes away later, the early
    // return leads back to the extender's members.
    const com::ObjectPtr control = object();
    const com::DispatchTable *own = control ? control->dispatchTable() : nullptr;
    if (!own)
        return &extenderTable();
    if (!m_dispatch) {
        // The extender's members first, then the control's, each call
        // reaching the control through this extender.
        std::vector<com::DispatchMember> members = extenderTable().members();
        for (const com::DispatchMember &m : own->members()) {
            com::DispatchMember forwarded = m;
            // The capture keeps the control's own handler, which this one replaces in the copy. o
            // is the extender here, so the control is looked up at the time of the call; if it has
            // gone since the table was built, 91 is raised.
            forwarded.call = [call = m.call](com::Object &o, com::InvokeKind k, com::Arguments &a) {
                const com::ObjectPtr target = self(o).object();
                if (!target)
                    vb::raiseError(91);
                return call(*target, k, a);
            };
            members.push_back(std::move(forwarded));
        }
        m_dispatch = std::make_unique<com::DispatchTable>(std::move(members));
    }
    return m_dispatch.get();
}

} // namespace forms
