#pragma once

#include "platform/vb/variant.h"

#include <QString>

namespace tessary {

class CConnection;

// A value written as a literal of the connection's SQL, for conditions that
// the program composes and the data table runs as part of its statement
// (where no parameter can be bound): texts in apostrophes with every
// apostrophe doubled (and every backslash, where the dialect reads
// backslashes as escapes), numbers in their plain form, dates as ISO texts,
// byte arrays in the dialect's binary form, Null and Empty as NULL.
QString SqlValueLiteral(const CConnection &connection, const vb::Variant &value);

} // namespace tessary
