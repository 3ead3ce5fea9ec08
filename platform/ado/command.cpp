/*
 * Turns a command's text, type and parameter values into a CommandRequest and runs it on the
 * connection's current session. Execute writes the values it is given into the parameter
 * collection first and builds the request from that collection, so they stay there for later runs.
 * Refreshing the parameters sends the same request to the session to be described instead of run.
 */
#include "platform/ado/command.h"

#include "platform/ado/recordset.h"

namespace ado {

Command::Command()
    : m_parameters(std::make_shared<ado::Parameters>()),
      m_properties(std::make_shared<ado::Properties>()) {
    // The connection is read when a refresh runs, so one set after construction counts.
    m_parameters->setRefresher([this] {
        if (!m_connection)
            raiseAdoError(adErrInvalidConnection);
        const std::vector<ParameterInfo> infos = m_connection->call(
            [&] { return m_connection->session().describeParameters(request()); });
        std::vector<ParameterPtr> result;
        for (const ParameterInfo &i : infos) {
            auto p = std::make_shared<Parameter>();
            p->setName(i.name);
            p->setType(i.type);
            p->setDirection(i.direction);
            p->setSize(i.size);
            result.push_back(p);
        }
        return result;
    });
}

void Command::setCommandType(int type) {
    switch (type) {
    case adCmdUnspecified:
    case adCmdText:
    case adCmdTable:
    case adCmdStoredProc:
    case adCmdUnknown:
    case adCmdFile:
    case adCmdTableDirect:
        m_type = type;
        return;
    default:
        raiseAdoError(adErrInvalidArgument);
    }
}

ParameterPtr Command::CreateParameter(const QString &name, int type, int direction,
                                      std::int32_t size, const vb::Variant &value) {
    auto p = std::make_shared<Parameter>();
    p->setName(name);
    p->setType(type);
    p->setDirection(direction);
    p->setSize(size);
    // An omitted value is stored as Empty, which request() turns back into missing.
    p->setValue(value.isMissing() ? vb::Variant() : value);
    return p;
}

CommandRequest Command::request() const {
    CommandRequest r;
    r.text = m_text;
    r.commandType = m_type;
    for (const ParameterPtr &p : *m_parameters) {
        // Skipped parameters leave no gap: the request's positions count the remaining ones only.
        if (p->Direction() == adParamReturnValue || p->Direction() == adParamOutput)
            continue;
        r.parameters.push_back(p->Value().isEmpty() ? vb::Variant::missing() : p->Value());
    }
    return r;
}

RecordsetPtr Command::Execute(std::int32_t *recordsAffected, const vb::Variant &parameters,
                              int options) {
    if (!m_connection)
        raiseAdoError(adErrInvalidConnection);
    if (!parameters.isMissing() && !parameters.isEmpty()) {
        std::vector<vb::Variant> values;
        if (parameters.isArray())
            for (std::int32_t i = parameters.lBound(); i <= parameters.uBound(); ++i)
                values.push_back(parameters.at(i));
        else
            values.push_back(parameters);
        std::size_t next = 0;
        // With a return value and two inputs, the values 7 and 8 go to the inputs. Given only 7,
        // the second input keeps its earlier value.
        for (const ParameterPtr &p : *m_parameters)
            if (p->Direction() != adParamReturnValue && p->Direction() != adParamOutput &&
                next < values.size())
                p->setValue(values[next++]);
        // Values left over become new unnamed inputs. They stay in the collection, so a second run
        // with as many values fills them and appends nothing.
        while (next < values.size()) {
            auto p = CreateParameter(QString(), adVariant, adParamInput, 0, values[next++]);
            m_parameters->Append(p);
        }
    }
    CommandRequest r = request();
    // Keeps only the command type bits: 129 (adCmdText with adExecuteNoRecords) gives 1. A
    // negative value, the default, leaves the command's own type in force.
    const int type = options < 0 ? 0 : (options & 0x30F);
    if (type)
        r.commandType = type;
    if (r.commandType == adCmdUnknown || r.commandType == adCmdUnspecified)
        r.commandType = adCmdText;
    m_connection->requireWrite(r);
    // Stays -1 unless the session sets a count.
    std::int64_t affected = -1;
    RowsetPtr rows =
        m_connection->call([&] { return m_connection->session().execute(r, affected); });
    if (recordsAffected)
        *recordsAffected = std::int32_t(affected);
    auto recordset = Recordset::create();
    if (rows && !(options >= 0 && (options & adExecuteNoRecords)))
        recordset->openOnRowset(std::move(rows), m_connection, m_text, adOpenForwardOnly,
                                adLockReadOnly, adUseServer);
    return recordset;
}

} // namespace ado
