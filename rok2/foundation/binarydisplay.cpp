#include "rok2/foundation/binarydisplay.h"

#include "platform/vb/stringhelpers.h"
#include "rok2/foundation/outsidehelpers.h"

#include <cmath>
#include <optional>

namespace basZebGrid {

namespace {

// The elements of an array as bytes, from the first element on; nothing when
// an element is no whole number 0..255.
std::optional<QByteArray> bytesOf(const vb::Variant &value) {
    const vb::SafeArray *array = value.safeArray();
    if (!array)
        return value.bytes();
    QByteArray bytes;
    bytes.reserve(qsizetype(array->items.size()));
    for (const vb::Variant &item : array->items) {
        if (!item.isNumeric())
            return std::nullopt;
        const double n = item.numericValue();
        if (n < 0 || n > 255 || n != std::floor(n))
            return std::nullopt;
        bytes.append(char(std::uint8_t(n)));
    }
    return bytes;
}

std::uint16_t word(const QByteArray &bytes, int offset) {
    return std::uint16_t(std::uint8_t(bytes[offset]) | (std::uint8_t(bytes[offset + 1]) << 8));
}

const QString binaryText = QStringLiteral("(bin)");

// How many bytes a value has and its first ones in hexadecimal: values of
// the same start and another length, or of one byte, stay apart.
constexpr qsizetype ShownBytes = 8;

QString lengthAndStart(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return QStringLiteral("(0 bytes)");
    QString text = bytes.size() == 1 ? QStringLiteral("(1 byte: ")
                                     : QStringLiteral("(%1 bytes: ").arg(bytes.size());
    text += QString::fromLatin1(bytes.left(ShownBytes).toHex(' ').toUpper());
    if (bytes.size() > ShownBytes)
        text += QChar(0x2026);
    return text + QLatin1Char(')');
}

} // namespace

QString BinaryDisplayText(const vb::Variant &value) {
    if (!value.isArray())
        return {};
    // An array without bounds (never dimensioned) raises 9 to the caller.
    (void)value.uBound();
    const std::optional<QByteArray> read = bytesOf(value);
    if (!read)
        return binaryText;
    const QByteArray &bytes = *read;

    if (bytes.size() <= 16 || word(bytes, 0) != StoredObjectSignature)
        return lengthAndStart(bytes);

    // The name is read from the head of the value only; what lies beyond it
    // is left out.
    const QByteArray head = bytes.left(StoredObjectHeadLimit);
    const int length = word(head, 8);
    const int offset = word(head, 12);
    QString name = vb::fromWesternBytes(head.mid(offset, length));
    return QLatin1Char('(') + rok2::valueUtility().CutAtNull(name) + QLatin1Char(')');
}

} // namespace basZebGrid
