#pragma once

#include "platform/vb/variant.h"

#include <QString>

// Section "1" of a connection file (".conn"): the connection properties
// that the file keeps, one key per element, and what never goes into it.
namespace tessary::ConnectionFile {

inline const QString Section = QStringLiteral("1");
inline const QString Extension = QStringLiteral(".conn");

// The key of a ConnProps element (1 to 6); the keys of 1 to 4 are the
// captions of the properties dialog's boxes.
QString keyOf(int element);
// The value an element takes when its key is missing.
QString defaultOf(int element);

// The ConnProps read from a file (element 0 is the file's name); a missing
// file or key gives the defaults. A file that cannot be read raises.
vb::Variant read(const QString &fileName);
// Writes elements 1 to 6 into the file named by element 0; the connection
// string loses its secrets first. Raises when the file cannot be written,
// keeping the old file.
void write(const vb::Variant &connProps);

// A connection string without its secrets (password keys), for files,
// captions and boxes; everything else keeps its order and its quoting.
QString withoutSecrets(const QString &connectionString);
// The name of the user a connection string logs in as ("" when none).
QString userOf(const QString &connectionString);
} // namespace tessary::ConnectionFile
