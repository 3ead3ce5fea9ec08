/*
 * Holds a connection together with the details of an error, for the handlers of the broker's
 * events to read. The properties are plain storage: setting one raises no event, and the Err
 * values stay until they are set again.
 */
#pragma once

#include "interfaces/rokdll2/rokdll2.h"

namespace CorvaneVmDll2 {

// The event broker of one connection object.
class RokCon : public IRokCon {
public:
    ado::ConnectionPtr Connection() const override { return m_connection; }
    // Null releases this broker's hold on the connection and makes its registry entry one that
    // RokTerminate removes.
    void setConnection(const ado::ConnectionPtr &connection) override { m_connection = connection; }
    std::int32_t ErrNumber() const override { return m_errNumber; }
    void setErrNumber(std::int32_t number) override { m_errNumber = number; }
    QString ErrDescription() const override { return m_errDescription; }
    void setErrDescription(const QString &text) override { m_errDescription = text; }
    QString ErrHelpFile() const override { return m_errHelpFile; }
    void setErrHelpFile(const QString &file) override { m_errHelpFile = file; }
    std::int32_t ErrHelpContext() const override { return m_errHelpContext; }
    void setErrHelpContext(std::int32_t context) override { m_errHelpContext = context; }

    void RaiseErr(bool &fDisplay) override;
    // Returns null when no handler supplies a form, and raises error 13 when the answer is not a
    // form.
    forms::FormPtr frmForm(QString &nfrm) override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("RokCon"); }

private:
    ado::ConnectionPtr m_connection; // counted: keeps the connection alive
    std::int32_t m_errNumber = 0;
    QString m_errDescription;
    QString m_errHelpFile;
    std::int32_t m_errHelpContext = 0;
};

} // namespace CorvaneVmDll2
