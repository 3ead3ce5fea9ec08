#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"

namespace RokInterface {

inline constexpr char TypeLibId[] = "{9D8F6250-A6A0-11D1-AD1B-0080AD00724A}";
inline constexpr char TypeLibFile[] = "RokInt20.dll";
inline constexpr char IidRokControl[] = "{4BDC71DA-041F-11D2-AD87-0080AD00724A}";

// What a bound field control offers the data table: it binds itself to a
// column when registered, and exchanges its value in its own typed form.
// Implemented beside com::Object by the control classes; found with
// com::query<IRokControl>(object).
class IRokControl {
public:
    virtual ~IRokControl() = default;

    // objdvw: the offering data table. intCol comes in as -1; the control
    // sets it to the Index of the column it binds itself to, or leaves it
    // negative when it does not bind.
    virtual void Register(com::ObjectPtr &objdvw, std::int16_t &intCol) = 0;
    // The control's current value.
    virtual vb::Variant Value() const = 0;
    // Shows a value without marking its column changed; raising refuses it.
    virtual void setValue(const vb::Variant &value) = 0;
};

} // namespace RokInterface
