#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/vb/variant.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

namespace forms {

class Form;
class PropertyBag;

// The host form's side of a sited control: its name, place, tab order, tips,
// help ids and data binding, as the form keeps them. Positions and sizes are
// in the container's scale units (twips unless the container says
// otherwise). Late-bound calls reach the extender's members first and then
// the control's own.
class Extender : public com::Object {
public:
    Extender(Form *form, QWidget *widget, com::ObjectPtr object, const QString &name,
             const QString &progId);
    ~Extender() override;

    QString Name() const { return m_name; }
    void setName(const QString &name); // 727 when another control has it
    QString progId() const { return m_progId; }

    double Left() const;
    void setLeft(double left);
    double Top() const;
    void setTop(double top);
    double Width() const;
    void setWidth(double width);
    double Height() const;
    void setHeight(double height);
    // Arguments left out (negative width or height, NaN position) keep the
    // current value.
    void Move(double left, double top = qQNaN(), double width = -1, double height = -1);

    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    bool Enabled() const;
    void setEnabled(bool enabled);
    int TabIndex() const;
    void setTabIndex(int index);
    bool TabStop() const { return m_tabStop; }
    void setTabStop(bool stop);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    vb::Variant Tag() const { return m_tag; }
    void setTag(const vb::Variant &tag) { m_tag = tag; }
    std::int32_t HelpContextID() const { return m_helpContextId; }
    void setHelpContextID(std::int32_t id) { m_helpContextId = id; }
    std::int32_t WhatsThisHelpID() const { return m_whatsThisHelpId; }
    void setWhatsThisHelpID(std::int32_t id) { m_whatsThisHelpId = id; }

    QString DataField() const { return m_dataField; }
    void setDataField(const QString &field) { m_dataField = field; }
    QString DataMember() const { return m_dataMember; }
    void setDataMember(const QString &member) { m_dataMember = member; }
    com::ObjectPtr DataSource() const { return m_dataSource; }
    void setDataSource(const com::ObjectPtr &source) { m_dataSource = source; }
    // The data format object of a bound control (Nothing when none).
    com::ObjectPtr DataFormat() const { return m_dataFormat; }
    void setDataFormat(const com::ObjectPtr &format) { m_dataFormat = format; }
    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }

    // The form or the control's extender that contains the control.
    com::ObjectPtr Container() const;
    // The form the control is on (Nothing once the form is gone).
    std::shared_ptr<Form> Parent() const;
    // The control itself (Nothing once its widget is gone).
    com::ObjectPtr object() const;
    QWidget *widget() const { return m_widget; }

    // 0 brings the control to the front of its siblings, 1 sends it back.
    void ZOrder(int position = 0);
    void SetFocus();

    // Names of the properties the control reported changed since the last save.
    QSet<QString> changedProperties() const { return m_changed; }
    void clearChangedProperties() { m_changed.clear(); }
    com::Event<QString &> PropertyChanged;

    // The site's own stored values: geometry in twips, tab order, tips, help
    // ids and binding.
    void writeTo(PropertyBag &bag) const;
    void readFrom(const PropertyBag &bag);

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override;

    // Host side.
    void setContainer(const com::ObjectPtr &container) { m_container = container; }
    void noteChanged(const QString &name);
    void setTabIndexValue(int index) { m_tabIndex = index; }
    int containerScaleMode() const;
    void detach();
    bool propertiesPending() const { return m_propertiesPending; }
    void setPropertiesPending(bool pending) { m_propertiesPending = pending; }

private:
    QWidget *checkedWidget() const; // raises 91 once the widget is gone

    Form *m_form;
    QPointer<QWidget> m_widget;
    com::ObjectPtr m_object;
    std::weak_ptr<com::Object> m_container;
    QString m_name;
    QString m_progId;
    bool m_visible = true;
    int m_tabIndex = 0;
    bool m_tabStop = true;
    Qt::FocusPolicy m_focusPolicy = Qt::StrongFocus;
    vb::Variant m_tag = QString();
    std::int32_t m_helpContextId = 0;
    std::int32_t m_whatsThisHelpId = 0;
    QString m_dataField;
    QString m_dataMember;
    com::ObjectPtr m_dataSource;
    com::ObjectPtr m_dataFormat;
    bool m_dataChanged = false;
    bool m_propertiesPending = false;
    QSet<QString> m_changed;
    mutable std::unique_ptr<com::DispatchTable> m_dispatch;
};

using ExtenderPtr = std::shared_ptr<Extender>;

} // namespace forms
