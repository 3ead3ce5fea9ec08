#pragma once

#include "platform/ado/connection.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"
#include "tessary/model/dialect/sqlterm.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// What the tree reads of a connection's catalog: a schema rowset with its
// restrictions, or a statement of the dialect.
struct CatalogRequest {
    int schema = -1;                   // a SchemaEnum value; -1 for the statement
    std::vector<QString> restrictions; // an empty one does not restrict
    TermStatement statement;
    bool operator==(const CatalogRequest &other) const;

    static CatalogRequest ofSchema(int schema, std::vector<QString> restrictions = {});
    static CatalogRequest ofStatement(TermStatement statement);
};

// The rows a request gave, held in memory: reading them again never asks the
// engine. A request the engine refused keeps its failure instead.
struct CatalogRows {
    std::vector<std::vector<vb::Variant>> rows;
    int columns = 0;
    std::optional<vb::ErrInfo> failure;
};

// Runs a request on the connection and reads every row of it; on the thread
// of a job of the connection, or on the connection's own.
CatalogRows ReadCatalogRows(const ado::ConnectionPtr &connection, const CatalogRequest &request);

// The rows of a request, read at once or taken from a reading made before
// (by a job), one row at a time.
class CatalogCursor {
public:
    explicit CatalogCursor(std::shared_ptr<const CatalogRows> rows) : m_rows(std::move(rows)) {}
    bool failed() const { return m_rows->failure.has_value(); }
    const vb::ErrInfo &failure() const { return *m_rows->failure; }
    bool EOF_() const { return m_at >= m_rows->rows.size(); }
    void MoveNext() { ++m_at; }
    int columns() const { return m_rows->columns; }
    std::int32_t count() const { return std::int32_t(m_rows->rows.size()); }
    // The value of a column of the current row; Empty past the row's end.
    const vb::Variant &value(int column) const;
    // Its text, with whether it is Null or Empty.
    QString text(int column, bool *isNull = nullptr) const;

private:
    std::shared_ptr<const CatalogRows> m_rows;
    std::size_t m_at = 0;
};

// The readings a job made for a fill of the tree: while one is in effect
// (Scope), the fill takes its rows from it, and reads at once only what it
// does not hold.
class CatalogReading {
public:
    void add(CatalogRequest request, CatalogRows rows);
    std::shared_ptr<const CatalogRows> find(const CatalogRequest &request) const;
    bool empty() const { return m_read.empty(); }
    const std::vector<std::pair<CatalogRequest, std::shared_ptr<const CatalogRows>>> &all() const {
        return m_read;
    }

    // The reading the fills of this thread take their rows from.
    class Scope {
    public:
        explicit Scope(const CatalogReading *reading);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const CatalogReading *m_before;
    };
    static const CatalogReading *current();
    // Whether a fill from this reading may move the tree's selection: not
    // once the user has moved it since the reading began.
    bool maySelect() const { return m_maySelect; }
    void setMaySelect(bool may) { m_maySelect = may; }
    // The same for the fill in effect on this thread (true without one).
    static bool fillMaySelect() { return !current() || current()->maySelect(); }

private:
    std::vector<std::pair<CatalogRequest, std::shared_ptr<const CatalogRows>>> m_read;
    bool m_maySelect = true;
};

// The rows of a request for a fill: from the reading in effect, else read
// now.
CatalogCursor CatalogRowsFor(const ado::ConnectionPtr &connection, const CatalogRequest &request);

} // namespace tessary
