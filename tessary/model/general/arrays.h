#pragma once

#include "platform/vb/variant.h"

#include <cstdint>

// Dynamic arrays of the program: one-dimensional Variant arrays.
namespace tessary::Global {

// The index that stands for the place after the last element.
inline constexpr std::int32_t AppendIndex = std::int32_t(0x80000000u);

// True when value holds an array with at least one element.
bool IsArrayDimensioned(const vb::Variant &value);

// Appends an object reference (Nothing allowed); an undimensioned array
// becomes one with the single index 1. Gives the new upper bound; raises 6
// when it does not fit 16 bits.
std::int16_t AppendToArray(vb::Variant &array, const vb::Variant &value);

// Stores a value at index, growing the array and keeping its elements;
// AppendIndex stores after the last element (at 1 in an undimensioned one).
// An index below the lower bound raises 9. Gives the index used.
std::int16_t SetArrayItem(vb::Variant &array, const vb::Variant &value, std::int32_t index);

// A String array with the same bounds and the elements as text.
vb::Variant ToStringArray(const vb::Variant &value);

// Sorts in place without regard to case, leaving each value once; the
// emptied duplicates gather at the start.
void SortUniqueStrings(vb::Variant &array);

} // namespace tessary::Global
