#pragma once

// What the synchronous calls of a connection and their job forms share.

#include "platform/ado/error.h"
#include "platform/ado/provider.h"

#include <vector>

namespace ado {

// The request a statement's text and Execute's options make.
inline CommandRequest commandRequest(const QString &text,
                                     const std::vector<vb::Variant> &parameters, int options) {
    CommandRequest request;
    request.text = text;
    request.parameters = parameters;
    const int type = options < 0 ? adCmdUnknown : (options & 0x20F);
    request.commandType = type == 0 || type == adCmdUnknown ? adCmdText : type;
    return request;
}

// A commit or rollback asked with no transaction begun.
[[noreturn]] inline void raiseNoTransaction() {
    raiseProviderError(hr::XACT_E_NOTRANSACTION, QStringLiteral("No transaction is active."),
                       QStringLiteral("SQLite"));
}

} // namespace ado
