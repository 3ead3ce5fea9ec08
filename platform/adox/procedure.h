#pragma once

#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/com/object.h"

#include <QString>

#include <memory>

namespace adox {

// A stored procedure or function of a catalog. type is the PROCEDURE_TYPE
// of the procedures rowset (2 procedure, 3 function, 1 unknown).
class Procedure : public com::Object {
public:
    Procedure(QString name, QString schemaName, int type, QString definition,
              std::weak_ptr<ado::Connection> connection = {})
        : m_name(std::move(name)), m_schemaName(std::move(schemaName)), m_type(type),
          m_definition(std::move(definition)), m_connection(std::move(connection)) {}
    const QString &Name() const { return m_name; }
    const QString &schemaName() const { return m_schemaName; }
    int procedureType() const { return m_type; }
    // The definition as the engine keeps it ("" when it does not tell).
    const QString &CommandText() const { return m_definition; }
    // A command that calls the procedure on the catalog's connection; its
    // Parameters.Refresh asks the engine for the parameters.
    ado::CommandPtr Command() const;
    QString typeName() const override { return QStringLiteral("Procedure"); }

private:
    QString m_name;
    QString m_schemaName;
    int m_type;
    QString m_definition;
    std::weak_ptr<ado::Connection> m_connection;
};
using ProcedurePtr = std::shared_ptr<Procedure>;

} // namespace adox
