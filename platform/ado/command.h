#pragma once

#include "platform/ado/connection.h"
#include "platform/ado/parameters.h"

namespace ado {

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// A command with positional "?" parameters, run on a connection.
class Command : public com::Object {
public:
    Command();

    ConnectionPtr ActiveConnection() const { return m_connection; }
    void setActiveConnection(const ConnectionPtr &connection) { m_connection = connection; }
    const QString &CommandText() const { return m_text; }
    void setCommandText(const QString &text) { m_text = text; }
    int CommandType() const { return m_type; }
    // One of the adCmd... kinds; any other value raises 3001.
    void setCommandType(int type);
    int CommandTimeout() const { return m_timeout; }
    void setCommandTimeout(int seconds) { m_timeout = seconds; }
    bool Prepared() const { return m_prepared; }
    void setPrepared(bool prepared) { m_prepared = prepared; }
    const QString &Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int State() const { return adStateClosed; }
    ParametersPtr Parameters() const { return m_parameters; }
    PropertiesPtr Properties() const { return m_properties; }

    ParameterPtr CreateParameter(const QString &name = {}, int type = adEmpty,
                                 int direction = adParamInput, std::int32_t size = 0,
                                 const vb::Variant &value = {});
    // Runs the command; parameters, when given, replace the values of the
    // input parameters in order. Returns a forward-only recordset, closed
    // when the command gives no rows.
    RecordsetPtr Execute(std::int32_t *recordsAffected = nullptr,
                         const vb::Variant &parameters = vb::Variant::missing(), int options = -1);
    void Cancel() {}

    QString typeName() const override { return QStringLiteral("Command"); }

    // The command for a provider; an input parameter without a value is
    // passed as missing, which the provider refuses.
    CommandRequest request() const;

private:
    ConnectionPtr m_connection;
    QString m_text;
    int m_type = adCmdUnknown;
    int m_timeout = 30;
    bool m_prepared = false;
    QString m_name;
    ParametersPtr m_parameters;
    PropertiesPtr m_properties;
};
using CommandPtr = std::shared_ptr<Command>;

} // namespace ado
