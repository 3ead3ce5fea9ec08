#pragma once

#include "platform/vb/variant.h"

namespace CorvaneUtil {

// A text notation for values that reads back to the same kind and value:
//   Empty, Null, Nothing, True, False
//   12%  Integer     12&  Long      1.5!  Single    1.5#  Double
//   1.5@ Currency    1.5D Decimal   12~   Byte      Error(5)
//   "text" with "" for a quote       #2024-01-31 13:05:00# (or #D:<days>#)
//   Array<lower,kind>(item,...)      Bytes(0a1b...)
// A bare number reads as Integer, Long or Double as it fits, like a literal
// in code. Raises 13 for a text it cannot read, 5 for trailing text.
QString toLiteral(const vb::Variant &value);
vb::Variant fromLiteral(const QString &text);

} // namespace CorvaneUtil
