#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/vb/err.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ado {

// One failure as a provider reports it.
struct ErrorRecord {
    std::int32_t number = 0;
    QString description;
    QString source;
    std::int32_t nativeError = 0;
    QString sqlState;
    QString helpFile;
    std::int32_t helpContext = 0;
};

// An element of a connection's Errors collection.
class Error : public com::Object {
public:
    explicit Error(ErrorRecord record) : m_record(std::move(record)) {}
    std::int32_t Number() const { return m_record.number; }
    const QString &Description() const { return m_record.description; }
    const QString &Source() const { return m_record.source; }
    std::int32_t NativeError() const { return m_record.nativeError; }
    const QString &SQLState() const { return m_record.sqlState; }
    const QString &HelpFile() const { return m_record.helpFile; }
    std::int32_t HelpContext() const { return m_record.helpContext; }
    const ErrorRecord &record() const { return m_record; }
    QString typeName() const override { return QStringLiteral("Error"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

private:
    ErrorRecord m_record;
};
using ErrorPtr = std::shared_ptr<Error>;

// The errors of the last failing provider call of a connection; positions
// count from 0.
class Errors : public com::Object {
public:
    int Count() const { return int(m_items.size()); }
    ErrorPtr Item(int index) const; // raises 3265 outside 0..Count-1
    void Clear() { m_items.clear(); }
    void Refresh() {}
    void append(ErrorRecord record);
    QString typeName() const override { return QStringLiteral("Errors"); }
    // The members callable by name, for late-bound callers.
    const com::DispatchTable *dispatchTable() const override;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<ErrorPtr> m_items;
};
using ErrorsPtr = std::shared_ptr<Errors>;

// A failure raised by a provider: a run-time error carrying the first record
// as its number and text, and every record for the connection's Errors.
class ProviderError : public vb::VbError {
public:
    explicit ProviderError(ErrorRecord record);
    explicit ProviderError(std::vector<ErrorRecord> records);
    const std::vector<ErrorRecord> &records() const { return m_records; }

private:
    std::vector<ErrorRecord> m_records;
};

[[noreturn]] void raiseProviderError(std::int32_t number, const QString &description,
                                     const QString &source = {}, std::int32_t nativeError = 0,
                                     const QString &sqlState = {});

// Raises an error of the layer itself (3021, 3251, 3265...) with its text.
[[noreturn]] void raiseAdoError(std::int32_t number, const QString &description = {});

// The standard text of the layer's own error numbers.
QString adoErrorText(std::int32_t number);

} // namespace ado
