#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace CorvaneVm2 {

// An object kept in a byte-array field: a short header with the object's
// display name and class, then the object's own data.
//
// Header (little-endian; the 16-bit fields are signed):
//   0 signature 0x1C15        2 header size (start of the data)
//   4 object type (32-bit: 1 linked, 2 embedded)
//   8 name length            10 class length   (both count the closing NUL)
//  12 name offset (20)       14 class offset (20 + name length)
//  16, 18 reserved, -1 each
//  20 name, then class, one Western byte a character, each closed by a NUL
struct OleStoredObject {
    static constexpr std::uint16_t Signature = 0x1C15;
    static constexpr int FixedHeaderSize = 20;
    enum : std::int32_t { Linked = 1, Embedded = 2 };

    std::int32_t objectType = Embedded;
    QString typeName;  // display name of the object's class
    QString className; // the class itself
    QByteArray data;   // the object's data after the header

    // A value shorter than 21 bytes or without the signature is no stored
    // object: nothing, and no error. A header whose sizes or offsets point
    // outside the value raises 9 with a description of what is wrong.
    static std::optional<OleStoredObject> read(const QByteArray &stored);
    // The value in the stored layout. Raises 6 when the name or the class is
    // too long for the header's 16-bit fields.
    QByteArray write() const;

    bool operator==(const OleStoredObject &) const = default;
};

} // namespace CorvaneVm2
