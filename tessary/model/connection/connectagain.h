#pragma once

#include "platform/ado/connection.h"

#include <QString>

#include <functional>

class QObject;

namespace tessary {

// A connection found lost (its server went away, or its database file was
// moved or replaced since it was opened): the user is told so and asked
// whether to connect again (for a file, to open the file that is at its
// place now), without waiting for the server: the question is asked at
// once, the connection is made on a thread of its own while the program
// goes on (the status bar says so), and `then` runs on the event loop once
// it is known, with true when the connection is usable (it was not lost, or
// is connected again) and false when the user keeps it as it is. A failure
// to connect is said in the engine's words and asked again. A server that
// still does not answer holds nothing but that thread. Nothing runs when
// the context is gone by then.
void ConnectAgainThen(const ado::ConnectionPtr &connection, const QString &title,
                      const QObject *context, std::function<void(bool usable)> then);
// The question ConnectAgainThen asks, for a lost connection.
QString ConnectAgainQuestion(const ado::ConnectionPtr &connection);

} // namespace tessary
