/*
 * Keeps brokers in a collection under a key made from the connection's address. Add stores under
 * that key, while Item and Remove pass their index through lookupIndex, so both accept a
 * connection, a position or a key string. GetRokCon calls Item first and Add only when nothing was
 * found.
 */
#include "rokdll2/rokcons.h"

#include "platform/com/dispatch.h"
#include "platform/vb/err.h"
#include "rokdll2/rokcon.h"

#include <cstring>

namespace CorvaneVmDll2 {

RokCons::RokCons() : m_items(std::make_unique<com::Collection>()) {}

RokCons::~RokCons() {
    // An error raised while the brokers are released must not leave the destructor, since that
    // would end the program.
    vb::resumeNext([&] { m_items.reset(); });
}

QString RokCons::ConnectionKey(const ado::ConnectionPtr &connection) {
    const ado::Connection *address = connection.get();
    unsigned char bytes[sizeof address];
    // The bytes are taken in memory order: on a 64-bit little-endian machine, address 0x1A2B gives
    // 2b1a000000000000. The length is fixed at two digits per byte.
    std::memcpy(bytes, &address, sizeof address);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), int(sizeof bytes)).toHex());
}

vb::Variant RokCons::lookupIndex(const vb::Variant &index) const {
    if (index.isObject() && !index.isNothing())
        if (auto con = index.objectAs<ado::Connection>())
            return ConnectionKey(con);
    // Numbers, strings and Nothing go to the collection unchanged.
    return index;
}

RokConPtr RokCons::Add(const ado::ConnectionPtr &con) {
    auto broker = std::make_shared<RokCon>();
    // The broker's counted reference keeps the connection alive, so no other object can take its
    // address, and thus its key, while the broker holds it.
    broker->setConnection(con);
    m_items->Add(vb::Variant(broker), ConnectionKey(con));
    return broker;
}

RokConPtr RokCons::Item(const vb::Variant &index) const {
    RokConPtr found;
    // A miss is a normal answer here: it gives null, and the Err state is put back as it was
    // before the lookup.
    vb::ErrInfo saved = vb::Err().info();
    try {
        found = m_items->Item(lookupIndex(index)).objectAs<IRokCon>();
    } catch (const vb::VbError &) {
        found = nullptr;
    }
    vb::Err().set(saved);
    return found;
}

std::int32_t RokCons::Count() const {
    return m_items->Count();
}

void RokCons::Remove(const vb::Variant &index) {
    // Unlike in Item, a failed lookup is not caught here, so the collection's error reaches the
    // caller.
    m_items->Remove(lookupIndex(index));
}

std::vector<RokConPtr> RokCons::NewEnum() const {
    // A copy with its own references, so the registry may change while the caller walks through
    // it.
    std::vector<RokConPtr> entries;
    for (const vb::Variant &v : *m_items)
        entries.push_back(v.objectAs<IRokCon>());
    return entries;
}

const com::DispatchTable *RokCons::dispatchTable() const {
    using namespace com;
    static const DispatchTable table{
        {QStringLiteral("Add"), 0x60030002, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             auto con = argument(a, 0).objectAs<ado::Connection>();
             return vb::Variant(static_cast<RokCons &>(o).Add(con));
         }},
        {QStringLiteral("Item"), DispIdValue, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             return vb::Variant(static_cast<RokCons &>(o).Item(argument(a, 0)));
         }},
        {QStringLiteral("Count"), 0x68030000, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             return static_cast<RokCons &>(o).Count();
         }},
        {QStringLiteral("Remove"), 0x60030003, InvokeMethod,
         [](Object &o, InvokeKind, Arguments &a) -> vb::Variant {
             static_cast<RokCons &>(o).Remove(argument(a, 0));
             return {};
         }},
        {QStringLiteral("NewEnum"), DispIdNewEnum, InvokePropertyGet,
         [](Object &o, InvokeKind, Arguments &) -> vb::Variant {
             std::vector<vb::Variant> items;
             // Late-bound callers get the brokers as an array taken at this moment, not as a live
             // enumerator.
             for (const RokConPtr &c : static_cast<RokCons &>(o).NewEnum())
                 items.emplace_back(c);
             return vb::Variant::array(std::move(items));
         }},
    };
    return &table;
}

} // namespace CorvaneVmDll2
