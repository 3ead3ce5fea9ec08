/*
 * Creates a text box control by its program id, places it in a parent widget and passes property
 * reads and writes to it by name. make has to come before get or put, which raise 91 while there
 * is no object.
 */
#include "tessary/model/general/hostedtextbox.h"

#include "platform/com/classfactory.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/err.h"

namespace tessary {

bool HostedTextBox::make(QWidget *parent, const QString &name) {
    const QString progId = QStringLiteral("CorvaneVm2.txt");
    return vb::resumeNext([&] {
        object = com::CreateObject(progId);
        auto control = com::query<forms::UserControl>(object);
        if (!control)
            vb::raiseError(429);
        widget = control.get();
        control->setParent(parent);
        control->setObjectName(name);
        // The site is attached before runInitialize, so that the control's start-up code already
        // finds its parent, name and extender.
        site = std::make_shared<forms::Extender>(nullptr, control.get(), object, name, progId);
        control->setExtender(site);
        control->runInitialize();
        // Left hidden; showing it is up to the caller.
        control->hide();
    });
}

vb::Variant HostedTextBox::get(QStringView member) const {
    if (!object)
        vb::raiseError(91);
    return com::callByName(object, member, com::InvokePropertyGet);
}

void HostedTextBox::put(QStringView member, const vb::Variant &value) const {
    if (!object)
        vb::raiseError(91);
    com::callByName(object, member, com::InvokePropertyPut, {value});
}

std::shared_ptr<com::StdDataFormat> OptionsFormat(const QString &text) {
    auto format = std::make_shared<com::StdDataFormat>();
    format->setType(com::StdDataFormat::fmtCustom);
    format->setFormat(text);
    return format;
}

} // namespace tessary
