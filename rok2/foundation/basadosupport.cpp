#include "rok2/foundation/basadosupport.h"

namespace basAdoSupport {

std::int32_t AdoTypeToVarType(std::int32_t type) {
    using namespace ado;
    switch (type) {
    case adSmallInt:
    case adTinyInt:
        return vb::vbInteger;
    case adInteger:
    case adUnsignedSmallInt:
        return vb::vbLong;
    case adSingle:
        return vb::vbSingle;
    case adDouble:
        return vb::vbDouble;
    case adCurrency:
        return vb::vbCurrency;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
    case adFileTime:
    case 137: // the file-time type of database providers
        return vb::vbDate;
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
        return vb::vbString;
    case adBoolean:
        return vb::vbBoolean;
    case adDecimal:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
    case adNumeric:
    case adVarNumeric:
        return vb::vbDecimal;
    case adUnsignedTinyInt:
        return vb::vbByte;
    case adLongVarBinary:
        return vb::vbArray | vb::vbByte;
    default:
        return vb::vbVariant;
    }
}

} // namespace basAdoSupport
