#pragma once

// What the two halves of TextSession share (textsession.cpp reads the files,
// textsession_writes.cpp writes them); no API.

#include "platform/ado/provider.h"

#include <QString>

#include <cstdint>

namespace ado::text::session {

// A path that names no folder.
constexpr std::int32_t ErrNotValidPath = std::int32_t(0x80004005u);

// The source of the errors the session raises.
inline QString errorSource() {
    return QStringLiteral("Text");
}

// A text as an SQL literal.
inline QString literal(const QString &text) {
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Runs a statement of the session's own on the engine.
inline void run(Session &engine, const QString &sql) {
    CommandRequest request;
    std::int64_t ignored = 0;
    request.text = sql;
    engine.execute(request, ignored);
}

} // namespace ado::text::session
