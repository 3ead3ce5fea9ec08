/*
 * Writes copied records into one destination table and owns the transaction they go into. Opening
 * reads the table's columns and the engine behind them; choosing targets prepares the insert; the
 * two add() forms then check values against the columns and send batches. Between taking a
 * transaction and ending it, the writer holds the connection under its own name and compares
 * transaction serials to notice that the engine ended it. The end comes either as blocking
 * commit() and rollback(), or as end(), a chain of connection jobs that retries while the
 * connection is busy or a lock is held and reports once through a callback.
 */
#include "tessary/designer/export/recordwriter.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowbuffer.h"
#include "platform/ado/sqlitetypes.h"
#include "platform/ado/textfile.h"
#include "platform/ado/textsession.h"
#include "platform/adox/catalog.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"

#include <QTimer>
#include <cmath>
#include <limits>
#include <optional>

namespace tessary {

namespace {

// Exact numbers are the columns where losing a digit counts as an error; for the floating types
// rounding is expected, so lostDecimals() is not asked about them.
bool isExactNumber(int type) {
    return type == ado::adNumeric || type == ado::adDecimal || type == ado::adVarNumeric;
}

// A date as the text an engine writes of it: a time of a time column, a day
// of a date column, else the day and the time, with milliseconds where it
// has any.
QString dateTextOf(vb::Date date, int sourceType) {
    // Any other source type, including the 0 that convert() passes when no type was given, says
    // nothing about which parts of the date matter, so the general ISO text is used.
    if (sourceType != ado::adDBTime && sourceType != ado::adDBDate &&
        sourceType != ado::adDBTimeStamp && sourceType != ado::adDate)
        return ado::sqlite::isoTextOfDate(date);
    ado::sqlite::DateTextForm form = ado::sqlite::fullDateTextForm(ado::DataTypeEnum(sourceType));
    // An adDate column has no choice between day and time in its type, so it gets the form of a
    // timestamp.
    if (sourceType == ado::adDate)
        form = ado::sqlite::fullDateTextForm(ado::adDBTimeStamp);
    return ado::sqlite::dateText(date, form);
}

// The digits of an exact number, a whole one or a double's shortest ones:
// those before the point and those after it (without trailing zeros);
// nothing for a text that is no number.
std::optional<std::pair<int, int>> digitsOf(const vb::Variant &value) {
    // Each kind of value is first brought to one plain decimal text, so that the counting below is
    // the same for all of them. For example "-012.3400" loses its sign, splits into "012" and
    // "3400", and gives 2 digits before the point and 2 after it.
    QString plain;
    switch (value.varType()) {
    case vb::vbDecimal:
        plain = value.decimal().toString();
        break;
    case vb::vbCurrency:
        // Currency is a whole number scaled by four decimals: 12.5 is held as 125000. The zeros
        // this may leave at the end are cut below and do not count as decimals.
        plain = vb::Decimal{value.currency().scaled, 4}.toString();
        break;
    case vb::vbString: {
        const std::optional<QString> p = ado::text::plainDecimalText(value.stringRef());
        if (!p)
            return std::nullopt;
        plain = *p;
        break;
    }
    case vb::vbSingle:
    case vb::vbDouble: {
        // An infinity or NaN has no digits to count; convert() deals with those before it asks for
        // lost decimals.
        const std::optional<vb::Decimal> d = vb::Decimal::exactly(value.numericValue());
        if (!d)
            return std::nullopt;
        plain = d->toString();
        break;
    }
    default:
        return std::nullopt;
    }
    if (plain.startsWith(u'-'))
        plain.remove(0, 1);
    const qsizetype point = plain.indexOf(u'.');
    QString whole = point < 0 ? plain : plain.left(point);
    QString fraction = point < 0 ? QString() : plain.mid(point + 1);
    // Trailing zeros carry no value, so 1.250 counts two decimals and fits a column of scale 2,
    // while 1.255 counts three and does not.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // A lone zero before the point is no digit of the number: "0.50" gives 0 before and 1 after.
    if (whole == QLatin1String("0"))
        whole.clear();
    return std::pair{int(whole.size()), int(fraction.size())};
}

// How long the end waits before it tries a locked file again, and before
// it looks again for a connection that seemed free but refused.
constexpr int EndLockRetryMilliseconds = 250;
constexpr int EndBusyRetryMilliseconds = 50;

// Raised and caught at once, so that an end stopped while no job runs hands back an exception of
// the same kind and number as other cancelled work. The last return is only reached if nothing was
// raised.
std::exception_ptr cancelledError() {
    try {
        vb::raiseError(ado::adErrOperationCancelled,
                       ado::adoErrorText(ado::adErrOperationCancelled),
                       QStringLiteral("ADODB.Connection"));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

// Returns why the column would lose digits of the value, or an empty string when it keeps them or
// nothing is known against it. The reason becomes the tail of the message refuse() builds.
QString RecordWriter::lostDecimals(const ColumnKind &kind, const vb::Variant &value) const {
    // The servers round an exact number to the scale of its column without a
    // word; SQLite keeps a numeric column's values as doubles, where no
    // affinity (DECIMAL_BLOB) keeps the digits themselves.
    if (kind.anyPrecision)
        return {};
    if (m_engine == Engine::PostgreSQL || m_engine == Engine::MariaDB) {
        const std::optional<std::pair<int, int>> digits = digitsOf(value);
        // A precision of 0 or less means the scale is not known either, so the value goes on to
        // the engine unchecked.
        if (!digits || kind.precision <= 0)
            return {};
        if (digits->second > kind.scale)
            return kind.scale == 0 ? QStringLiteral("it keeps whole numbers only")
                                   : QStringLiteral("it keeps %1 decimals").arg(kind.scale);
        return {};
    }
    if (m_engine == Engine::SQLite) {
        const QString declared = kind.declared.toUpper();
        // A column declared as text or blob, or with no type at all, does not turn its values into
        // doubles, so the digits stay as they were sent.
        if (declared.contains(QLatin1String("BLOB")) || declared.contains(QLatin1String("TEXT")) ||
            declared.trimmed().isEmpty())
            return {};
        // Only decimals and texts are examined here: a Currency or a double leaves d empty and
        // passes.
        std::optional<vb::Decimal> d;
        if (value.varType() == vb::vbDecimal)
            d = value.decimal();
        else if (value.isString())
            d = vb::parseDecimalText(value.stringRef());
        // SQLite keeps whole numbers of 64 bits as integers, so 9007199254740993 is kept exactly
        // although no double can hold it. Only numbers outside that range, or with decimals, must
        // survive the way through a double.
        const bool whole64 = d && d->scale == 0 &&
                             d->mantissa >= std::numeric_limits<std::int64_t>::min() &&
                             d->mantissa <= std::numeric_limits<std::int64_t>::max();
        // The test is a round trip: the value is made a double and read back, and any difference
        // is a loss. A text that is a plain number but does not parse into a Decimal has too many
        // digits and is lost as well; a text that is no number is left to the engine.
        const bool beyond = value.isString()
                                ? ado::text::plainDecimalText(value.stringRef()).has_value() &&
                                      (!d || (!whole64 && vb::Decimal::exactly(d->toDouble()) != d))
                                : d && !whole64 && vb::Decimal::exactly(d->toDouble()) != d;
        if (beyond)
            return QStringLiteral("the column keeps its numbers as doubles, of 15 to 17 digits");
    }
    return {};
}

// Tells a failure worth trying again from one that is final. Errors other than provider errors
// count as final.
bool isLockWait(const std::exception_ptr &failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ado::ProviderError &e) {
        // A cancelled call stays cancelled whatever records it carries; taking it for a lock would
        // start again the very work that was stopped.
        if (e.number() == ado::adErrOperationCancelled)
            return false;
        for (const ado::ErrorRecord &r : e.records()) {
            // A file another connection holds (SQLite's busy and locked) or a
            // statement whose wait for a lock ran out (an ODBC driver's
            // timeout; MariaDB's lock wait; PostgreSQL's lock timeout).
            if (r.sqlState == QLatin1String("HYT00") || r.sqlState == QLatin1String("55P03"))
                return true;
            // Native numbers belong to each engine, so 1205 counts only together with the SQLSTATE
            // that MariaDB gives it.
            if (r.nativeError == 1205 && r.sqlState == QLatin1String("HY000"))
                return true;
        }
    } catch (...) {
    }
    return false;
}

// One run of end(). It is shared by the jobs, timers and callbacks of that run, and each compares
// it with m_ending before acting, so that a late callback of a finished or replaced run does
// nothing. job is set only while a job is under way, which is how stopEnding() chooses between
// cancelling and finishing at once.
struct RecordWriter::Ending {
    End how = End::Commit;
    Done done;
    std::function<void(Wait)> waiting;
    ado::JobPtr job;
    bool stopped = false;
    bool waited = false; // the last step waited (told once per wait)
};

// Gives 0 for no failure and -1 for one that carries no number, so neither matches an ADO error
// number the caller looks for.
std::int32_t errorNumberOf(const std::exception_ptr &failure) {
    if (!failure)
        return 0;
    try {
        std::rethrow_exception(failure);
    } catch (const vb::VbError &e) {
        return e.number();
    } catch (...) {
    }
    return -1;
}

RecordWriter::RecordWriter(ado::ConnectionPtr connection, QString schema, QString table)
    : m_connection(std::move(connection)), m_schema(std::move(schema)), m_table(std::move(table)) {
    auto literal = [&](const char *name) {
        const vb::Variant v =
            basDDL::InfoLiteral(m_connection, ado::adSchemaDBInfoLiterals, QLatin1String(name),
                                QStringLiteral("LiteralValue"));
        return v.isNull() || v.isEmpty() ? QString() : vb::CStr(v);
    };
    m_quote = literal("QUOTE");
    m_quoteSuffix = literal("QUOTE_SUFFIX");
    // A provider that names no quote still gets names that stay names.
    if (m_quote.isEmpty())
        m_quote = QStringLiteral("\"");
    // A provider that names only one quote uses it on both sides of a name.
    if (m_quoteSuffix.isEmpty())
        m_quoteSuffix = m_quote;
}

RecordWriter::~RecordWriter() {
    // Gives up the hold on the connection only. No commit or rollback is made here, so the owner
    // must have ended the transaction before the last reference goes.
    m_connection->releaseTransaction(this);
}

QString RecordWriter::decorate(const QString &name) const {
    // A closing quote inside the name is doubled, so that it does not end the name early: with
    // double quotes a"b becomes "a""b", with brackets a]b becomes [a]]b].
    return m_quote + QString(name).replace(m_quoteSuffix, m_quoteSuffix + m_quoteSuffix) +
           m_quoteSuffix;
}

QString RecordWriter::qualifiedName() const {
    return m_schema.isEmpty() ? decorate(m_table)
                              : decorate(m_schema) + QLatin1Char('.') + decorate(m_table);
}

// Must run before setTargets(), whose column numbers index m_columns. m_columns and m_kinds are
// filled side by side and share their index, which convert() and refuse() rely on.
void RecordWriter::open() {
    // The condition is never true, so the engine describes the columns without sending a record.
    const ado::RecordsetPtr rs = m_connection->Execute(
        QStringLiteral("SELECT * FROM ") + qualifiedName() + QStringLiteral(" WHERE 1 = 0"));
    m_columns.clear();
    m_kinds.clear();
    m_counting.clear();
    const ado::FieldsPtr fields = rs->Fields();
    for (std::int32_t i = 0; i < fields->Count(); ++i) {
        const ado::FieldPtr f = fields->Item(vb::Variant(i));
        m_columns << f->Name();
        ColumnKind kind;
        kind.type = f->Type();
        kind.precision = f->Precision();
        kind.scale = f->NumericScale();
        // These properties are not offered by every provider. An error ends the block and the
        // column keeps what was read until then.
        vb::resumeNext([&] {
            const vb::Variant declared =
                f->Properties()->Item(QStringLiteral("DECLAREDTYPE"))->Value();
            if (!declared.isNull() && !declared.isEmpty())
                kind.declared = vb::CStr(declared);
            if (vb::CBool(f->Properties()->Item(QStringLiteral("ISAUTOINCREMENT"))->Value()))
                m_counting << f->Name();
        });
        m_kinds.push_back(kind);
    }
    vb::resumeNext([&] { rs->Close(); });
    vb::Err().Clear();
    // Which engine keeps the values, and the types its own catalog says the
    // columns were declared with (PostgreSQL's numeric of no precision reads
    // through its driver as one of 28 digits).
    m_engine = Engine::Other;
    // A provider the catalog cannot serve leaves the engine as Other, for which lostDecimals()
    // checks nothing; opening still succeeds.
    vb::resumeNext([&] {
        auto catalog = adox::Catalog::create();
        catalog->setActiveConnection(vb::Variant(m_connection));
        const QLatin1String key(catalog->dialect().key);
        // A folder of text files answers with the same dialect key as a SQLite file, so the
        // connection's extended properties decide between the two.
        if (key == QLatin1String("SQLite"))
            m_engine =
                ado::text::isTextFormat(vb::CStr(m_connection->Properties()
                                                     ->Item(QStringLiteral("Extended Properties"))
                                                     ->Value()))
                    ? Engine::Text
                    : Engine::SQLite;
        else if (key == QLatin1String("PostgreSQL"))
            m_engine = Engine::PostgreSQL;
        else if (key == QLatin1String("MariaDB"))
            m_engine = Engine::MariaDB;
        if (m_engine == Engine::Text)
            return;
        for (const auto &[name, type] : catalog->declaredTypes(QString(), m_schema, m_table)) {
            const int at = columnIndex(name);
            if (at < 0)
                continue;
            ColumnKind &kind = m_kinds[std::size_t(at)];
            kind.declared = type;
            // The whole declared type must match: "numeric" alone keeps any number of digits,
            // while "numeric(10,2)" has a scale and stays subject to the check in lostDecimals().
            kind.anyPrecision =
                isExactNumber(kind.type) &&
                (type.compare(QLatin1String("numeric"), Qt::CaseInsensitive) == 0 ||
                 type.compare(QLatin1String("DECIMAL_BLOB"), Qt::CaseInsensitive) == 0);
        }
    });
    vb::Err().Clear();
}

int RecordWriter::columnIndex(const QString &name) const {
    // The exact spelling goes first, so that in a table with both "Id" and "ID" each name finds
    // its own column; only then does case stop mattering. Returns -1 for a name the table does not
    // have.
    const int exact = int(m_columns.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The serial is noted together with the hold: lost() later compares it with the connection's
// current one, so this must run while the copy's transaction is the open one.
void RecordWriter::hold() {
    m_transaction = m_connection->transactionSerial();
    m_connection->holdTransaction(
        this, QStringLiteral("The record copy into %1 holds this connection's transaction until "
                             "it is committed or rolled back: nothing else can be saved on the "
                             "connection meanwhile. Finish the copy (Commit or Rollback) in its "
                             "window, then save again.")
                  .arg(m_schema.isEmpty() ? m_table : m_schema + QLatin1Char('.') + m_table));
}

// Takes over a transaction begun elsewhere at that level. Level 0 means there is none: the writer
// then holds nothing, and commit() and rollback() have nothing to end.
void RecordWriter::adopt(int level) {
    m_base = level;
    if (m_base > 0)
        hold();
}

// A changed serial means the transaction the writer held is over, even if another one is open by
// now. Without a transaction of its own the writer is never lost.
bool RecordWriter::lost() const {
    return m_base > 0 && m_connection->transactionSerial() != m_transaction;
}

QString RecordWriter::lostCause() const {
    if (!lost())
        return {};
    const QString cause = m_connection->transactionEndCause(m_transaction);
    return cause.isEmpty() ? QStringLiteral("The transaction was ended outside the copy.") : cause;
}

void RecordWriter::raiseLost() const {
    vb::raiseError(ado::hr::E_FAIL, lostCause(), QStringLiteral("Export"));
}

// Column i of the table insert takes the value at place i of each record: columns holds the
// target's column numbers and sourceTypes the types the values came from. With no columns given,
// convert() finds no target and passes each value unchanged.
void RecordWriter::setTargets(const std::vector<int> &columns,
                              const std::vector<int> &sourceTypes) {
    QStringList names;
    for (int c : columns)
        names << decorate(m_columns.at(c));
    m_targets = columns;
    m_sourceTypes = sourceTypes;
    m_insert = std::make_unique<ado::BatchInsert>(m_connection, qualifiedName(), names);
}

// The list replaces an earlier one. It runs inside the copy's transaction, so a rollback takes its
// effects back too.
void RecordWriter::runBeforeCommit(
    std::vector<std::pair<QString, std::vector<vb::Variant>>> statements) {
    m_beforeCommit = std::move(statements);
}

// Always ends in an exception; convert() counts on this where one engine's case would otherwise
// run into the next. i is the value's place in the record, and must lie within m_targets.
void RecordWriter::refuse(std::size_t i, const vb::Variant &value, const QString &why) const {
    const int column = m_targets[i];
    const ColumnKind &kind = m_kinds[std::size_t(column)];
    QString shown;
    // A value that has no text form must not hide the refusal itself; it is then shown as empty.
    vb::resumeNext([&] { shown = vb::CStr(value); });
    vb::Err().Clear();
    if (shown.size() > 80)
        shown = shown.left(80) + QStringLiteral("...");
    const QString type =
        kind.declared.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(kind.declared);
    ado::raiseProviderError(ado::hr::DB_E_CANTCONVERTVALUE,
                            QStringLiteral("The column %1%2 cannot hold the value %3: %4")
                                .arg(m_columns.at(column), type, shown, why),
                            QStringLiteral("Export"));
}

// Returns true only when converted holds a value to send in place of the original, false when the
// original goes as it is, and throws when the column cannot keep it. Callers must not read
// converted after false.
bool RecordWriter::convert(std::size_t i, const vb::Variant &value, vb::Variant &converted) const {
    if (i >= m_targets.size())
        return false;
    const ColumnKind &kind = m_kinds[std::size_t(m_targets[i])];
    const int source = i < m_sourceTypes.size() ? m_sourceTypes[i] : 0;
    switch (value.varType()) {
    case vb::vbSingle:
    case vb::vbDouble: {
        const double v = value.numericValue();
        if (std::isfinite(v)) {
            if (isExactNumber(kind.type))
                if (const QString why = lostDecimals(kind, value); !why.isEmpty())
                    refuse(i, value, why);
            return false;
        }
        // A number that is none, or beyond every number, is its name in a
        // text; elsewhere it goes where the engine holds it.
        if (ado::isTextType(kind.type)) {
            converted = vb::CStr(value);
            return true;
        }
        switch (m_engine) {
        case Engine::PostgreSQL:
        case Engine::Other:
            return false;
        case Engine::SQLite:
            // An infinity is stored by SQLite as it is, but a NaN would silently become NULL
            // there, so it is refused.
            if (!std::isnan(v))
                return false;
            refuse(i, value, QStringLiteral("the file database stores no NaN (not a number)"));
        case Engine::Text:
            refuse(i, value, QStringLiteral("a text file holds finite numbers only"));
        case Engine::MariaDB:
            refuse(i, value, QStringLiteral("MariaDB stores finite numbers only"));
        }
        return false;
    }
    case vb::vbDate:
        if (!ado::isTextType(kind.type))
            return false;
        converted = dateTextOf(value.date(), source);
        return true;
    case vb::vbDecimal:
    case vb::vbString:
    case vb::vbCurrency:
        if (isExactNumber(kind.type))
            if (const QString why = lostDecimals(kind, value); !why.isEmpty())
                refuse(i, value, why);
        return false;
    default:
        return false;
    }
}

// False means the provider could not begin a transaction: the writer then works without one, and
// rollback() will have nothing to take back. On success m_base is the level of this transaction,
// and every level from there up belongs to the copy.
bool RecordWriter::begin() {
    m_base = 0;
    if (!vb::resumeNext([&] { m_base = m_connection->BeginTrans(); })) {
        vb::Err().Clear();
        m_base = 0;
        return false;
    }
    hold();
    return true;
}

// Sends the records in order and leaves in done how many the destination took, also when it
// throws, so that the caller can name the refused record and go on after it.
void RecordWriter::add(std::span<const ado::Row> records, std::size_t &done) {
    done = 0;
    // Checked before sending: after the engine ended the transaction, further inserts would land
    // outside it, where a rollback could not reach them.
    if (lost())
        raiseLost();
    const ado::Connection::Holding holding(this);
    if (!m_insert)
        setTargets({});
    // The values as the columns take them: the records are copied only
    // where one changes; one refused stops them after the records before it.
    std::vector<ado::Row> converted;
    std::optional<vb::ErrInfo> refused;
    std::size_t checked = 0;
    for (; checked < records.size() && !refused; ++checked) {
        const ado::Row &row = records[checked];
        for (std::size_t i = 0; i < row.size() && i < m_targets.size(); ++i) {
            vb::Variant value;
            bool changed = false;
            try {
                changed = convert(i, row[i], value);
            } catch (const vb::VbError &e) {
                refused = e.info();
                break;
            }
            if (!changed)
                continue;
            // The first changed value copies the whole batch; batches without one are sent
            // straight from the caller's records.
            if (converted.empty())
                converted.assign(records.begin(), records.end());
            converted[checked][i] = value;
        }
    }
    // The loop counts one past the refused record. If record 2 is refused, checked ends at 3 and
    // good is 2, so records 0 and 1 are sent.
    const std::size_t good = refused ? checked - 1 : records.size();
    const std::span<const ado::Row> sent =
        converted.empty() ? records.first(good) : std::span<const ado::Row>(converted).first(good);
    // The good records go before the refusal is raised. If the insert itself fails, its error
    // comes out instead, and done tells how far it got.
    m_insert->insert(sent, done);
    if (refused)
        ado::raiseProviderError(refused->number, refused->description, refused->source);
}

// The same for records kept as the engine stores them, starting at first. Here convert() serves
// only as a check: its result is dropped and the buffer is sent unchanged.
void RecordWriter::add(const ado::RowBuffer &records, std::size_t first, std::size_t &done) {
    done = 0;
    if (lost())
        raiseLost();
    const ado::Connection::Holding holding(this);
    if (!m_insert)
        setTargets({});
    // Values the engine stores as they are need no look; one that came as a
    // value is refused where its column would not hold it (the engine
    // writes the others as it would a value of that kind).
    std::optional<vb::ErrInfo> refused;
    std::size_t r = first;
    for (; r < records.rows() && !refused; ++r)
        for (std::size_t c = 0; c < records.width() && c < m_targets.size(); ++c) {
            // A NaN is looked at even in stored form, since convert() refuses it for engines that
            // cannot keep it.
            const ado::RowBuffer::Cell &cell = records.cell(r, c);
            if (cell.kind != ado::RowBuffer::Kind::Variant &&
                !(cell.kind == ado::RowBuffer::Kind::Real && std::isnan(cell.real)))
                continue;
            vb::Variant unused;
            try {
                convert(c, records.value(r, c), unused);
            } catch (const vb::VbError &e) {
                refused = e.info();
                break;
            }
        }
    // As above, r ends one past the refused record. With first 4 and record 6 refused, r is 7 and
    // the limit is 2, so records 4 and 5 are sent. Without a refusal the largest size stands for
    // no limit.
    m_insert->insert(records, first, done, refused ? r - 1 - first : std::size_t(-1));
    if (refused)
        ado::raiseProviderError(refused->number, refused->description, refused->source);
}

// A destination that raises an error when asked counts as one that does not take them, and the
// copy goes the way of plain values.
bool RecordWriter::takesStoredValues() {
    if (!m_insert)
        setTargets({});
    bool stored = false;
    vb::resumeNext([&] { stored = m_insert->takesStoredValues(); });
    vb::Err().Clear();
    return stored;
}

// Ends the transaction while the caller waits. When it throws, m_base and the hold stay, so
// rollback() can still follow.
void RecordWriter::commit() {
    if (!m_base)
        return;
    if (lost())
        raiseLost();
    // A commit that fails raises the engine's error; where the engine ended
    // the transaction with it, the writer tells it as lost.
    const ado::Connection::Holding holding(this);
    for (const auto &[sql, values] : std::exchange(m_beforeCommit, {}))
        m_connection->Execute(sql, values);
    // Levels above the copy's own are committed first, down to and including m_base: with m_base 1
    // and level 2 there are two commits.
    while (m_connection->transactionLevel() >= m_base)
        m_connection->CommitTrans();
    m_base = 0;
    m_connection->releaseTransaction(this);
}

// True means the records are gone, whether rolled back here or by the engine earlier. False means
// there was no transaction, or that it is still open and still held.
bool RecordWriter::rollback() {
    if (!m_base)
        return false;
    if (!lost()) {
        const ado::Connection::Holding holding(this);
        // The serial is checked on every turn, because a rollback may end the whole transaction at
        // once; a later one of somebody else's must not be rolled back with it.
        while (m_connection->transactionSerial() == m_transaction &&
               m_connection->transactionLevel() >= m_base)
            if (!vb::resumeNext([&] { m_connection->RollbackTrans(); }))
                break;
        vb::Err().Clear();
        // The engine was not asked, or refused: the transaction is still
        // the copy's, and so is the hold.
        if (m_connection->transactionSerial() == m_transaction &&
            m_connection->transactionLevel() >= m_base)
            return false;
    }
    m_base = 0;
    m_connection->releaseTransaction(this);
    return true;
}

// Begins the end and returns; done gets an empty error on success. Calling it again before an
// earlier end has finished replaces that one, whose done is then not called.
void RecordWriter::end(End how, Done done, std::function<void(Wait)> waiting) {
    auto ending = std::make_shared<Ending>();
    ending->how = how;
    ending->done = std::move(done);
    ending->waiting = std::move(waiting);
    m_ending = ending;
    endStep(ending);
}

// A running job is cancelled and its own ending reports the result, which may still be a success
// if the engine was faster. Between tries no job runs, so the end is finished here, and the retry
// that still comes finds m_ending changed and does nothing.
void RecordWriter::stopEnding() {
    const std::shared_ptr<Ending> ending = m_ending;
    if (!ending || ending->stopped)
        return;
    ending->stopped = true;
    if (ending->job)
        ending->job->cancel();
    else
        finishEnding(ending, cancelledError());
}

// One turn of the end: looks at where the transaction stands now and starts at most one job for
// it. levelEnded() and retryWhenFree() come back here until the copy's level is gone, so nothing
// is remembered from turn to turn but m_base and the ending.
void RecordWriter::endStep(const std::shared_ptr<Ending> &ending) {
    if (m_ending != ending)
        return;
    if (ending->stopped) {
        finishEnding(ending, cancelledError());
        return;
    }
    // Without a transaction there is nothing to end, which counts as done.
    if (!m_base) {
        finishEnding(ending, nullptr);
        return;
    }
    if (lost()) {
        // A lost transaction took the records with it, so a commit fails with the engine's cause.
        // m_base stays set, and a following rollback then clears it.
        if (ending->how == End::Commit) {
            try {
                raiseLost();
            } catch (...) {
                finishEnding(ending, std::current_exception());
            }
            return;
        }
        // The engine took the records back with the transaction.
        m_base = 0;
        m_connection->releaseTransaction(this);
        finishEnding(ending, nullptr);
        return;
    }
    const int level = m_connection->transactionLevel();
    if (level < m_base) {
        m_base = 0;
        m_connection->releaseTransaction(this);
        finishEnding(ending, nullptr);
        return;
    }
    // A level above the copy's own is a savepoint a stopped batch left: its
    // records go before the copy's transaction ends either way.
    const bool commit = ending->how == End::Commit && level == m_base;
    // The callbacks keep the writer alive until the job has ended, even if its window has let go
    // of it.
    const std::shared_ptr<RecordWriter> self = shared_from_this();
    auto ended = [self, ending, level](std::exception_ptr error) {
        self->levelEnded(ending, level, error);
    };
    // What must reach the engine before the commit (a new table's counter
    // set past the copied keys) runs first, in the same transaction.
    if (commit && !m_beforeCommit.empty()) {
        // The job works on a copy, and the member list is cleared only once all statements have
        // run. After a lock in the second of two, the next turn runs both again, so the statements
        // must bear being repeated.
        auto statements = std::make_shared<decltype(m_beforeCommit)>(m_beforeCommit);
        const ado::ConnectionPtr connection = m_connection;
        auto work = [connection, statements] {
            for (const auto &[sql, values] : *statements)
                connection->Execute(sql, values);
        };
        auto ran = [self, ending](std::exception_ptr error) {
            ending->job = nullptr;
            if (self->m_ending != ending)
                return;
            if (!error) {
                self->m_beforeCommit.clear();
                // The list is empty now, so this turn goes on to the commit itself.
                self->endStep(ending);
                return;
            }
            self->levelEnded(ending, self->m_connection->transactionLevel(), error);
        };
        try {
            const ado::Connection::Holding holding(this);
            ending->job = m_connection->start(std::move(work), std::move(ran), nullptr,
                                              ado::JobWrites | ado::JobOwnCancel);
            // A job that started ends the wait, so a later wait is announced anew.
            ending->waited = false;
        } catch (const vb::VbError &e) {
            // The connection refuses a new job while another one runs; that is a reason to wait,
            // not a failure.
            if (e.number() == ado::adErrStillExecuting) {
                retryWhenFree(ending, Wait::OtherWork);
                return;
            }
            finishEnding(ending, std::current_exception());
        }
        return;
    }
    try {
        const ado::Connection::Holding holding(this);
        ending->job = commit ? m_connection->CommitTransJob(ended, nullptr, ado::JobOwnCancel)
                             : m_connection->RollbackTransJob(ended, nullptr, ado::JobOwnCancel);
        ending->waited = false;
    } catch (const vb::VbError &e) {
        if (e.number() == ado::adErrStillExecuting) {
            retryWhenFree(ending, Wait::OtherWork);
            return;
        }
        finishEnding(ending, std::current_exception());
    }
}

// Sorts the end of a job into finished, next level, try again later, or failed. levelBefore is the
// level the job was to end, and shows whether a refused rollback still made progress.
void RecordWriter::levelEnded(const std::shared_ptr<Ending> &ending, int levelBefore,
                              std::exception_ptr error) {
    ending->job = nullptr;
    if (m_ending != ending)
        return;
    if (!error) {
        // The copy's own level ended as asked: the transaction is over.
        if (m_connection->transactionLevel() < m_base ||
            m_connection->transactionSerial() != m_transaction) {
            m_base = 0;
            m_connection->releaseTransaction(this);
            finishEnding(ending, nullptr);
            return;
        }
        // Only a level above the copy's own has ended; the next turn takes the one below.
        endStep(ending);
        return;
    }
    if (lost()) {
        // The engine ended the transaction (a lost server, a connection given
        // up): a rollback has what it asked for, a commit lost its records.
        endStep(ending);
        return;
    }
    const std::int32_t number = errorNumberOf(error);
    // Comes before the tests for waiting, so that an end the user stopped is not tried again.
    if (ending->stopped || number == ado::adErrOperationCancelled) {
        finishEnding(ending, error);
        return;
    }
    if (number == ado::adErrStillExecuting) {
        retryWhenFree(ending, Wait::OtherWork);
        return;
    }
    // The tries have no limit: a lock is waited for until it goes or stopEnding() is called.
    if (isLockWait(error)) {
        retryWhenFree(ending, Wait::Lock);
        return;
    }
    // A rollback the engine refused gave its level up: the next one goes.
    if (ending->how == End::Rollback && m_connection->transactionLevel() < levelBefore) {
        endStep(ending);
        return;
    }
    // m_base and the hold are left as they are, so after a refused commit the caller can begin an
    // end with a rollback.
    finishEnding(ending, error);
}

void RecordWriter::retryWhenFree(const std::shared_ptr<Ending> &ending, Wait why) {
    if (!ending->waited && ending->waiting) {
        ending->waited = true;
        // The callback may stop this end or begin another, which is why m_ending is compared again
        // right after it.
        ending->waiting(why);
    }
    if (m_ending != ending)
        return;
    const std::shared_ptr<RecordWriter> self = shared_from_this();
    auto again = [self, ending] { self->endStep(ending); };
    // A background connection says itself when it is idle. Otherwise, and for a lock held by
    // someone outside, nobody tells, so a timer asks again.
    if (why == Wait::OtherWork && m_connection->runsInBackground())
        m_connection->whenIdle(again);
    else
        QTimer::singleShot(why == Wait::Lock ? EndLockRetryMilliseconds : EndBusyRetryMilliseconds,
                           again);
}

void RecordWriter::finishEnding(const std::shared_ptr<Ending> &ending, std::exception_ptr error) {
    if (m_ending != ending)
        return;
    // Cleared before done is posted, so the result is reported once and the caller may begin a new
    // end from within done.
    m_ending = nullptr;
    // Handed back on an event of its own, never inside the job's ending, so
    // that what the caller does next (a question) finds the connection
    // settled.
    if (ending->done)
        QTimer::singleShot(0, [ending, error] { ending->done(error); });
}

namespace {

// Drops a table as a job of the connection, once the connection is idle.
void dropWhenIdle(const ado::ConnectionPtr &connection, const QString &name,
                  const std::function<void(RecordWriter::TableLeft)> &done) {
    using TableLeft = RecordWriter::TableLeft;
    // Written by the job and read by its ending, so it is shared by both and outlives this call.
    const auto left = std::make_shared<TableLeft>(TableLeft::Unknown);
    auto work = [connection, name, left] {
        try {
            connection->Execute(QStringLiteral("DROP TABLE ") + name, nullptr,
                                ado::adExecuteNoRecords);
            *left = TableLeft::Dropped;
            return;
        } catch (const vb::VbError &) {
        }
        // Not dropped: gone with the rollback, or still there.
        try {
            // Asks whether the table can still be read: success means the drop was refused and the
            // table remains.
            connection->Execute(QStringLiteral("SELECT * FROM ") + name +
                                    QStringLiteral(" WHERE 1 = 0"),
                                nullptr, ado::adExecuteNoRecords);
            *left = TableLeft::Remains;
        } catch (const vb::VbError &) {
            *left = TableLeft::Absent;
        }
    };
    try {
        connection->start(
            work,
            [connection, left, done](std::exception_ptr error) {
                // A connection that went away cannot say whether the table is gone.
                const bool known = !error && !(*left == TableLeft::Absent && connection->IsLost());
                if (done)
                    QTimer::singleShot(
                        0, [done, result = known ? *left : TableLeft::Unknown] { done(result); });
            },
            static_cast<const QObject *>(nullptr), ado::JobWrites | ado::JobOwnCancel);
    } catch (const vb::VbError &e) {
        // Busy with other work: the whole attempt is made again once the connection is idle. Any
        // other refusal to start gives Unknown, and done is then called before this function
        // returns.
        if (e.number() == ado::adErrStillExecuting && connection->runsInBackground()) {
            connection->whenIdle(
                [connection, name, done] { dropWhenIdle(connection, name, done); });
            return;
        }
        if (done)
            done(TableLeft::Unknown);
    }
}

} // namespace

void RecordWriter::dropTable(std::function<void(TableLeft)> done) {
    // Only the connection and the finished name are handed over, so the drop goes on even when the
    // writer is gone.
    dropWhenIdle(m_connection, qualifiedName(), done);
}

} // namespace tessary
