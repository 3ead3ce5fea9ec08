// Pieces the bound field controls (txt, chk, cbo, opt) have in common.

#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QFont>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace forms {
class UserControl;
}

namespace CorvaneVm2::fieldsupport {

// Runs one step with its errors ignored and the caller's pending error kept.
template <class F> void quietly(F &&step) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext(std::forward<F>(step));
    vb::Err().set(before);
}

// Where a control stands on its form: its left and right edge, in twips.
struct SiteEdges {
    double left = 0;
    double right = 0;
};

// Reads the control's edges with errors resumed: without a site (error 91)
// or with a site that refuses, what was not read stays 0 and the error is
// left pending for the caller, who keeps its own error around the layout.
SiteEdges siteEdges(const forms::UserControl &control);

// True when only the left edge moved since the last layout, as a drag of
// that edge in the designer does; the first layout (no last left) is none.
bool leftEdgeDragged(const SiteEdges &now, const SiteEdges &last);

// Sets a constituent's geometry from twips; a negative size shows nothing.
void place(QWidget *w, double left, double top, double width, double height);

// What an assigned value becomes for a property of each type.
inline vb::Variant asVariant(const vb::Variant &v) {
    return v;
}

inline std::int32_t asLong(const vb::Variant &v) {
    return vb::CLng(v);
}

inline std::int16_t asInteger(const vb::Variant &v) {
    return vb::CInt(v);
}

inline bool asBoolean(const vb::Variant &v) {
    return vb::CBool(v);
}

inline QString asString(const vb::Variant &v) {
    return vb::CStr(v);
}

// A read-write property by its getter and setter; the assigned value goes
// through `convert` first.
template <class Field, class Arg, class T, class Get>
com::DispatchMember member(const char *name, com::DispId id, Get get, void (Field::*set)(Arg),
                           T (*convert)(const vb::Variant &)) {
    using namespace com;
    return {QString::fromLatin1(name), id, InvokePropertyGet | InvokePropertyPut,
            [get, set, convert](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                Field &self = static_cast<Field &>(o);
                if (k == InvokePropertyGet)
                    return (self.*get)();
                (self.*set)(convert(argument(a, 0)));
                return {};
            }};
}

// The font property (the standard font slot). A font travels late bound as
// its description text; a text that describes no font is refused.
template <class Field> com::DispatchMember fontMember() {
    using namespace com;
    return {QStringLiteral("Font"), -512,
            InvokePropertyGet | InvokePropertyPut | InvokePropertyPutRef,
            [](Object &o, InvokeKind k, Arguments &a) -> vb::Variant {
                Field &self = static_cast<Field &>(o);
                if (k == InvokePropertyGet)
                    return self.Font().toString();
                QFont font;
                if (!font.fromString(vb::CStr(argument(a, 0))))
                    vb::raiseError(380);
                self.setFont(font);
                return {};
            }};
}

// A method without arguments.
template <class Field>
com::DispatchMember method(const char *name, com::DispId id, void (Field::*call)()) {
    using namespace com;
    return {QString::fromLatin1(name), id, InvokeMethod,
            [call](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                (static_cast<Field &>(o).*call)();
                return {};
            }};
}

// A control's late-bound members with the ones the library drives every
// bound field by placed between `own` and `after`: the data table places
// the control's window by hWnd, the property pages mark the binding
// through the other three. Their slot ids are the same on every field.
template <class Field>
std::vector<com::DispatchMember>
withLibraryMembers(std::initializer_list<com::DispatchMember> own,
                   std::initializer_list<com::DispatchMember> after = {}) {
    using namespace com;
    auto self = [](Object &o) -> Field & { return static_cast<Field &>(o); };
    std::vector<DispatchMember> members(own);
    members.push_back({QStringLiteral("hWnd"), 0x60030100, InvokePropertyGet,
                       [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                           return vb::Variant(self(o).hWnd());
                       }});
    members.push_back({QStringLiteral("ExtenderObject"), 0x60030101, InvokePropertyGet,
                       [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                           return vb::Variant(ObjectPtr(self(o).ExtenderObject()));
                       }});
    members.push_back({QStringLiteral("ReRegister"), 0x60030102, InvokeMethod,
                       [self](Object &o, InvokeKind, Arguments &) -> vb::Variant {
                           self(o).ReRegister();
                           return {};
                       }});
    members.push_back({QStringLiteral("MarkConnected"), 0x60030103, InvokeMethod,
                       [self](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
                           self(o).MarkConnected(vb::CBool(argument(a, 0)));
                           return {};
                       }});
    members.insert(members.end(), after);
    return members;
}

} // namespace CorvaneVm2::fieldsupport
