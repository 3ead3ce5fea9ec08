/*
 * Keeps the controls of one form: creates or accepts them, wraps them in extenders, finds them
 * again and takes them off. Add and addStored go through create, which makes the object by ProgID,
 * while Site starts from a finished control; both paths meet in siteControl. m_items holds the
 * extenders in siting order and m_tabOrder raw pointers to the same extenders in tab order, so the
 * two lists must gain and lose entries together.
 */
#include "platform/forms/controls.h"

#include "platform/com/classfactory.h"
#include "platform/forms/form.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace forms {

ExtenderPtr Controls::find(const QString &name) const {
    for (const ExtenderPtr &e : m_items)
        if (e->Name().compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

// A string is a name even when it looks like a number: "2" looks for a control called 2, while the
// number 2 gives the second control, m_items[1].
ExtenderPtr Controls::Item(const vb::Variant &index) const {
    if (index.isString()) {
        if (auto e = find(index.stringRef()))
            return e;
        vb::raiseError(730, QStringLiteral("Control '%1' not found").arg(index.stringRef()));
    }
    if (!index.isNumeric())
        vb::raiseError(13);
    const std::int32_t position = vb::CLng(index);
    if (position < 1 || position > Count())
        vb::raiseError(9);
    return m_items[std::size_t(position - 1)];
}

// Turns a container into the widget that becomes the parent. Nothing and the form itself give the
// form's window, an extender gives its widget; another form, or an extender whose widget is gone,
// raises 5.
QWidget *Controls::containerWidget(const com::ObjectPtr &container) const {
    if (!m_form || !m_form->window())
        vb::raiseError(364, QStringLiteral("Object was unloaded"));
    if (!container || query<Form>(container).get() == m_form)
        return m_form->window();
    if (auto extender = query<Extender>(container))
        if (extender->widget())
            return extender->widget();
    vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: the container is "
                                     "neither this form nor one of its controls"));
}

ExtenderPtr Controls::Add(const QString &progId, const QString &name,
                          const com::ObjectPtr &container) {
    return create(progId, name, container, true);
}

ExtenderPtr Controls::addStored(const QString &progId, const QString &name,
                                const com::ObjectPtr &container) {
    return create(progId, name, container, false);
}

ExtenderPtr Controls::create(const QString &progId, const QString &name,
                             const com::ObjectPtr &container, bool initProperties) {
    // Name and container are checked before CreateObject, so that a call that must fail does not
    // create an object first. siteControl repeats both checks for the calls that come through
    // Site.
    if (find(name))
        vb::raiseError(727,
                       QStringLiteral("There is already a control with the name '%1'").arg(name));
    QWidget *parent = containerWidget(container);
    const com::ObjectPtr object = com::CreateObject(progId);
    auto control = query<UserControl>(object);
    if (!control)
        vb::raiseError(13, QStringLiteral("Type mismatch: %1 is not a control").arg(progId));
    // A control added at run time starts invisible.
    control->hide();
    // Hidden before it is sited, since the Extender constructor takes its Visible from the
    // widget's state at that moment.
    control->setParent(parent);
    return siteControl(control, name, container, progId, initProperties);
}

ExtenderPtr Controls::Site(const UserControlPtr &control, const QString &name,
                           const com::ObjectPtr &container, bool initProperties) {
    return siteControl(control, name, container, control ? control->typeName() : QString(),
                       initProperties);
}

ExtenderPtr Controls::siteControl(const UserControlPtr &control, const QString &name,
                                  const com::ObjectPtr &container, const QString &progId,
                                  bool initProperties) {
    if (!control)
        vb::raiseError(91);
    // The control is held by a shared pointer and also gets a Qt parent, which deletes its
    // children. A pointer without ControlDeleter did not come from makeControl and is refused
    // before the control is changed.
    if (!std::get_deleter<ControlDeleter>(control))
        vb::raiseError(5, QStringLiteral("Invalid procedure call or argument: the control %1 "
                                         "was not made with forms::makeControl")
                              .arg(name));
    if (find(name))
        vb::raiseError(727,
                       QStringLiteral("There is already a control with the name '%1'").arg(name));
    QWidget *parent = containerWidget(container);
    if (!control->parentWidget())
        control->setParent(parent);
    control->setObjectName(name);
    auto extender = std::make_shared<Extender>(m_form, control.get(), control, name, progId);
    extender->setContainer(container);
    m_items.push_back(extender);
    // The index is the size of m_tabOrder before the push, so a third control gets 2 and comes
    // last.
    extender->setTabIndexValue(int(m_tabOrder.size()));
    m_tabOrder.push_back(extender.get());
    applyTabOrder();
    // By now the extender is in both lists and known to the control, so code in Initialize can
    // already find the control by name.
    control->setExtender(extender);
    control->runInitialize();
    if (initProperties)
        control->InitProperties();
    else
        extender->setPropertiesPending(true);
    return extender;
}

void Controls::Remove(const vb::Variant &index) {
    // This shared pointer keeps the extender alive after it has left both lists, until detach has
    // run.
    const ExtenderPtr extender = Item(index);
    if (auto control = query<UserControl>(extender->object())) {
        control->runTerminate();
        control->hide();
        control->setParent(nullptr);
    }
    std::erase(m_tabOrder, extender.get());
    std::erase(m_items, extender);
    for (std::size_t i = 0; i < m_tabOrder.size(); ++i)
        m_tabOrder[i]->setTabIndexValue(int(i));
    extender->detach();
}

void Controls::moveInTabOrder(Extender *extender, int index) {
    auto it = std::find(m_tabOrder.begin(), m_tabOrder.end(), extender);
    if (it == m_tabOrder.end())
        return;
    // Taken out first, so index counts positions among the others. With A, B, C, moving A to 2
    // leaves B, C and inserts at the end: B, C, A. An index of 9 is clamped to 2 and gives the
    // same.
    m_tabOrder.erase(it);
    index = std::clamp(index, 0, int(m_tabOrder.size()));
    m_tabOrder.insert(m_tabOrder.begin() + index, extender);
    for (std::size_t i = 0; i < m_tabOrder.size(); ++i)
        m_tabOrder[i]->setTabIndexValue(int(i));
    applyTabOrder();
}

void Controls::applyTabOrder() {
    QWidget *previous = nullptr;
    for (Extender *e : m_tabOrder) {
        QWidget *w = e->widget();
        if (!w)
            continue;
        // Qt links two widgets in tab order only within one window; previous moves on even when
        // the windows differ.
        if (previous && previous->window() == w->window())
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void Controls::terminateAll() {
    for (const ExtenderPtr &e : m_items)
        if (auto control = query<UserControl>(e->object()))
            control->runTerminate();
}

void Controls::detachAll() {
    m_form = nullptr;
    for (const ExtenderPtr &e : m_items)
        e->detach();
}

const com::DispatchTable *Controls::dispatchTable() const {
    static const com::DispatchTable table{
        {QStringLiteral("Item"), com::DispIdValue, com::InvokePropertyGet | com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &a) {
             return vb::Variant(static_cast<Controls &>(o).Item(com::argument(a, 0)));
         }},
        {QStringLiteral("Count"), 1, com::InvokePropertyGet,
         [](com::Object &o, com::InvokeKind, com::Arguments &) {
             return vb::Variant(std::int32_t(static_cast<Controls &>(o).Count()));
         }},
        {QStringLiteral("Add"), 2, com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &a) {
             // A container that is left out or is no object counts as Nothing, which sites the
             // control on the form itself.
             const vb::Variant container = com::optionalArgument(a, 2, nullptr);
             return vb::Variant(static_cast<Controls &>(o).Add(
                 vb::CStr(com::argument(a, 0)), vb::CStr(com::argument(a, 1)),
                 container.isObject() ? container.object() : nullptr));
         }},
        {QStringLiteral("Remove"), 3, com::InvokeMethod,
         [](com::Object &o, com::InvokeKind, com::Arguments &a) {
             static_cast<Controls &>(o).Remove(com::argument(a, 0));
             return vb::Variant();
         }},
    };
    return &table;
}

} // namespace forms
