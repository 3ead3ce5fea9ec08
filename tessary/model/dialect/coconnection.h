#pragma once

#include "interfaces/rokdll2/rokdll2.h"

#include <QString>

#include <memory>

namespace tessary {

// The companion of one open connection: its dialect section of "Sql.ini",
// its provider key and its broker. Registered at the connection's number in
// gCOConnections and kept for the life of the process, also after the
// connection is closed.
class COConnection : public std::enable_shared_from_this<COConnection> {
public:
    COConnection() = default;

    // Stores itself at the number, takes the broker of gConnections(index)
    // and then the provider key and its dialect section. A missing broker
    // library raises 429 after the companion is stored, leaving the provider
    // key and section empty, so that every term comes from "SQL_".
    void Init(int index);

    int Index() const { return m_index; }
    QString DBDriver() const { return m_dbDriver; }
    QString SqlIniSection() const { return m_sqlIniSection; }
    CorvaneVmDll2::RokConPtr broker() const { return m_mwrcn; }

    // A term of the connection's dialect. An empty section (set back into the
    // caller's variable) means the connection's own; a term missing there or
    // equal to its default comes from "SQL_". An empty term name lists the
    // term names of the section followed by those of "SQL_".
    QString SqlTerm(const QString &strVar, QString &strSqlIniSection, QString &strDefault) const;
    QString SqlTerm(const QString &strVar) const;
    static QString ReadSqlIni(const QString &section, const QString &key,
                              const QString &defaultValue);

private:
    int m_index = 0;
    QString m_dbDriver;
    QString m_sqlIniSection;
    CorvaneVmDll2::RokConPtr m_mwrcn;
};
using COConnectionPtr = std::shared_ptr<COConnection>;

} // namespace tessary
