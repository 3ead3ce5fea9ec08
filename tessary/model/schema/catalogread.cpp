/*
 * Reads a schema rowset or a dialect's statement whole into memory and gives its rows out through
 * a cursor. A job can gather such results in a CatalogReading and put it in effect on a thread
 * with a Scope. CatalogRowsFor then looks for an equal request there and goes to the connection
 * only when it finds none. An engine's refusal travels as data inside the rows, so a caller has to
 * ask the cursor whether it failed.
 */
#include "tessary/model/schema/catalogread.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

namespace tessary {

namespace {

// Null and Empty are compared as states, since neither has a text to compare; other values compare
// by their text, so the number 5 equals the string "5".
bool sameValues(const std::vector<vb::Variant> &a, const std::vector<vb::Variant> &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].isNull() != b[i].isNull() || a[i].isEmpty() != b[i].isEmpty())
            return false;
        if (!a[i].isNull() && !a[i].isEmpty() && vb::CStr(a[i]) != vb::CStr(b[i]))
            return false;
    }
    return true;
}

// The reading of this thread's fills (the window's thread).
thread_local const CatalogReading *t_reading = nullptr;

// value() returns a reference, so the Empty it gives for an absent column has to outlive the call.
const vb::Variant &emptyValue() {
    static const vb::Variant empty;
    return empty;
}

} // namespace

bool CatalogRequest::operator==(const CatalogRequest &other) const {
    return schema == other.schema && restrictions == other.restrictions &&
           statement.sql == other.statement.sql &&
           sameValues(statement.values, other.statement.values);
}

CatalogRequest CatalogRequest::ofSchema(int schema, std::vector<QString> restrictions) {
    CatalogRequest r;
    r.schema = schema;
    r.restrictions = std::move(restrictions);
    return r;
}

CatalogRequest CatalogRequest::ofStatement(TermStatement statement) {
    CatalogRequest r;
    r.statement = std::move(statement);
    return r;
}

CatalogRows ReadCatalogRows(const ado::ConnectionPtr &connection, const CatalogRequest &request) {
    CatalogRows out;
    try {
        // Raised inside the try, so a null connection comes back as failure 91 in the rows and not
        // as an exception.
        if (!connection)
            vb::raiseError(91);
        ado::RecordsetPtr rs;
        if (request.schema >= 0) {
            std::vector<vb::Variant> list;
            // An empty restriction still takes its place in the array, because the provider reads
            // restrictions by position: an empty catalog and "dbo" become Empty, "dbo".
            for (const QString &r : request.restrictions)
                list.push_back(r.isEmpty() ? vb::Variant() : vb::Variant(r));
            rs = connection->OpenSchema(request.schema,
                                        list.empty() ? vb::Variant() : vb::Variant::array(list));
        } else {
            rs = connection->Execute(request.statement.sql, request.statement.values);
        }
        // A statement that gives no rowset leaves the recordset closed; the result then has no
        // rows, no columns and no failure.
        if (!rs || rs->State() == ado::adStateClosed)
            return out;
        out.columns = int(rs->Fields()->Count());
        for (; !rs->EOF_(); rs->MoveNext()) {
            std::vector<vb::Variant> row;
            row.reserve(std::size_t(out.columns));
            for (int i = 0; i < out.columns; ++i)
                row.push_back(rs->fieldValue(i));
            out.rows.push_back(std::move(row));
        }
        rs->Close();
    } catch (const vb::VbError &e) {
        // Rows read before the error stay in the result beside the failure.
        out.failure = e.info();
    }
    return out;
}

const vb::Variant &CatalogCursor::value(int column) const {
    // Standing past the last row is an error (3021), while a column outside the row only gives
    // Empty.
    if (EOF_())
        vb::raiseError(3021);
    const std::vector<vb::Variant> &row = m_rows->rows[m_at];
    return column >= 0 && std::size_t(column) < row.size() ? row[std::size_t(column)]
                                                           : emptyValue();
}

QString CatalogCursor::text(int column, bool *isNull) const {
    const vb::Variant &v = value(column);
    const bool none = v.isNull() || v.isEmpty();
    if (isNull)
        *isNull = none;
    if (none)
        return QString();
    return v.isString() ? v.stringRef() : vb::CStr(v);
}

void CatalogReading::add(CatalogRequest request, CatalogRows rows) {
    m_read.emplace_back(std::move(request), std::make_shared<const CatalogRows>(std::move(rows)));
}

std::shared_ptr<const CatalogRows> CatalogReading::find(const CatalogRequest &request) const {
    for (const auto &[r, rows] : m_read)
        if (r == request)
            return rows;
    return nullptr;
}

// The reading is kept by plain pointer and must outlive the scope; scopes may nest, each giving
// back the one it found.
CatalogReading::Scope::Scope(const CatalogReading *reading) : m_before(t_reading) {
    t_reading = reading;
}

CatalogReading::Scope::~Scope() {
    t_reading = m_before;
}

const CatalogReading *CatalogReading::current() {
    return t_reading;
}

CatalogCursor CatalogRowsFor(const ado::ConnectionPtr &connection, const CatalogRequest &request) {
    // A stored failure counts as found too, so a request refused during the job is not sent again
    // by the fill.
    if (const CatalogReading *reading = CatalogReading::current())
        if (std::shared_ptr<const CatalogRows> rows = reading->find(request))
            return CatalogCursor(std::move(rows));
    return CatalogCursor(std::make_shared<const CatalogRows>(ReadCatalogRows(connection, request)));
}

} // namespace tessary
