#pragma once

#include "platform/ado/connection.h"

#include <QString>

namespace tessary {

// A connection found lost (its server went away, or its database file was
// moved or replaced since it was opened): the user is told so and asked
// whether to connect again (for a file, to open the file that is at its
// place now). Yes connects again as the connection was made, and a failure
// to is said in the engine's words and asked again. True when the
// connection is usable: it was not lost, or is connected again; false when
// the user keeps it as it is.
bool ConnectAgain(const ado::ConnectionPtr &connection, const QString &title);

} // namespace tessary
