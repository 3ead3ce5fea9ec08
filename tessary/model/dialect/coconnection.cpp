/*
 * Ties one open connection to its section of the dialect file and to its broker, and looks up SQL
 * terms for it. Init has to run first: it turns the provider key into a section name, which later
 * lookups use when the caller names none. A lookup tries that section, then falls back to the
 * common one.
 */
#include "tessary/model/dialect/coconnection.h"

#include "platform/vb/err.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/dialect/sqlini.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/tablewindow/frmtab.h"

namespace tessary {

namespace {
const QString DefaultSection = QStringLiteral("SQL_");
const QString ProvidersSection = QStringLiteral("_Providers");
} // namespace

void COConnection::Init(int index) {
    m_index = index;
    setConnectionArrayItem(gCOConnections(), shared_from_this(), index);
    const ado::ConnectionPtr con = connectionAt(index);
    // Held for the life of the process: the broker keeps the connection
    // object alive. A lookup column asks it for its foreign table's window,
    // which is opened hidden when it is not loaded yet.
    m_mwrcn = CorvaneVmDll2::createdRokAppUtl()->GetRokCon(con);
    if (m_mwrcn)
        m_mwrcn->GetForm.connect([index](QString &nfrm, vb::Variant &frm) {
            if (forms::FormPtr form = ForeignTableForm(index, nfrm))
                frm = vb::Variant(std::static_pointer_cast<com::Object>(form));
        });
    m_dbDriver = ProviderKey(con);
    // A provider entry of "X" gives "SQL_X"; a provider without an entry gets plain "SQL_", and
    // SqlTerm then has no second section to try.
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
    // A read hands back the default with its escapes replaced, so the default is compared in that
    // form: "<?T>" comes back as "«?T»" and would otherwise never count as missing.
    if (result == SqlIni::unescape(strDefault) && strSqlIniSection != DefaultSection)
        return ReadSqlIni(DefaultSection, strVar, strDefault);
    return result;
}

QString COConnection::SqlTerm(const QString &strVar) const {
    QString section, defaultValue;
    return SqlTerm(strVar, section, defaultValue);
}

} // namespace tessary
