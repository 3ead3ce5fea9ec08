#include "tessary/model/dialect/coconnection.h"

#include "platform/com/classfactory.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/dialect/sqlini.h"
#include "tessary/model/schema/providerkey.h"

namespace tessary {

namespace {
const QString DefaultSection = QStringLiteral("SQL_");
const QString ProvidersSection = QStringLiteral("_Providers");

CorvaneVmDll2::RokAppUtlPtr rokAppUtl() {
    // Created once and kept: the broker registry lives as long as the process.
    static auto *app = new CorvaneVmDll2::RokAppUtlPtr;
    if (!*app) {
        auto created = com::query<CorvaneVmDll2::IRokAppUtl>(
            com::CreateObject(QString::fromLatin1(CorvaneVmDll2::ProgIdRokAppUtl)));
        if (!created)
            vb::raiseError(429);
        *app = std::move(created);
    }
    return *app;
}
} // namespace

COConnection::~COConnection() {
    if (m_mwrcn && m_getFormHandler)
        m_mwrcn->GetForm.disconnect(m_getFormHandler);
}

void COConnection::Init(int index) {
    m_index = index;
    setConnectionArrayItem(gCOConnections(), shared_from_this(), index);
    const ado::ConnectionPtr con = connectionAt(index);
    m_mwrcn = rokAppUtl()->GetRokCon(con);
    if (m_mwrcn) {
        // The foreign-table window comes with the table windows; until a
        // table can be opened hidden, the request is left unanswered (the
        // column then finds no form).
        m_getFormHandler = m_mwrcn->GetForm.connect([](QString &, vb::Variant &) {});
    }
    m_dbDriver = ProviderKey(con);
    m_sqlIniSection = DefaultSection + ReadSqlIni(ProvidersSection, m_dbDriver, QString());
}

QString COConnection::ReadSqlIni(const QString &section, const QString &key,
                                 const QString &defaultValue) {
    return SqlIni::instance().read(section, key, defaultValue);
}

QString COConnection::SqlTerm(const QString &strVar, QString &strSqlIniSection,
                              QString &strDefault) const {
    if (strSqlIniSection.isEmpty())
        strSqlIniSection = m_sqlIniSection.isEmpty() ? DefaultSection : m_sqlIniSection;
    QString result = ReadSqlIni(strSqlIniSection, strVar, strDefault);
    if (strVar.isEmpty())
        return result + ReadSqlIni(DefaultSection, QString(), QString());
    if (result == SqlIni::unescape(strDefault) && strSqlIniSection != DefaultSection)
        return ReadSqlIni(DefaultSection, strVar, strDefault);
    return result;
}

QString COConnection::SqlTerm(const QString &strVar) const {
    QString section, defaultValue;
    return SqlTerm(strVar, section, defaultValue);
}

} // namespace tessary
