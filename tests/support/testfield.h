#pragma once

// A small bound field control for tests: a text box that offers itself to a
// data table through IRokControl, as the library's own field controls do.

#include "interfaces/rokint20/irokcontrol.h"
#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/foundation/windowhandle.h"

#include <QLineEdit>
#include <QVBoxLayout>

class TestField : public forms::UserControl, public RokInterface::IRokControl {
public:
    explicit TestField(QWidget *parent = nullptr) : forms::UserControl(parent) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
    }

    // The column to bind to: set by the test, found by its field name; when
    // empty, the site's DataField names it (as for controls the table makes).
    QString boundField;
    // The class name it answers to, and whether it has a label whose width
    // can be set, as the library's field controls do.
    QString kind = QStringLiteral("TestField");
    bool hasLabel = false;
    double labelWidth = 0;
    QString caption;
    // Makes the next value shown refused, as a control whose format rejects it.
    bool refuseValues = false;
    int registrations = 0;

    void Register(com::ObjectPtr &objdvw, std::int16_t &intCol) override {
        ++registrations;
        QString field = boundField;
        if (field.isEmpty() && Extender())
            field = Extender()->DataField();
        if (field.isEmpty() || !objdvw)
            return;
        com::Arguments index{vb::Variant(field)};
        const vb::Variant columns = com::callByName(objdvw, u"Columns", com::InvokePropertyGet);
        const vb::Variant column =
            com::invoke(columns.object(), com::DispIdValue, com::InvokePropertyGet, index);
        intCol = vb::CInt(com::callByName(column.object(), u"Index", com::InvokePropertyGet));
    }
    vb::Variant Value() const override {
        return edit->text().isEmpty() ? vb::Variant(vb::Null) : vb::Variant(edit->text());
    }
    void setValue(const vb::Variant &value) override {
        if (refuseValues)
            vb::raiseError(380);
        edit->setText(value.isNull() || value.isEmpty() ? QString() : vb::CStr(value));
    }

    const com::DispatchTable *dispatchTable() const override {
        static const com::DispatchTable table{
            {QStringLiteral("ToolTipText"), 0x68030001,
             com::InvokePropertyGet | com::InvokePropertyPut,
             [](com::Object &o, com::InvokeKind k, com::Arguments &a) -> vb::Variant {
                 auto &self = dynamic_cast<TestField &>(o);
                 if (k == com::InvokePropertyGet)
                     return self.toolTip();
                 self.setToolTip(vb::CStr(com::argument(a, 0)));
                 return {};
             }},
            {QStringLiteral("hWnd"), 0x68030002, com::InvokePropertyGet,
             [](com::Object &o, com::InvokeKind, com::Arguments &) -> vb::Variant {
                 return rok2::hwndOf(&dynamic_cast<TestField &>(o));
             }},
            {QStringLiteral("Caption"), 0x68030003, com::InvokePropertyGet | com::InvokePropertyPut,
             [](com::Object &o, com::InvokeKind k, com::Arguments &a) -> vb::Variant {
                 auto &self = dynamic_cast<TestField &>(o);
                 if (k == com::InvokePropertyGet)
                     return self.caption;
                 self.caption = vb::CStr(com::argument(a, 0));
                 return {};
             }},
            {QStringLiteral("LabelWidth"), 0x68030004,
             com::InvokePropertyGet | com::InvokePropertyPut,
             [](com::Object &o, com::InvokeKind k, com::Arguments &a) -> vb::Variant {
                 auto &self = dynamic_cast<TestField &>(o);
                 if (!self.hasLabel)
                     vb::raiseError(438);
                 if (k == com::InvokePropertyGet)
                     return self.labelWidth;
                 self.labelWidth = vb::CDbl(com::argument(a, 0));
                 return {};
             }},
        };
        return &table;
    }
    QString typeName() const override { return kind; }

    QLineEdit *edit = nullptr;
};
