#pragma once

#include "platform/ado/connection.h"

namespace tessary {

// The name of a connection's dialect and of its provider-specific branches:
// the provider name, or for the ODBC provider "MSDASQL.1" a tilde and the
// driver's file name. Failures (a closed connection) reach the caller.
QString ProviderKey(const ado::ConnectionPtr &connection);

// The Variant type that a bound text box holds for an ADO data type, and the
// type's coarse category (0 text, 1 number, 2 date, 3 boolean, 4 other).
std::int32_t AdoTypeToVarType(std::int32_t adoType);
std::int32_t AdoTypeCategory(std::int32_t adoType);

} // namespace tessary
