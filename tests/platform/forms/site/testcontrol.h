#pragma once

#include "platform/forms/propertybag.h"
#include "platform/forms/usercontrol.h"

#include <QStringList>

// A user control that records its life cycle and keeps two properties.
class TestControl : public forms::UserControl {
public:
    static constexpr char ProgId[] = "CorvaneTest.ctl";

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    vb::Variant Widths() const { return m_widths; }
    void setWidths(const vb::Variant &widths);

    // Every life-cycle call in order, of every instance in the process (kept
    // on the application object, so that controls made by the server library
    // record into the same list).
    static QStringList calls();
    static void clearCalls();

    void Initialize() override;
    void InitProperties() override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;
    void Show() override;
    void Resize() override;
    void EnterFocus() override;
    void ExitFocus() override;
    void AmbientChanged(const QString &name) override;
    void Terminate() override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("TestControl"); }

private:
    void record(const QString &what);
    QString m_caption;
    vb::Variant m_widths = vb::Null;
};
