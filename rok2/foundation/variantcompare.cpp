/*
 * Decides whether two variants count as equal, by a rule picked from the kind of the first value.
 * VariantsEqual hands the pair to equal, which settles empty, null, date, object and array values
 * itself and leaves plain values and array elements to compareEqual. The run-time's error state is
 * saved before and put back after, so a failed comparison shows only as false.
 */
#include "rok2/foundation/variantcompare.h"

#include "platform/com/object.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <cmath>

namespace basZebGrid {

namespace {

// Equality of two values by the run-time's comparison; a comparison that
// fails (Null, a type mismatch, an object) is no equality.
bool compareEqual(const vb::Variant &a, const vb::Variant &b) {
    if (a.isObject() || b.isObject() || a.isArray() || b.isArray())
        return false;
    // A text never equals a number, also when the text reads as that number.
    const bool aText = a.isString(), bText = b.isString();
    if (aText != bText && !a.isEmpty() && !b.isEmpty())
        return false;
    if (a.varType() == vb::vbError || b.varType() == vb::vbError)
        return a == b;
    const std::optional<int> c = vb::compareVariants(a, b, false);
    return c && *c == 0;
}

bool equal(const vb::Variant &first, const vb::Variant &second) {
    switch (int(first.varType())) {
    case vb::vbEmpty:
        return second.isEmpty();
    case vb::vbNull:
        return second.isNull();
    // The tolerance is in days, about 0.09 seconds. A text is turned away even when it reads as a
    // number.
    case vb::vbDate: {
        if (!(second.isNumeric() || second.isEmpty()) || second.isString())
            return false;
        return std::fabs(second.numericValue() - first.date().days) < 0.000001;
    }
    case vb::vbObject:
    case vb::vbDataObject:
        return second.isObject() && first.object() == second.object();
    default:
        break;
    }
    if (first.isArray()) {
        if (!second.isArray())
            return false;
        if (first.lBound() != second.lBound() || first.uBound() != second.uBound())
            return false;
        if (!first.safeArray() || !second.safeArray()) // byte arrays
            return first.varType() == second.varType() && first.bytes() == second.bytes();
        // Elements go through compareEqual, not equal: the date tolerance above does not apply,
        // and an element that is itself an object or array makes the arrays unequal.
        for (std::int32_t i = first.lBound(); i <= first.uBound(); ++i)
            if (!compareEqual(first.at(i), second.at(i)))
                return false;
        return true;
    }
    return !second.isEmpty() && compareEqual(first, second);
}

} // namespace

bool VariantsEqual(const vb::Variant &first, const vb::Variant &second) {
    const vb::ErrInfo before = vb::Err().info();
    bool result = false;
    try {
        result = equal(first, second);
    } catch (...) {
        result = false;
    }
    vb::Err().set(before);
    return result;
}

bool IsEmptyOrNull(const vb::Variant &value) {
    return value.isEmpty() || value.isNull();
}

// The sum is unsigned, where overflow wraps. A negative low borrows from the high half: low -1
// with high 1 gives 65535.
std::int32_t MakeLong(std::int16_t low, std::int16_t high) {
    return std::int32_t((std::uint32_t(std::uint16_t(high)) << 16) +
                        std::uint32_t(std::int32_t(low)));
}

} // namespace basZebGrid
