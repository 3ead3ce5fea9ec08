/*
 * Converts between a flat byte array and an object record: read() takes the header apart, and
 * write() builds one in front of the data. Both use the same little-endian helpers, and read()
 * passes the name and class ranges through a bounds check before copying them. Bytes without the
 * signature yield nothing, while bytes that carry it but contradict themselves raise error 9, so a
 * caller can tell plain data from a damaged object.
 */
#include "rok2/fields/txtolelayout.h"

#include "platform/vb/err.h"
#include "platform/vb/stringhelpers.h"

#include <QtEndian>

namespace CorvaneVm2 {

namespace {

std::int16_t word(const QByteArray &bytes, int offset) {
    return qFromLittleEndian<std::int16_t>(bytes.constData() + offset);
}

void putWord(QByteArray &bytes, int offset, std::int16_t value) {
    qToLittleEndian<std::int16_t>(value, bytes.data() + offset);
}

[[noreturn]] void corrupt(const QString &what) {
    vb::raiseError(9, QStringLiteral("The stored object is damaged: %1.").arg(what));
}

// A field of the header that must lie inside the value.
QByteArray part(const QByteArray &stored, int offset, int length, const QString &name) {
    // Header words are signed, so a negative offset or length can arrive here; mid() would take a
    // length of -1 as everything up to the end.
    if (length < 0 || offset < 0 || qsizetype(offset) + length > stored.size())
        corrupt(QStringLiteral("its %1 lies outside the value").arg(name));
    return stored.mid(offset, length);
}

QString beforeNul(const QString &text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

std::optional<OleStoredObject> OleStoredObject::read(const QByteArray &stored) {
    // The size test comes first because it keeps the fixed-offset reads below inside the buffer.
    if (stored.size() <= FixedHeaderSize || std::uint16_t(word(stored, 0)) != Signature)
        return std::nullopt;
    const int headerSize = word(stored, 2);
    // A header as long as the whole value is accepted and gives an object with empty data.
    if (headerSize < FixedHeaderSize || headerSize > stored.size())
        corrupt(QStringLiteral("its header size %1 does not fit a value of %2 bytes")
                    .arg(headerSize)
                    .arg(stored.size()));
    OleStoredObject object;
    object.objectType = qFromLittleEndian<std::int32_t>(stored.constData() + 4);
    const QByteArray name = part(stored, word(stored, 12), word(stored, 8), QStringLiteral("name"));
    const QByteArray cls =
        part(stored, word(stored, 14), word(stored, 10), QStringLiteral("class"));
    // Both end at their first NUL; the class is written back with one.
    object.typeName = beforeNul(vb::fromWesternBytes(name));
    object.className = beforeNul(vb::fromWesternBytes(cls));
    // The data starts where the header size says, not where the class ends, so extra bytes between
    // the two are skipped.
    object.data = stored.mid(headerSize);
    return object;
}

QByteArray OleStoredObject::write() const {
    const QByteArray name = vb::toWesternBytes(typeName) + '\0';
    const QByteArray cls = vb::toWesternBytes(className) + '\0';
    // Checked before the casts below narrow the lengths to 16 bits. For the name "Ab" and the
    // class "X" the lengths are 3 and 2, the class offset is 23 and the header size 25.
    if (qsizetype(FixedHeaderSize) + name.size() + cls.size() > 0x7FFF)
        vb::raiseError(6, QStringLiteral("The object's name and class are too long to be stored."));
    const auto nameLength = std::int16_t(name.size());
    const auto classLength = std::int16_t(cls.size());
    QByteArray stored(FixedHeaderSize, '\0');
    putWord(stored, 0, std::int16_t(Signature));
    putWord(stored, 2, std::int16_t(FixedHeaderSize + nameLength + classLength));
    qToLittleEndian<std::int32_t>(objectType, stored.data() + 4);
    putWord(stored, 8, nameLength);
    putWord(stored, 10, classLength);
    putWord(stored, 12, FixedHeaderSize);
    putWord(stored, 14, std::int16_t(FixedHeaderSize + nameLength));
    putWord(stored, 16, -1);
    putWord(stored, 18, -1);
    stored += name;
    stored += cls;
    stored += data;
    return stored;
}

} // namespace CorvaneVm2
