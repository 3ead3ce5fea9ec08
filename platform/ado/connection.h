#pragma once

#include "platform/com/object.h"

namespace ado {

// An ADO connection object. Its identity is what brokers are kept by.
class Connection : public com::Object {
public:
    QString typeName() const override { return QStringLiteral("Connection"); }
};

using ConnectionPtr = std::shared_ptr<Connection>;

} // namespace ado
