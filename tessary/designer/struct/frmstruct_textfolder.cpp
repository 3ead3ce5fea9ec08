// The types a record copy proposes for a new table of a folder of text
// files. Its files hold every digit of 64-bit and exact numbers (BigInt,
// Decimal) and any text, but nothing numbers the rows by itself: an
// AutoNumber would be a plain number there, so it is proposed as one.
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/textsession.h"

namespace tessary {

bool frmStructPrivate::DestinationIsTextFolder() const {
    if (!mConnection)
        return false;
    bool text = false;
    vb::resumeNext([&] {
        text = ado::text::isTextFormat(vb::CStr(
            mConnection->Properties()->Item(QStringLiteral("Extended Properties"))->Value()));
    });
    vb::Err().Clear();
    return text;
}

std::optional<std::int32_t> frmStructPrivate::TextFolderType(std::int32_t sourceType,
                                                             bool autoIncrement,
                                                             bool sqliteSource) const {
    switch (sourceType) {
    case ado::adInteger:
        // SQLite keeps 64 bits in every INTEGER column.
        return sqliteSource ? ado::adBigInt : ado::adInteger;
    case ado::adBigInt:
    case ado::adUnsignedInt:
        return ado::adBigInt;
    case ado::adTinyInt:
        return ado::adSmallInt; // -128: no Byte holds it
    case ado::adUnsignedSmallInt:
        return ado::adInteger; // 65535: no Integer holds it
    case ado::adGUID:
        return mlngTextType; // its text, as the source wrote it
    case ado::adDBDate:
        // A day, written without a time, where the list names one.
        if (m_listedTypes.contains(ado::adDBDate))
            return ado::adDBDate;
        break;
    default:
        break;
    }
    if (autoIncrement)
        return ado::adInteger;
    return std::nullopt;
}

} // namespace tessary
