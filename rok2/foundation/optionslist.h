#pragma once

#include "platform/vb/variant.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace com {
class StdDataFormat;
}

// Options lists: a data format whose text begins with "Options" turns a
// field into a choice list of display texts and their values. Inline form:
// Options("Text",value,"Text",value,...); stored form: "Options" with the
// rows in the format's TrueValue as one joined value list.
namespace basZebGrid {

// The items of an inline list body, split at commas outside double quotes
// (a quoted text may hold commas and doubled quotes). Each item is kept as
// written between the commas; a trailing comma adds no empty item.
QStringList SplitOptionsItems(const QString &body);

// Reads the list; true when it has at least one entry. Raises 9 for a list
// without entries, and the error of an item that cannot be read.
bool ParseOptionsList(const QString &formatText, const com::StdDataFormat *format,
                      std::vector<vb::Variant> &texts, std::vector<vb::Variant> &values,
                      bool stripAccessKeys);
vb::Variant OptionsTextToValue(const QString &text, const QString &formatText,
                               const com::StdDataFormat *format);
vb::Variant OptionsValueToText(const vb::Variant &value, const QString &formatText,
                               const com::StdDataFormat *format);
// Index of the first entry matching value, strictly first, then loosely as
// numbers; -1 when none.
std::int16_t FindValueIndex(const vb::Variant &value, const std::vector<vb::Variant> &list);

} // namespace basZebGrid
