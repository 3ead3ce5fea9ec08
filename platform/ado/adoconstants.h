/*
 * Gives the data access layer its numeric vocabulary: options, states, data types, and error and
 * result codes. The enumerations are unscoped with a fixed underlying type, so the values convert
 * to integers without a cast and their names share the namespace ado. Some groups are bit flags to
 * be combined and tested with a mask, others are plain codes to be compared for equality. The
 * numbers are a contract with callers and stored data, so new entries must not shift existing
 * ones.
 */
#pragma once

#include <cstdint>

// The data access constants with their original values, so that code written
// against them reads and stores the same numbers.
namespace ado {

// Zero is a real choice here, forward-only, so an unset cursor type must be -1 and not 0.
enum CursorTypeEnum : int {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

// Unlike the cursor types there is no member with value 0, so a zeroed variable is not a valid
// lock type.
enum LockTypeEnum : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

// The two client names share the value 3, so a switch can list only one of them.
enum CursorLocationEnum : int {
    adUseNone = 1,
    adUseServer = 2,
    adUseClient = 3,
    adUseClientBatch = 3,
};

// Bit flags: an open object that is executing has 1 + 4 = 5, so test adStateOpen with a mask.
// Closed is 0 and can only be found by comparing the whole state.
enum ObjectStateEnum : int {
    adStateClosed = 0,
    adStateOpen = 1,
    adStateConnecting = 2,
    adStateExecuting = 4,
    adStateFetching = 8,
};

// Command types and execute options are combined with "|" in one argument,
// so they are plain numbers rather than two enumerations.
using CommandTypeEnum = int;
// Has every bit set, so compare with -1 before masking; otherwise every command type seems
// present.
inline constexpr int adCmdUnspecified = -1;
inline constexpr int adCmdUnknown = 8;
inline constexpr int adCmdText = 1;
inline constexpr int adCmdTable = 2;
inline constexpr int adCmdStoredProc = 4;
inline constexpr int adCmdFile = 256;
inline constexpr int adCmdTableDirect = 512;

using ExecuteOptionEnum = int;
// Apart from this -1, the options use bits that no command type uses, so both can be split out of
// one argument: adCmdText with adExecuteNoRecords is 1 + 128 = 129.
inline constexpr int adOptionUnspecified = -1;
inline constexpr int adAsyncExecute = 0x10;
inline constexpr int adAsyncFetch = 0x20;
inline constexpr int adAsyncFetchNonBlocking = 0x40;
inline constexpr int adExecuteNoRecords = 0x80;
inline constexpr int adExecuteStream = 0x400;
inline constexpr int adExecuteRecord = 0x800;

// Access and sharing bits combine. Read and write is 1 + 2 = 3, and exclusive is both deny bits, 4
// + 8 = 12, so test for exclusive with (mode & 12) == 12 and not for a non-zero result.
enum ConnectModeEnum : int {
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 12,
    adModeShareDenyNone = 16,
    adModeRecursive = 0x400000,
};

// Three levels have two names each, at 256, 4096 and 1048576, and a switch may use only one name
// per value. From chaos to serializable the numbers rise with strictness.
enum IsolationLevelEnum : int {
    adXactUnspecified = -1,
    adXactChaos = 16,
    adXactReadUncommitted = 256,
    adXactBrowse = 256,
    adXactCursorStability = 4096,
    adXactReadCommitted = 4096,
    adXactRepeatableRead = 65536,
    adXactIsolated = 1048576,
    adXactSerializable = 1048576,
};

// The values 0 to 14 that appear here equal the Variant type numbers. Mind the names: adInteger is
// 3, the 32-bit Long, while the 16-bit Integer is adSmallInt, 2.
enum DataTypeEnum : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adDBFileTime = 137,
    adPropVariant = 138,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
    // A flag added to an element type, above all the plain type numbers: an array of adChar is
    // 8192 + 129 = 8321.
    adArray = 0x2000,
};

// Whether values of that data type are text, of any width and length.
inline constexpr bool isTextType(int type) {
    switch (type) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
        return true;
    default:
        return false;
    }
}

// Bit flags: an updatable column that accepts and may hold nulls has 0x4 + 0x20 + 0x40 = 0x64.
// Compare with adFldUnspecified first, as -1 matches every mask.
enum FieldAttributeEnum : int {
    adFldUnspecified = -1,
    adFldMayDefer = 0x2,
    adFldUpdatable = 0x4,
    adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldRowID = 0x100,
    adFldRowVersion = 0x200,
    adFldCacheDeferred = 0x1000,
    adFldIsChapter = 0x2000,
    adFldNegativeScale = 0x4000,
    adFldKeyColumn = 0x8000,
    adFldIsRowURL = 0x10000,
    adFldIsDefaultStream = 0x20000,
    adFldIsCollection = 0x40000,
};

// adEditNone is 0, so a non-zero mode means that some edit state is set.
enum EditModeEnum : int {
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
    adEditDelete = 4,
};

// Bits that can occur together, such as a new record with pending changes, 0x81. adRecOK has no
// bit and needs an equality test.
enum RecordStatusEnum : int {
    adRecOK = 0,
    adRecNew = 0x1,
    adRecModified = 0x2,
    adRecDeleted = 0x4,
    adRecUnmodified = 0x8,
    adRecInvalid = 0x10,
    adRecMultipleChanges = 0x40,
    adRecPendingChanges = 0x80,
    adRecCanceled = 0x100,
    adRecCantRelease = 0x400,
    adRecConcurrencyViolation = 0x800,
    adRecIntegrityViolation = 0x1000,
    adRecMaxChangesExceeded = 0x2000,
    adRecObjectOpen = 0x4000,
    adRecOutOfMemory = 0x8000,
    adRecPermissionDenied = 0x10000,
    adRecSchemaViolation = 0x20000,
    adRecDBDeleted = 0x40000,
};

// adAddNew, adDelete and adUpdate share the bit 0x1000000, so a non-zero mask result proves
// nothing for them. Test (options & adDelete) == adDelete.
enum CursorOptionEnum : int {
    adHoldRecords = 0x100,
    adMovePrevious = 0x200,
    adAddNew = 0x1000400,
    adDelete = 0x1000800,
    adUpdate = 0x1008000,
    adBookmark = 0x2000,
    adApproxPosition = 0x4000,
    adUpdateBatch = 0x10000,
    adResync = 0x20000,
    adNotify = 0x40000,
    adFind = 0x80000,
    adSeek = 0x400000,
    adIndex = 0x800000,
};

// Negative, so that they cannot be mistaken for a record position, which counts from 1.
enum PositionEnum : int {
    adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3,
};

enum BookmarkEnum : int {
    adBookmarkCurrent = 0,
    adBookmarkFirst = 1,
    adBookmarkLast = 2,
};

// The sign matches the direction of travel, and 0 is not a member.
enum SearchDirectionEnum : int {
    adSearchForward = 1,
    adSearchBackward = -1,
};

enum AffectEnum : int {
    adAffectCurrent = 1,
    adAffectGroup = 2,
    adAffectAll = 3,
    adAffectAllChapters = 4,
};

enum ResyncEnum : int {
    adResyncUnderlyingValues = 1,
    adResyncAllValues = 2,
};

// Bit flags, where adResyncAll is the sum of the four others: 1 + 2 + 4 + 8 = 15.
enum ResyncRecordsEnum : int {
    adResyncAffected = 1,
    adResyncInserts = 2,
    adResyncUpdates = 4,
    adResyncDeletes = 8,
    adResyncAll = 15,
};

// Consecutive codes, not flags: 3 means fetched records, not pending plus affected.
enum FilterGroupEnum : int {
    adFilterNone = 0,
    adFilterPendingRecords = 1,
    adFilterAffectedRecords = 2,
    adFilterFetchedRecords = 3,
    adFilterPredicate = 4,
    adFilterConflictingRecords = 5,
};

// For the first three, subtracting 1 gives the usual -1, 0 and 1 of an ordering. The last two have
// no place in that order and must be handled first.
enum CompareEnum : int {
    adCompareLessThan = 0,
    adCompareEqual = 1,
    adCompareGreaterThan = 2,
    adCompareNotEqual = 3,
    adCompareNotComparable = 4,
};

enum EventStatusEnum : int {
    adStatusOK = 1,
    adStatusErrorsOccurred = 2,
    adStatusCantDeny = 3,
    adStatusCancel = 4,
    adStatusUnwantedEvent = 5,
};

// Consecutive codes, so reasons cannot be combined: adRsnAddNew | adRsnDelete would read as
// adRsnUpdate.
enum EventReasonEnum : int {
    adRsnAddNew = 1,
    adRsnDelete = 2,
    adRsnUpdate = 3,
    adRsnUndoUpdate = 4,
    adRsnUndoAddNew = 5,
    adRsnUndoDelete = 6,
    adRsnRequery = 7,
    adRsnResynch = 8,
    adRsnClose = 9,
    adRsnMove = 10,
    adRsnFirstChange = 11,
    adRsnMoveFirst = 12,
    adRsnMoveNext = 13,
    adRsnMovePrevious = 14,
    adRsnMoveLast = 15,
};

// Input and output are bits 1 and 2, and 3 is both, so masking with adParamOutput finds both kinds
// that return a value through the argument. A return value is 4 and needs its own test.
enum ParameterDirectionEnum : int {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

enum ParameterAttributesEnum : int {
    adParamSigned = 0x10,
    adParamNullable = 0x40,
    adParamLong = 0x80,
};

// Bit flags except for 0: a property that can be read and written has 512 + 1024 = 1536.
enum PropertyAttributesEnum : int {
    adPropNotSupported = 0,
    adPropRequired = 1,
    adPropOptional = 2,
    adPropRead = 512,
    adPropWrite = 1024,
};

enum GetRowsOptionEnum : int {
    // Means all remaining rows, so it must be recognised before the number is used as a row count.
    adGetRowsRest = -1,
};

// Consecutive codes from 0 to 31, with -1 set apart for schemas that a provider defines itself.
enum SchemaEnum : int {
    adSchemaProviderSpecific = -1,
    adSchemaAsserts = 0,
    adSchemaCatalogs = 1,
    adSchemaCharacterSets = 2,
    adSchemaCollations = 3,
    adSchemaColumns = 4,
    adSchemaCheckConstraints = 5,
    adSchemaConstraintColumnUsage = 6,
    adSchemaConstraintTableUsage = 7,
    adSchemaKeyColumnUsage = 8,
    adSchemaReferentialConstraints = 9,
    adSchemaTableConstraints = 10,
    adSchemaColumnsDomainUsage = 11,
    adSchemaIndexes = 12,
    adSchemaColumnPrivileges = 13,
    adSchemaTablePrivileges = 14,
    adSchemaUsagePrivileges = 15,
    adSchemaProcedures = 16,
    adSchemaSchemata = 17,
    adSchemaSQLLanguages = 18,
    adSchemaStatistics = 19,
    adSchemaTables = 20,
    adSchemaTranslations = 21,
    adSchemaProviderTypes = 22,
    adSchemaViews = 23,
    adSchemaViewColumnUsage = 24,
    adSchemaViewTableUsage = 25,
    adSchemaProcedureParameters = 26,
    adSchemaForeignKeys = 27,
    adSchemaPrimaryKeys = 28,
    adSchemaProcedureColumns = 29,
    adSchemaDBInfoKeywords = 30,
    adSchemaDBInfoLiterals = 31,
};

// Error numbers raised by the layer itself (run-time error numbers) and the
// provider result codes it reports (as signed 32-bit values).
enum ErrorValueEnum : std::int32_t {
    // Hexadecimal here, but usually met as decimal: 0xBB8 is 3000 and adErrObjectClosed, 0xE78, is
    // 3704. The list is not strictly in numeric order.
    adErrProviderFailed = 0xBB8,
    adErrInvalidArgument = 0xBB9,
    adErrOpeningFile = 0xBBA,
    adErrReadFile = 0xBBB,
    adErrWriteFile = 0xBBC,
    adErrNoCurrentRecord = 0xBCD,
    adErrIllegalOperation = 0xC93,
    adErrCantChangeProvider = 0xC94,
    adErrInTransaction = 0xCAE,
    adErrFeatureNotAvailable = 0xCB3,
    adErrItemNotFound = 0xCC1,
    adErrObjectInCollection = 0xD27,
    adErrObjectNotSet = 0xD5C,
    adErrDataConversion = 0xD5D,
    adErrObjectClosed = 0xE78,
    adErrObjectOpen = 0xE79,
    adErrProviderNotFound = 0xE7A,
    adErrBoundToCommand = 0xE7B,
    adErrInvalidParamInfo = 0xE7C,
    adErrInvalidConnection = 0xE7D,
    adErrNotReentrant = 0xE7E,
    adErrStillExecuting = 0xE7F,
    adErrOperationCancelled = 0xE80,
    adErrStillConnecting = 0xE81,
    adErrInvalidTransaction = 0xE82,
    adErrNotExecuting = 0xE83,
    adErrUnsafeOperation = 0xE84,
    adErrFieldsUpdateFailed = 0xE8B,
    adErrCannotComplete = 0xE94,
    adErrCantConvertvalue = 0xE8C,
    adErrDataOverflow = 0xE8E,
};

namespace hr {
// The cast makes the code negative, -2147467259 for E_FAIL. As a plain literal it would be the
// unsigned 2147500037 and would differ once widened to 64 bits. The sign also separates these
// codes from the positive run-time error numbers above.
constexpr std::int32_t E_FAIL = std::int32_t(0x80004005u);
constexpr std::int32_t DB_E_PARAMNOTOPTIONAL = std::int32_t(0x80040E10u);
constexpr std::int32_t DB_E_ERRORSINCOMMAND = std::int32_t(0x80040E14u);
constexpr std::int32_t DB_E_BADCOLUMNID = std::int32_t(0x80040E11u);
constexpr std::int32_t DB_E_ERRORSOCCURRED = std::int32_t(0x80040E21u);
constexpr std::int32_t DB_E_DELETEDROW = std::int32_t(0x80040E23u);
constexpr std::int32_t DB_E_CANTCONVERTVALUE = std::int32_t(0x80040E07u);
constexpr std::int32_t DB_E_INTEGRITYVIOLATION = std::int32_t(0x80040E2Fu);
constexpr std::int32_t DB_E_NOTABLE = std::int32_t(0x80040E37u);
constexpr std::int32_t DB_E_CONCURRENCYVIOLATION = std::int32_t(0x80040E38u);
constexpr std::int32_t DB_E_CANCELED = std::int32_t(0x80040E4Eu);
constexpr std::int32_t DB_SEC_E_PERMISSIONDENIED = std::int32_t(0x80040E09u);
constexpr std::int32_t DB_E_NOTSUPPORTED = std::int32_t(0x80040E53u);
constexpr std::int32_t XACT_E_NOTRANSACTION = std::int32_t(0x8004D00Eu);
} // namespace hr

// Values of the "Updatability" property.
enum UpdatabilityFlags : int {
    DBPROPVAL_UP_CHANGE = 1,
    DBPROPVAL_UP_DELETE = 2,
    DBPROPVAL_UP_INSERT = 4,
};

// COLUMN_FLAGS of the columns schema rowset.
enum ColumnFlags : int {
    DBCOLUMNFLAGS_ISBOOKMARK = 0x1,
    DBCOLUMNFLAGS_MAYDEFER = 0x2,
    DBCOLUMNFLAGS_WRITE = 0x4,
    DBCOLUMNFLAGS_WRITEUNKNOWN = 0x8,
    DBCOLUMNFLAGS_ISFIXEDLENGTH = 0x10,
    DBCOLUMNFLAGS_ISNULLABLE = 0x20,
    DBCOLUMNFLAGS_MAYBENULL = 0x40,
    DBCOLUMNFLAGS_ISLONG = 0x80,
    DBCOLUMNFLAGS_ISROWID = 0x100,
    DBCOLUMNFLAGS_ISROWVER = 0x200,
};

} // namespace ado
