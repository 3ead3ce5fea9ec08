#pragma once

#include "interfaces/rokdll2/rokdll2.h"

namespace CorvaneVmDll2 {

// The application object: every instance on a thread shares that thread's
// registry.
class rokAppUtl : public IRokAppUtl {
public:
    RokConPtr GetRokCon(const ado::ConnectionPtr &con) override;
    void RokTerminate() override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("rokAppUtl"); }
};

} // namespace CorvaneVmDll2
