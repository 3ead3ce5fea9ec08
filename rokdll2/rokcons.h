#pragma once

#include "interfaces/rokdll2/rokdll2.h"
#include "platform/com/collection.h"

namespace CorvaneVmDll2 {

// The registry of brokers, one per connection object, kept under the
// connection's identity.
class RokCons : public IRokCons {
public:
    RokCons();
    ~RokCons() override;

    RokConPtr Add(const ado::ConnectionPtr &con) override;
    RokConPtr Item(const vb::Variant &index) const override;
    std::int32_t Count() const override;
    void Remove(const vb::Variant &index) override;
    std::vector<RokConPtr> NewEnum() const override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("RokCons"); }

    // The entry key of a connection: the object's identity, its address's
    // bytes written as hexadecimal digits, so that the collection's
    // case-blind key comparison still tells every two addresses apart.
    static QString ConnectionKey(const ado::ConnectionPtr &connection);

private:
    vb::Variant lookupIndex(const vb::Variant &index) const;

    std::unique_ptr<com::Collection> m_items;
};

} // namespace CorvaneVmDll2
