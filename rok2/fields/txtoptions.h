#pragma once

#include "platform/vb/variant.h"

#include <vector>

namespace com {
class StdDataFormat;
}

namespace CorvaneVm2 {

// The entries of a choice-list format, as a text field shows them.
struct OptionEntries {
    std::vector<vb::Variant> texts;
    std::vector<vb::Variant> values;
    // A list of free-text entries: the list also takes any typed text.
    bool freeText = false;
};

// Reads the entries of a format whose text begins with "Options".
// Options(...) holds the entries inline: pairs of literals (text, value),
// or one text literal whose first character separates free-text entries.
// Any other text after "Options" takes the entries from the format's
// TrueValue, a joined list of (text, value) rows. An entry whose literal
// cannot be read stays Empty; the others are still read.
OptionEntries readOptionEntries(const com::StdDataFormat &format);

} // namespace CorvaneVm2
