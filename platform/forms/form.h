#pragma once

#include "platform/com/object.h"

#include <QPointer>
#include <QWidget>

namespace forms {

// A loaded form as an object: the window that plays it. Hosts hand such
// objects out when a form is asked for by name.
class Form : public com::Object {
public:
    explicit Form(QWidget *window) : m_window(window) {}
    QWidget *window() const { return m_window; }
    QString typeName() const override
    {
        return m_window ? m_window->objectName() : QStringLiteral("Form");
    }

private:
    QPointer<QWidget> m_window;
};

using FormPtr = std::shared_ptr<Form>;

} // namespace forms
