/*
 * Raises a broker's events and hands the handlers' answers back to the caller. RaiseErr and
 * frmForm do this through their reference parameters, and the dispatch table offers the same
 * members by name to late-bound callers. Its entries convert the variants on the way in, call the
 * typed method, and store changed by-reference values in the argument array.
 */
#include "rokdll2/rokcon.h"

#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace CorvaneVmDll2 {

// The event carries only fDisplay. The error's number, text and help details are in the Err
// properties, so they have to be set before this call.
void RokCon::RaiseErr(bool &fDisplay) {
    Error.raise(fDisplay);
}

forms::FormPtr RokCon::frmForm(QString &nfrm) {
    vb::Variant frm;
    GetForm.raise(nfrm, frm);
    // The variant starts out empty, so it is still empty when no handler supplied a form. That is
    // an ordinary outcome and gives null, not an error.
    if (frm.isEmpty() || frm.isNothing())
        return nullptr;
    // Error 13 is Visual Basic's type mismatch. It is raised both for a plain value, such as a
    // string, and below for an object that is not a form.
    if (!frm.isObject())
        vb::raiseError(13);
    auto form = frm.objectAs<forms::Form>();
    if (!form)
        vb::raiseError(13);
    return form;
}

const com::DispatchTable *RokCon::dispatchTable() const {
    using namespace com;
    // Built once and shared by every broker, which is why each entry receives its object as a
    // parameter and casts it.
    static const DispatchTable table{
        {QStringLiteral("Connection"), 0x40030000, InvokePropertyGet | InvokePropertyPutRef,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<RokCon &>(o);
             if (k == InvokePropertyGet)
                 return vb::Variant(self.Connection());
             const vb::Variant &v = argument(a, 0);
             if (!v.isObject())
                 vb::raiseError(13);
             auto con = v.objectAs<ado::Connection>();
             // Nothing is accepted and clears the connection, which lets RokTerminate remove this
             // broker. An object of another type converts to null without being Nothing, and
             // raises 13.
             if (!v.isNothing() && !con)
                 vb::raiseError(13);
             self.setConnection(con);
             return {};
         }},
        {QStringLiteral("ErrNumber"), 0x40030001, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<RokCon &>(o);
             if (k == InvokePropertyGet)
                 return self.ErrNumber();
             self.setErrNumber(vb::CLng(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("ErrDescription"), 0x40030002, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<RokCon &>(o);
             if (k == InvokePropertyGet)
                 return self.ErrDescription();
             self.setErrDescription(vb::CStr(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("ErrHelpFile"), 0x40030003, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<RokCon &>(o);
             if (k == InvokePropertyGet)
                 return self.ErrHelpFile();
             self.setErrHelpFile(vb::CStr(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("ErrHelpContext"), 0x40030004, InvokePropertyGet | InvokePropertyPut,
         [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
             auto &self = static_cast<RokCon &>(o);
             if (k == InvokePropertyGet)
                 return self.ErrHelpContext();
             self.setErrHelpContext(vb::CLng(argument(a, 0)));
             return {};
         }},
        {QStringLiteral("RaiseErr"), 0x60030000, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             // A local bool is needed because RaiseErr takes a reference, while the argument is a
             // variant. It is written back only if no error is raised.
             bool display = vb::CBool(argument(a, 0));
             static_cast<RokCon &>(o).RaiseErr(display);
             a[0] = display; // by reference
             return {};
         }},
        {QStringLiteral("frmForm"), 0x60030001, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             QString name = vb::CStr(argument(a, 0));
             auto form = static_cast<RokCon &>(o).frmForm(name);
             a[0] = name; // by reference
             return vb::Variant(form);
         }},
    };
    return &table;
}

} // namespace CorvaneVmDll2
