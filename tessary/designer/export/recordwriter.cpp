#include "tessary/designer/export/recordwriter.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowbuffer.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"

namespace tessary {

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
    if (m_quoteSuffix.isEmpty())
        m_quoteSuffix = m_quote;
}

RecordWriter::~RecordWriter() {
    m_connection->releaseTransaction(this);
}

QString RecordWriter::decorate(const QString &name) const {
    return m_quote + QString(name).replace(m_quoteSuffix, m_quoteSuffix + m_quoteSuffix) +
           m_quoteSuffix;
}

QString RecordWriter::qualifiedName() const {
    return m_schema.isEmpty() ? decorate(m_table)
                              : decorate(m_schema) + QLatin1Char('.') + decorate(m_table);
}

void RecordWriter::open() {
    const ado::RecordsetPtr rs = m_connection->Execute(
        QStringLiteral("SELECT * FROM ") + qualifiedName() + QStringLiteral(" WHERE 1 = 0"));
    m_columns.clear();
    const ado::FieldsPtr fields = rs->Fields();
    for (std::int32_t i = 0; i < fields->Count(); ++i)
        m_columns << fields->Item(vb::Variant(i))->Name();
    vb::resumeNext([&] { rs->Close(); });
}

int RecordWriter::columnIndex(const QString &name) const {
    const int exact = int(m_columns.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void RecordWriter::hold() {
    m_transaction = m_connection->transactionSerial();
    m_connection->holdTransaction(
        this, QStringLiteral("The record copy into %1 holds this connection's transaction until "
                             "it is committed or rolled back: nothing else can be saved on the "
                             "connection meanwhile. Finish the copy (Commit or Rollback) in its "
                             "window, then save again.")
                  .arg(m_schema.isEmpty() ? m_table : m_schema + QLatin1Char('.') + m_table));
}

void RecordWriter::adopt(int level) {
    m_base = level;
    if (m_base > 0)
        hold();
}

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

void RecordWriter::setTargets(const std::vector<int> &columns) {
    QStringList names;
    for (int c : columns)
        names << decorate(m_columns.at(c));
    m_insert = std::make_unique<ado::BatchInsert>(m_connection, qualifiedName(), names);
}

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

void RecordWriter::add(std::span<const ado::Row> records, std::size_t &done) {
    done = 0;
    if (lost())
        raiseLost();
    const ado::Connection::Holding holding(this);
    if (!m_insert)
        setTargets({});
    m_insert->insert(records, done);
}

void RecordWriter::add(const ado::RowBuffer &records, std::size_t first, std::size_t &done) {
    done = 0;
    if (lost())
        raiseLost();
    const ado::Connection::Holding holding(this);
    if (!m_insert)
        setTargets({});
    m_insert->insert(records, first, done);
}

bool RecordWriter::takesStoredValues() {
    if (!m_insert)
        setTargets({});
    bool stored = false;
    vb::resumeNext([&] { stored = m_insert->takesStoredValues(); });
    vb::Err().Clear();
    return stored;
}

void RecordWriter::commit() {
    if (!m_base)
        return;
    if (lost())
        raiseLost();
    // A commit that fails raises the engine's error; where the engine ended
    // the transaction with it, the writer tells it as lost.
    const ado::Connection::Holding holding(this);
    while (m_connection->transactionLevel() >= m_base)
        m_connection->CommitTrans();
    m_base = 0;
    m_connection->releaseTransaction(this);
}

bool RecordWriter::rollback() {
    if (!m_base)
        return false;
    bool done = true;
    if (!lost()) {
        const ado::Connection::Holding holding(this);
        while (m_connection->transactionSerial() == m_transaction &&
               m_connection->transactionLevel() >= m_base)
            if (!vb::resumeNext([&] { m_connection->RollbackTrans(); })) {
                done = m_connection->transactionSerial() != m_transaction;
                break;
            }
        vb::Err().Clear();
    }
    m_base = 0;
    m_connection->releaseTransaction(this);
    return done;
}

} // namespace tessary
