#pragma once

#include "platform/vb/variant.h"

#include <QJsonValue>

namespace forms {

// The stored form of a value in a property file: a JSON object with the
// value's kind code "vt" and its value "v", so that every kind comes back as
// it went in (Integer stays Integer, a Single stays a Single).
//   Empty, Null, Nothing      {"vt":0} {"vt":1} {"vt":9}
//   Integer, Long, Byte       {"vt":2,"v":12}
//   Single, Double, Date      {"vt":5,"v":1.5}  (non-finite as "inf", "-inf", "nan")
//   Currency                  {"vt":6,"v":"12345"}  (the value times 10000)
//   Decimal                   {"vt":14,"v":"-1.25"}
//   String                    {"vt":8,"v":"text"}
//   Error                     {"vt":10,"v":-2147352572}
//   Boolean                   {"vt":11,"v":true}
//   Byte array                {"vt":8209,"v":"<base64>"}
//   other arrays              {"vt":8204,"lbounds":[1],"counts":[2],"items":[...]}
//   picture                   {"vt":9,"picture":["<base64 png>",...],"icon":false}
// Other objects cannot be stored: encoding one raises 5.
QJsonValue encodeValue(const vb::Variant &value);

// Decodes a stored value; a malformed one raises 321 naming `where`.
vb::Variant decodeValue(const QJsonValue &stored, const QString &where);

} // namespace forms
