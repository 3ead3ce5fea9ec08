#pragma once

#include "platform/vb/variant.h"

// Value comparisons shared by the controls of the library.
namespace basZebGrid {

// The library's one equality test; the kind of `first` chooses the rule, so
// the order matters. Never raises and leaves no pending error.
bool VariantsEqual(const vb::Variant &first, const vb::Variant &second);
bool IsEmptyOrNull(const vb::Variant &value);
// high * 65536 + low, low taken with its sign, wrapping in 32 bits.
std::int32_t MakeLong(std::int16_t low, std::int16_t high);

} // namespace basZebGrid
