#pragma once

#include "platform/com/object.h"
#include "platform/forms/extender.h"
#include "platform/vb/variant.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace com {
class StdDataFormat;
}

namespace tessary {

// A text box of the control library, made by its ProgID through the class
// factory and sited on a widget of the program with an extender of its own,
// so that it finds its data format there. Its members are reached by name.
struct HostedTextBox {
    com::ObjectPtr object;
    QPointer<QWidget> widget;
    forms::ExtenderPtr site;

    // False (and nothing made) when the control library cannot be loaded.
    bool make(QWidget *parent, const QString &name);
    vb::Variant get(QStringView member) const;
    void put(QStringView member, const vb::Variant &value) const;
};

// A custom data format whose text is an option list ("Options(...)"), for a
// text box or a grid column that offers a list.
std::shared_ptr<com::StdDataFormat> OptionsFormat(const QString &text);

} // namespace tessary
