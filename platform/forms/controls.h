#pragma once

#include "platform/com/object.h"
#include "platform/forms/extender.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/variant.h"

#include <vector>

namespace forms {

class Form;

// The controls sited on a form, in the order they were sited. Items are
// found by name without regard to case or by position from 1; an unknown
// name raises 730, a position out of range 9, a name already taken 727.
class Controls : public com::Object {
public:
    explicit Controls(Form *form) : m_form(form) {}

    int Count() const { return int(m_items.size()); }
    ExtenderPtr Item(const vb::Variant &index) const;
    // nullptr instead of an error.
    ExtenderPtr find(const QString &name) const;

    // Creates a control by ProgID through the class factory (429 when no
    // server has the class, 13 when the object is no control) and sites it
    // in container (the form when Nothing: the form, or the extender of a
    // control), invisible, after Initialize and InitProperties.
    ExtenderPtr Add(const QString &progId, const QString &name,
                    const com::ObjectPtr &container = nullptr);
    // Sites a control made by the form itself (its widget is placed in
    // container's widget unless it already has a parent). InitProperties
    // runs when initProperties is set; a form that loads its stored
    // properties next leaves it unset (see Form::LoadControls).
    ExtenderPtr Site(const UserControlPtr &control, const QString &name,
                     const com::ObjectPtr &container = nullptr, bool initProperties = true);
    // Runs Terminate and takes the control off the form.
    void Remove(const vb::Variant &index);

    // Tab order: the controls in TabIndex order.
    void moveInTabOrder(Extender *extender, int index);

    using const_iterator = std::vector<ExtenderPtr>::const_iterator;
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    // Late-bound members: Count, Item (the default member), Add, Remove.
    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("Object"); }

    // Host side. Creates a stored control by ProgID without InitProperties:
    // its properties are read next.
    ExtenderPtr addStored(const QString &progId, const QString &name,
                          const com::ObjectPtr &container);
    void terminateAll();
    void detachAll();

private:
    QWidget *containerWidget(const com::ObjectPtr &container) const;
    ExtenderPtr create(const QString &progId, const QString &name, const com::ObjectPtr &container,
                       bool initProperties);
    ExtenderPtr siteControl(const UserControlPtr &control, const QString &name,
                            const com::ObjectPtr &container, const QString &progId,
                            bool initProperties);
    void applyTabOrder();

    Form *m_form;
    std::vector<ExtenderPtr> m_items;
    std::vector<Extender *> m_tabOrder;
};

} // namespace forms
