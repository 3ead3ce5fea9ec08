/*
 * Supplies the default behaviour behind the provider interfaces, the storage of row keys and the
 * list of providers. KeyList keeps its keys in one of two containers, chosen by its kind. A Rowset
 * that overrides nothing optional can only be read forward: its keys come through nextRow, and
 * changes by key raise an error. Two free functions add updates that notice another user's change.
 * Providers sit in one list shared by the process, which is read and changed under its mutex.
 */
#include "platform/ado/provider.h"

#include "platform/ado/comparingupdate.h"

#include "platform/ado/error.h"
#include "platform/ado/sqliteprovider.h"

#include <QMutex>

namespace ado {

RowKey KeyList::at(std::size_t i) const {
    if (m_kind == KeyKind::Integer)
        return RowKey{m_ids[i], {}};
    // The id stays 0 for a value key, since RowKey's comparison takes in both members.
    return RowKey{0, m_tuples[i]};
}

void KeyList::append(const RowKey &key) {
    if (m_kind == KeyKind::Integer)
        m_ids.push_back(key.id);
    else
        m_tuples.push_back(key.values);
}

void KeyList::set(std::size_t i, const RowKey &key) {
    if (m_kind == KeyKind::Integer)
        m_ids.set(i, key.id);
    else
        m_tuples[i] = key.values;
}

// The plain ids go in before the coded blocks, because that is their order in the batch. The final
// clear also drops the emptied vectors left by the moves, so the batch can be filled again.
void KeyList::append(KeyBatch &batch) {
    if (m_kind == KeyKind::Integer) {
        m_ids.append(batch.ids.data(), batch.ids.size());
        if (!batch.coded.empty())
            m_ids.append(batch.coded);
    } else {
        for (std::vector<vb::Variant> &values : batch.values)
            m_tuples.push_back(std::move(values));
    }
    batch.clear();
}

std::size_t KeyList::bytesUsed() const {
    if (m_kind == KeyKind::Integer)
        return m_ids.bytesUsed();
    std::size_t bytes = m_tuples.bytesUsed();
    // Counts the capacity each key has reserved, not its size; memory that the Variants themselves
    // point to is not included.
    for (std::size_t i = 0; i < m_tuples.size(); ++i)
        bytes += m_tuples[i].capacity() * sizeof(vb::Variant);
    return bytes;
}

void KeyList::truncate(std::size_t n) {
    m_ids.truncate(n);
    m_tuples.truncate(n);
}

void KeyList::clear() {
    m_ids.clear();
    m_tuples.clear();
}

Rowset::~Rowset() = default;

// Reads whole rows and keeps only their keys. False can come with keys in the batch, so the caller
// must take those first. With 5 rows and max 2, the calls add 2, 2 and 1 keys and return true,
// true and false; with 4 rows a third call adds none and returns false.
bool Rowset::nextKeys(std::size_t max, KeyBatch &keys) {
    Row row;
    RowKey key;
    for (std::size_t i = 0; i < max; ++i) {
        if (!nextRow(row, &key))
            return false;
        if (keyKind() == KeyKind::Integer)
            keys.ids.push_back(key.id);
        else
            keys.values.push_back(std::move(key.values));
    }
    return true;
}

namespace {
[[noreturn]] void notSupported() {
    raiseProviderError(hr::DB_E_NOTSUPPORTED,
                       QStringLiteral("The rowset does not support changing its rows."));
}
} // namespace

bool Rowset::readRow(const RowKey &, Row &) {
    notSupported();
}
void Rowset::updateRow(const RowKey &, const std::vector<int> &, const Row &) {
    notSupported();
}
ComparingUpdater::~ComparingUpdater() = default;

// Without a ComparingUpdater the original values are ignored and the last writer wins.
void updateRowIfUnchanged(Rowset &rowset, const RowKey &key, const std::vector<int> &columns,
                          const Row &values, const Row &original) {
    if (auto *comparing = dynamic_cast<ComparingUpdater *>(&rowset))
        comparing->updateRowIfUnchanged(key, columns, values, original);
    else
        rowset.updateRow(key, columns, values);
}

// Decides by reading the row again. For a column read as 5 and to be set to 7: if it now holds 7
// there is nothing left to do, if it still holds 5 the row is written by key, and if it holds 6
// the conflict is raised. Only the listed columns are compared, so a change elsewhere in the row
// is no conflict.
void settleUnmatchedUpdate(Rowset &rowset, const RowKey &key, const std::vector<int> &columns,
                           const Row &values, const Row &original, const QString &source) {
    Row now;
    if (!rowset.readRow(key, now))
        raiseProviderError(hr::DB_E_CONCURRENCYVIOLATION,
                           QStringLiteral("The record was deleted by another user since it was "
                                          "read."),
                           source);
    const auto all = [&](const Row &expected) {
        for (int c : columns)
            if (!(now[std::size_t(c)] == expected[std::size_t(c)]))
                return false;
        return true;
    };
    if (all(values))
        return;
    if (all(original)) {
        rowset.updateRow(key, columns, values);
        return;
    }
    raiseProviderError(hr::DB_E_CONCURRENCYVIOLATION,
                       QStringLiteral("The record was changed by another user since it was "
                                      "read."),
                       source);
}

// A rowset that can write its key columns must override this, or its caller goes on with a key
// that no longer finds the row.
RowKey Rowset::keyAfterUpdate(const RowKey &key, const std::vector<int> &, const Row &) const {
    return key;
}
RowKey Rowset::insertRow(const std::vector<int> &, const Row &) {
    notSupported();
}
void Rowset::deleteRow(const RowKey &) {
    notSupported();
}

Session::~Session() = default;

void Session::setProperty(const QString &, const vb::Variant &) {}

std::vector<ParameterInfo> Session::describeParameters(const CommandRequest &) {
    return {};
}

void Session::setDefaultDatabase(const QString &name) {
    // An empty name or the current one is accepted without effect; the comparison heeds case.
    if (!name.isEmpty() && name != defaultDatabase())
        raiseProviderError(hr::E_FAIL, QStringLiteral("Cannot switch to Database '%1'.").arg(name));
}

void Session::reconnect() {
    raiseProviderError(hr::E_FAIL, QStringLiteral("This connection cannot be made again."));
}

// By default only a lost session counts as having ended its transaction; the error records are not
// looked at.
bool Session::transactionEnded(const std::vector<ErrorRecord> &) const {
    return lost();
}

Provider::~Provider() = default;

namespace {
struct Registry {
    QMutex mutex;
    std::vector<ProviderPtr> providers{std::make_shared<SqliteProvider>()};
};
// Built on first use, so that a provider registered during static initialization already finds the
// list.
Registry &registry() {
    static Registry r;
    return r;
}
} // namespace

void registerProvider(ProviderPtr provider) {
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Removing the old entry first keeps names unique, and so lets a later registration replace
    // the built-in provider. name() is called with the mutex held, so it must not call back into
    // the registry.
    std::erase_if(r.providers, [&](const ProviderPtr &p) {
        return p->name().compare(provider->name(), Qt::CaseInsensitive) == 0;
    });
    r.providers.push_back(std::move(provider));
}

ProviderPtr findProvider(const QString &name) {
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString wanted = name.isEmpty() ? defaultProviderName() : name.trimmed();
    // The full name is tried on all providers before the stem, so one registered as "SQLite.1" is
    // preferred to "SQLite".
    for (const ProviderPtr &p : r.providers)
        if (p->name().compare(wanted, Qt::CaseInsensitive) == 0)
            return p;
    // A versioned name ("SQLite.1") finds the provider of its stem.
    const QString stem = wanted.section(QLatin1Char('.'), 0, 0);
    for (const ProviderPtr &p : r.providers)
        if (p->name().compare(stem, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

QString defaultProviderName() {
    return QStringLiteral("SQLite");
}

} // namespace ado
