#pragma once

#include "platform/vb/variant.h"

namespace vb {

// The run-time's numeric functions on Variants. Null gives Null (but for
// Sgn); Empty counts as the Integer 0; a text is read as a number (a Double;
// 13 when it is none); Boolean counts as an Integer. Otherwise the result
// keeps the kind of its argument (Integer, Long, Single, Double, Currency,
// Decimal, Byte, Date), an Integer or Long that no longer fits becoming the
// next wider kind.

// The largest whole number not above the value (Int(-2.5) is -3).
Variant Int(const Variant &number);
// The whole part, toward zero (Fix(-2.5) is -2).
Variant Fix(const Variant &number);
Variant Abs(const Variant &number);
// -1, 0 or 1 as an Integer; Null raises 94.
Variant Sgn(const Variant &number);
// Rounded to the given decimals, a half to the even neighbour (Round(2.5) is
// 2, Round(0.125, 2) is 0.12), on the decimal digits of the value; a Boolean
// stays a Boolean. Negative decimals raise 5.
Variant Round(const Variant &number, int decimals = 0);

} // namespace vb
