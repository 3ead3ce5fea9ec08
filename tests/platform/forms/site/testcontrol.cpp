/*
 * Implements a user control whose life-cycle methods append an entry to a process-wide log and
 * whose Caption and Widths can be saved and restored. `record` prefixes each entry with the name
 * the control's extender gives it, so a test can tell instances apart. The log outlives the
 * controls, so a test clears it before the part it wants to check.
 */
#include "testcontrol.h"

#include "platform/com/dispatch.h"
#include "platform/forms/extender.h"
#include "platform/vb/conversions.h"

#include <QCoreApplication>

QStringList TestControl::calls() {
    // An unset property converts to an empty list, so no setup is needed before the first record.
    return qApp->property("testControlCalls").toStringList();
}

void TestControl::clearCalls() {
    qApp->setProperty("testControlCalls", QStringList());
}

void TestControl::record(const QString &what) {
    const auto extender = Extender();
    QStringList list = calls();
    // Without an extender the entry reads like "?.Initialize" instead of failing.
    list.append((extender ? extender->Name() : QStringLiteral("?")) + u'.' + what);
    qApp->setProperty("testControlCalls", list);
}

void TestControl::setCaption(const QString &caption) {
    m_caption = caption;
    PropertyChanged(QStringLiteral("Caption"));
}

void TestControl::setWidths(const vb::Variant &widths) {
    m_widths = widths;
    PropertyChanged(QStringLiteral("Widths"));
}

void TestControl::Initialize() {
    record(QStringLiteral("Initialize"));
}

void TestControl::InitProperties() {
    record(QStringLiteral("InitProperties"));
    // The field is set directly, so a fresh control does not report a property change as
    // `setCaption` would.
    m_caption = QStringLiteral("new");
}

void TestControl::ReadProperties(forms::PropertyBag &bag) {
    record(QStringLiteral("ReadProperties"));
    m_caption = vb::CStr(bag.ReadProperty(QStringLiteral("Caption"), QStringLiteral("new")));
    m_widths = bag.ReadProperty(QStringLiteral("Widths"), vb::Null);
}

void TestControl::WriteProperties(forms::PropertyBag &bag) {
    record(QStringLiteral("WriteProperties"));
    // The last argument is the default and must stay the same as in `ReadProperties`, or a value
    // left out as default would come back as another one.
    bag.WriteProperty(QStringLiteral("Caption"), m_caption, QStringLiteral("new"));
    bag.WriteProperty(QStringLiteral("Widths"), m_widths, vb::Null);
}

void TestControl::Show() {
    record(QStringLiteral("Show"));
}
void TestControl::Resize() {
    record(QStringLiteral("Resize"));
}
void TestControl::EnterFocus() {
    record(QStringLiteral("EnterFocus"));
}
void TestControl::ExitFocus() {
    record(QStringLiteral("ExitFocus"));
}
void TestControl::AmbientChanged(const QString &name) {
    record(QStringLiteral("AmbientChanged(") + name + u')');
}
void TestControl::Terminate() {
    record(QStringLiteral("Terminate"));
}

const com::DispatchTable *TestControl::dispatchTable() const {
    // One table serves all instances, so the handler takes its target from the object argument and
    // captures nothing.
    static const com::DispatchTable table{
        {QStringLiteral("Caption"), -518, com::InvokePropertyGet | com::InvokePropertyPut,
         [](com::Object &o, com::InvokeKind kind, com::Arguments &args) -> vb::Variant {
             auto &self = dynamic_cast<TestControl &>(o);
             if (kind == com::InvokePropertyPut) {
                 self.setCaption(vb::CStr(com::argument(args, 0)));
                 return {};
             }
             return self.Caption();
         }},
    };
    return &table;
}
