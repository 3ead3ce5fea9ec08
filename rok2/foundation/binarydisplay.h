#pragma once

#include "platform/vb/variant.h"

#include <QString>

#include <cstdint>

// The short text that stands for a binary field value in a cell or a text
// box.
namespace basZebGrid {

// Signature of the header that the text box's object editor writes in front
// of a stored object (16-bit, little-endian, at offset 0). At offset 8 the
// header holds the length of the object's name, at offset 12 the offset of
// that name from the start of the value; the name is in the Western code
// page and ends at its first NUL.
inline constexpr std::uint16_t StoredObjectSignature = 0x1C15;
// Only this many leading bytes of a value are read for the name.
inline constexpr int StoredObjectHeadLimit = 254;

// The display text of a binary value:
// - not an array: "";
// - a stored object (more than sixteen bytes behind its signature): "(name)";
// - any other bytes: their count and the first eight in hexadecimal,
//   "(0 bytes)", "(1 byte: 00)", "(513 bytes: 01 02 03 04 05 06 07 08…)".
// Elements count from the first one, whatever the lower bound. An array of
// another kind is read as bytes when its elements are whole numbers 0..255,
// else it gives "(bin)". Raises 9 for an array without bounds, and 429 when
// the value helper cannot be created for a stored object.
QString BinaryDisplayText(const vb::Variant &value);

} // namespace basZebGrid
