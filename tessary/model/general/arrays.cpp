/*
 * Grows, copies and sorts one-dimensional Variant arrays. Growing and sorting first test whether
 * the array has elements, since its bounds can be relied on only then. The functions that store an
 * element give back its index as a 16-bit number, and that range is checked after the element is
 * in place.
 */
#include "tessary/model/general/arrays.h"

#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <limits>

namespace tessary::Global {

namespace {

constexpr std::int32_t errOverflow = 6;
constexpr std::int32_t errSubscript = 9;

std::int16_t toInteger(std::int32_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        vb::raiseError(errOverflow);
    return std::int16_t(value);
}

} // namespace

bool IsArrayDimensioned(const vb::Variant &value) {
    bool dimensioned = false;
    // Asking an array without dimensions for its bounds may raise; the error pending before the
    // call is put back, so that the test can be used inside error handling.
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        dimensioned = value.isArray() && value.dimensions() > 0 && value.uBound() >= value.lBound();
    });
    vb::Err().set(before);
    return dimensioned;
}

std::int16_t AppendToArray(vb::Variant &array, const vb::Variant &value) {
    if (IsArrayDimensioned(array))
        array.redimPreserve(array.uBound() + 1);
    else
        array = vb::Variant::array({vb::Variant()}, 1);
    const std::int32_t upper = array.uBound();
    array.at(upper) = value;
    return toInteger(upper);
}

std::int16_t SetArrayItem(vb::Variant &array, const vb::Variant &value, std::int32_t index) {
    if (IsArrayDimensioned(array)) {
        // Replaced before the bounds check: AppendIndex is the lowest 32-bit number and would
        // otherwise raise 9.
        if (index == AppendIndex)
            index = array.uBound() + 1;
        if (index < array.lBound())
            vb::raiseError(errSubscript);
        if (index > array.uBound())
            array.redimPreserve(index);
    } else {
        if (index == AppendIndex)
            index = 1;
        // The first index becomes the lower bound: after a first store at 5, one at 4 raises 9.
        array = vb::Variant::array({vb::Variant()}, index);
    }
    array.at(index) = value;
    return toInteger(index);
}

vb::Variant ToStringArray(const vb::Variant &value) {
    vb::SafeArray result;
    result.elementType = vb::vbString;
    result.lowerBounds = {value.lBound()};
    const std::int32_t count = std::max(0, value.uBound() - value.lBound() + 1);
    result.counts = {count};
    for (std::int32_t i = value.lBound(); i <= value.uBound(); ++i)
        result.items.emplace_back(vb::CStr(value.at(i)));
    return vb::Variant(std::move(result));
}

void SortUniqueStrings(vb::Variant &array) {
    if (!IsArrayDimensioned(array))
        return;
    const std::int32_t lower = array.lBound();
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::int32_t i = array.uBound(); i > lower; --i) {
            const QString upperText = vb::CStr(array.at(i));
            const QString lowerText = vb::CStr(array.at(i - 1));
            const int order = upperText.compare(lowerText, Qt::CaseInsensitive);
            if (order < 0) {
                std::swap(array.at(i), array.at(i - 1));
                changed = true;
            } else if (order == 0 && !upperText.isEmpty()) {
                // The lower of two equal values is emptied, and empties sort to the front: "b",
                // "a", "B" ends as "", "a", "B". Two empty ones are left alone, or the loop would
                // never end.
                array.at(i - 1) = QString();
                changed = true;
            }
        }
    }
}

} // namespace tessary::Global
