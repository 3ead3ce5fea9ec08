#pragma once

#include "platform/vb/variant.h"

namespace com {
class StdDataFormat;
}

// Reading typed input back into values by the display pattern of a field.
namespace basZebGrid {

// Input kinds.
enum InputKind : std::int32_t {
    KindUnknown = 0,
    KindDate = 1,
    KindString = 2,
    KindNumber = 3,
    KindCurrency = 4,
};

// Reads `input` against `pattern` (a named date or time format, or a custom
// pattern) as a date, number, currency amount or text. A text that fails the
// pattern and the run-time's own conversion raises error 4 with three lines:
// the reason, the pattern with its kind, and the input marked where reading
// stopped.
vb::Variant ParseFormattedInput(const QString &input, const QString &pattern, std::int32_t kind,
                                bool emptyGivesNull);

// The stored value of a display text, by the field's data format: check-box
// and Boolean formats map to their true, false and null values, Options
// formats look the text up, every other format parses it.
vb::Variant ValueFromDisplay(const vb::Variant &text, const com::StdDataFormat &format,
                             std::int32_t kind, bool emptyGivesNull, std::int32_t valueType);

} // namespace basZebGrid
