/*
 * Builds a stored-procedure command on the saved connection, its text being the name, with the
 * schema in front where set: sales.total.
 */
#include "platform/adox/procedure.h"

namespace adox {

ado::CommandPtr Procedure::Command() const {
    auto command = std::make_shared<ado::Command>();
    command->setActiveConnection(m_connection.lock());
    command->setCommandText(m_schemaName.isEmpty() ? m_name
                                                   : m_schemaName + QLatin1Char('.') + m_name);
    command->setCommandType(ado::adCmdStoredProc);
    return command;
}

} // namespace adox
