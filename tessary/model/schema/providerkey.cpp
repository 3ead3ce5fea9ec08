/*
 * Turns a connection into its dialect key and maps ADO type numbers through one shared table, so
 * that a type's Variant type and category come from the same row.
 */
#include "tessary/model/schema/providerkey.h"

#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

namespace tessary {

QString ProviderKey(const ado::ConnectionPtr &connection) {
    if (!connection)
        vb::raiseError(91);
    const QString provider = connection->Provider();
    // The match is exact: any other provider text is returned unchanged, without a tilde.
    if (provider == QLatin1String("MSDASQL.1"))
        return QLatin1Char('~') +
               vb::CStr(connection->Properties()->Item(QStringLiteral("Driver Name"))->Value());
    return provider;
}

namespace {
struct TypeRow {
    std::initializer_list<std::int32_t> adoTypes;
    std::int32_t varType;
    std::int32_t category;
};
// No ADO type occurs in two rows, so row order does not matter; 131 gives Variant type 14 and
// category 1.
const TypeRow typeRows[] = {
    {{2, 16}, 2, 1},
    {{3, 18}, 3, 1},
    {{4}, 4, 1},
    {{5}, 5, 1},
    {{6}, 6, 1},
    {{17}, 17, 1},
    {{14, 19, 20, 21, 131, 139}, 14, 1},
    {{7, 133, 134, 135, 137}, 7, 2},
    {{8, 129, 130, 200, 202}, 8, 0},
    {{11}, 11, 3},
    {{205}, 8209, 4},
};
const TypeRow *rowOf(std::int32_t adoType) {
    for (const TypeRow &r : typeRows)
        for (std::int32_t t : r.adoTypes)
            if (t == adoType)
                return &r;
    return nullptr;
}
} // namespace

std::int32_t AdoTypeToVarType(std::int32_t adoType) {
    const TypeRow *r = rowOf(adoType);
    // Types without a row become 12, the general Variant, and category 4 below.
    return r ? r->varType : 12;
}

std::int32_t AdoTypeCategory(std::int32_t adoType) {
    const TypeRow *r = rowOf(adoType);
    return r ? r->category : 4;
}

} // namespace tessary
