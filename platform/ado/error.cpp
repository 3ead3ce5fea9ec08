/*
 * Raises data access errors and keeps the collection of them. There are two paths: errors reported
 * by a provider are thrown as a ProviderError that carries its full records, while errors of the
 * library itself go through raiseAdoError, which supplies a standard text and attaches no records.
 * In both cases the caller can catch a VB-style error; the records hold the extra native code and
 * SQL state.
 */
#include "platform/ado/error.h"

#include "platform/ado/adoconstants.h"

namespace ado {

namespace {
// Copies the part of a record that a VB error can hold; the native error and the SQL state have no
// place in it and are dropped.
vb::ErrInfo infoOf(const ErrorRecord &r) {
    return vb::ErrInfo{r.number, r.description, r.source, r.helpFile, r.helpContext};
}
} // namespace

// Positions start at 0: with two errors, 0 and 1 are valid, while 2 and -1 raise
// adErrItemNotFound.
ErrorPtr Errors::Item(int index) const {
    if (index < 0 || index >= Count())
        raiseAdoError(adErrItemNotFound);
    return m_items[std::size_t(index)];
}

void Errors::append(ErrorRecord record) {
    m_items.push_back(std::make_shared<Error>(std::move(record)));
}

// The base class is initialised before the members, so infoOf reads the record before it is moved
// from.
ProviderError::ProviderError(ErrorRecord record)
    : vb::VbError(infoOf(record)), m_records{std::move(record)} {}

// The first record speaks for the whole list as the VB error. An empty list is allowed and gives
// the values of a default record, as front() must not be called on it.
ProviderError::ProviderError(std::vector<ErrorRecord> records)
    : vb::VbError(infoOf(records.empty() ? ErrorRecord{} : records.front())),
      m_records(std::move(records)) {}

void raiseProviderError(std::int32_t number, const QString &description, const QString &source,
                        std::int32_t nativeError, const QString &sqlState) {
    // The values are matched to the record's fields by position, so their order here must follow
    // the declaration of ErrorRecord.
    throw ProviderError(ErrorRecord{number, description, source, nativeError, sqlState, {}, 0});
}

QString adoErrorText(std::int32_t number) {
    switch (number) {
    case adErrProviderFailed:
        return QStringLiteral("Provider failed to perform the requested operation.");
    case adErrInvalidArgument:
        return QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or "
                              "are in conflict with one another.");
    case adErrNoCurrentRecord:
        return QStringLiteral("Either BOF or EOF is True, or the current record has been "
                              "deleted. Requested operation requires a current record.");
    case adErrIllegalOperation:
        return QStringLiteral("Operation is not allowed in this context.");
    case adErrFeatureNotAvailable:
        return QStringLiteral("Current Recordset does not support updating. This may be a "
                              "limitation of the provider, or of the selected locktype.");
    case adErrItemNotFound:
        return QStringLiteral("Item cannot be found in the collection corresponding to the "
                              "requested name or ordinal.");
    case adErrObjectNotSet:
        return QStringLiteral("Object is no longer valid.");
    case adErrObjectClosed:
        return QStringLiteral("Operation is not allowed when the object is closed.");
    case adErrObjectInCollection:
        return QStringLiteral("Object is already in collection. Cannot append.");
    case adErrObjectOpen:
        return QStringLiteral("Operation is not allowed when the object is open.");
    case adErrProviderNotFound:
        return QStringLiteral("Provider cannot be found. It may not be properly installed.");
    case adErrInvalidConnection:
        return QStringLiteral("The connection cannot be used to perform this operation. It is "
                              "either closed or invalid in this context.");
    case adErrStillExecuting:
        return QStringLiteral("Operation cannot be performed while executing asynchronously.");
    case adErrOperationCancelled:
        return QStringLiteral("Operation has been cancelled by the user.");
    case adErrDataConversion:
        return QStringLiteral("Application uses a value of the wrong type for the current "
                              "operation.");
    case adErrCantConvertvalue:
        return QStringLiteral("Data value cannot be converted for reasons other than sign "
                              "mismatch or data overflow.");
    // An unknown number gives a null string, so raiseAdoError then raises it without a text.
    default:
        return {};
    }
}

// A description given by the caller wins; the standard text is looked up only for an empty one.
void raiseAdoError(std::int32_t number, const QString &description) {
    vb::raiseError(number, description.isEmpty() ? adoErrorText(number) : description);
}

} // namespace ado
