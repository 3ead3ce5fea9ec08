#pragma once

#include "platform/vb/variant.h"

#include <optional>

namespace vb {

// Conversions with the run-time's rules: Null raises 94, a text that is no
// number raises 13, a value out of range raises 6.
QString CStr(const Variant &value);
double CDbl(const Variant &value);
std::int32_t CLng(const Variant &value);
std::int16_t CInt(const Variant &value);
bool CBool(const Variant &value);

// Compares two values as the run-time's `=` and `<` do on Variants: nullopt
// when either is Null; a number ranks below a text and never equals one;
// texts compare by code unit (binary) or without regard to case (text).
std::optional<int> compareVariants(const Variant &a, const Variant &b, bool textCompare = false);

} // namespace vb
