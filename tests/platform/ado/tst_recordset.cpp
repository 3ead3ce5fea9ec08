/*
 * Checks how a recordset opens, moves, searches, filters, sorts, describes its fields and closes,
 * against small SQLite files made anew for each test. Most tests open a connection on a ShopDb,
 * get a recordset through openRs and run a table of cases, comparing the current record or the
 * column of names with what is expected. Cases in one table often share a recordset, so position,
 * filter and sort carry over from one to the next unless the loop resets them. The last two tests
 * use a second SQLite connection to lock the file and check that reads are refused instead of
 * waiting.
 */
#include "adotestdb.h"

#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "tests/support/errorof.h"
#include "tests/support/eventsrun.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;
using vb::Variant;

namespace {

// Lists a field over the records the filter and sort leave, in their order. It moves the recordset
// and leaves it at EOF, so a caller that needs a current record has to move again afterwards.
QStringList column(const RecordsetPtr &rs, const char *field) {
    QStringList values;
    // BOF and EOF hold together when there are no records, and then there is nothing to move to.
    if (rs->BOF() && rs->EOF_())
        return values;
    rs->MoveFirst();
    while (!rs->EOF_()) {
        // Null is given a text of its own, so that it can be told from an empty string in the
        // joined lists.
        const Variant v = rs->Fields()->Item(field)->Value();
        values << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
        rs->MoveNext();
    }
    return values;
}

// Names the place as the tables below write it. EOF is asked first, so an empty recordset, which
// is at both ends, reads "EOF". A Null is not turned into a placeholder here as column does, so
// use it with fields that hold a value.
QString current(const RecordsetPtr &rs, const char *field = "name") {
    if (rs->EOF_())
        return QStringLiteral("EOF");
    if (rs->BOF())
        return QStringLiteral("BOF");
    return vb::CStr(rs->Fields()->Item(field)->Value());
}

// Opens with server cursors and an unspecified command kind unless told otherwise, so that source
// may be a table's name or a SELECT.
RecordsetPtr openRs(const ConnectionPtr &c, const QString &source, int cursor, int lock,
                    int location = adUseServer, int options = adCmdUnknown) {
    auto rs = Recordset::create();
    // Set before Open because the location takes part in choosing the cursor: a keyset asked for
    // with adUseClient is opened as a static one.
    rs->setCursorLocation(location);
    rs->Open(source, c, cursor, lock, options);
    return rs;
}

} // namespace

// What was asked for and what is given differ on purpose in some rows: a dynamic cursor becomes a
// keyset, a client cursor becomes static, and a join or grouping stays a keyset but loses its
// updates. Support for updating, adding and deleting is expected to come and go together.
TEST(AdoRecordset, CursorKindsAsTheyAreAskedFor) {
    ShopDb db;
    auto c = open(db.path);
    struct Case {
        const char *what;
        const char *source;
        int cursor, lock, location;
        // The type CursorType reports after Open, which may not be the one asked for in cursor.
        int expectedCursor;
        // -1 stands for a count that is not known, as with the forward-only cursor, which has not
        // read its rows yet.
        std::int32_t count;
        // bookmarkable also stands for moving backwards: the checks below expect Supports to give
        // the same answer for both.
        bool updatable, bookmarkable;
        const char *firstNames; // in cursor order
    } cases[] = {
        {"keyset on a table", "people", adOpenKeyset, adLockOptimistic, adUseServer, adOpenKeyset,
         5, true, true, "Ann,Bob,Cid,Dee,Eve"},
        {"keyset on a query",
         "SELECT * FROM people WHERE city = 'Oslo' OR city IS NULL ORDER BY name DESC",
         adOpenKeyset, adLockOptimistic, adUseServer, adOpenKeyset, 3, true, true, "Dee,Cid,Ann"},
        {"keyset, no key selected", "SELECT name FROM people ORDER BY name", adOpenKeyset,
         adLockOptimistic, adUseServer, adOpenKeyset, 5, true, true, "Ann,Bob,Cid,Dee,Eve"},
        {"dynamic becomes keyset", "people", adOpenDynamic, adLockOptimistic, adUseServer,
         adOpenKeyset, 5, true, true, "Ann,Bob,Cid,Dee,Eve"},
        {"static read-only", "people", adOpenStatic, adLockReadOnly, adUseServer, adOpenStatic, 5,
         false, true, "Ann,Bob,Cid,Dee,Eve"},
        {"client cursor", "SELECT * FROM people ORDER BY balance", adOpenKeyset, adLockOptimistic,
         adUseClient, adOpenStatic, 5, true, true, "Dee,Bob,Eve,Ann,Cid"},
        {"forward-only", "people", adOpenForwardOnly, adLockReadOnly, adUseServer,
         adOpenForwardOnly, -1, false, false, "Ann,Bob,Cid,Dee,Eve"},
        // Rows without a key of their own stay a keyset, keyed by their
        // place in the query's order, and read-only.
        {"join has no single key",
         "SELECT p.name, o.amount FROM people p JOIN orders o ON o.person_id = p.id ORDER BY "
         "o.amount",
         adOpenKeyset, adLockOptimistic, adUseServer, adOpenKeyset, 3, false, true, "Ann,Ann,Cid"},
        {"grouped rows have no key",
         "SELECT city AS name, count(*) FROM people GROUP BY city ORDER BY 1", adOpenKeyset,
         adLockOptimistic, adUseServer, adOpenKeyset, 4, false, true, "<null>,Lima,Oslo,Rome"},
        {"a view reaches its table's key", "rich", adOpenKeyset, adLockOptimistic, adUseServer,
         adOpenKeyset, 2, true, true, "Ann,Cid"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        RecordsetPtr rs = openRs(c, QString::fromLatin1(k.source), k.cursor, k.lock, k.location);
        EXPECT_EQ(rs->State(), adStateOpen);
        EXPECT_EQ(rs->CursorType(), k.expectedCursor);
        EXPECT_EQ(rs->RecordCount(), k.count);
        EXPECT_EQ(rs->Supports(adUpdate), k.updatable);
        EXPECT_EQ(rs->Supports(adAddNew), k.updatable);
        EXPECT_EQ(rs->Supports(adDelete), k.updatable);
        EXPECT_EQ(rs->Supports(adBookmark), k.bookmarkable);
        EXPECT_EQ(rs->Supports(adMovePrevious), k.bookmarkable);
        EXPECT_EQ(rs->Properties()->Item("Bookmarkable")->Value(), Variant(k.bookmarkable));
        EXPECT_EQ(rs->Properties()->Item("Updatability")->Value(),
                  Variant(std::int32_t(k.updatable ? 7 : 0)));
        QStringList names;
        // Walks on from where Open left the recordset instead of calling column, whose MoveFirst
        // would ask a forward-only cursor to go back. This also checks that Open stands on the
        // first record.
        while (!rs->EOF_()) {
            const Variant v = rs->Fields()->Item("name")->Value();
            names << (v.isNull() ? QStringLiteral("<null>") : vb::CStr(v));
            rs->MoveNext();
        }
        EXPECT_EQ(names.join(','), QString::fromLatin1(k.firstNames));
        // The loop has stopped at EOF. Reaching EOF was no error, but a further step from there is
        // one.
        EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), adErrNoCurrentRecord);
        // The recordset stands at EOF here, yet a cursor without bookmarks reports its position as
        // unknown and not as adPosEOF.
        if (!k.bookmarkable) {
            EXPECT_NE(errorOf([&] { rs->MovePrevious(); }), 0);
            EXPECT_EQ(rs->AbsolutePosition(), adPosUnknown);
        }
        // The refusal has to come from AddNew itself, before any field is set or Update is called.
        if (!k.updatable) {
            EXPECT_EQ(errorOf([&] { rs->AddNew(); }), adErrFeatureNotAvailable);
        }
        rs->Close();
        EXPECT_EQ(rs->State(), adStateClosed);
    }
}

// The steps are one walk over the five people, each starting where the one before ended, so their
// order matters and a new step changes the start of those after it. Stepping onto BOF or EOF
// succeeds; stepping further out fails and leaves the place as it was.
TEST(AdoRecordset, MovesAndPositions) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic);
    // Relative moves can be traced by position: from Dee at 4, Move(-2) gives 2, Bob. With a start
    // given the current record does not count: 2 from the first gives 3, Cid, and -1 from the last
    // gives 4, Dee. Move(10) from there runs out to EOF without an error, while position 9 of 5 is
    // refused.
    struct Step {
        const char *what;
        std::function<void()> action;
        const char *name; // "BOF", "EOF" or the current name
        std::int32_t position;
        // 0 when the action must succeed; the place is checked either way, so a failing step also
        // shows that it moved nothing.
        std::int32_t error;
    } steps[] = {
        {"opened on the first", [] {}, "Ann", 1, 0},
        {"next", [&] { rs->MoveNext(); }, "Bob", 2, 0},
        {"last", [&] { rs->MoveLast(); }, "Eve", 5, 0},
        {"past the end", [&] { rs->MoveNext(); }, "EOF", adPosEOF, 0},
        {"beyond EOF", [&] { rs->MoveNext(); }, "EOF", adPosEOF, adErrNoCurrentRecord},
        {"back from EOF", [&] { rs->MovePrevious(); }, "Eve", 5, 0},
        {"first", [&] { rs->MoveFirst(); }, "Ann", 1, 0},
        {"before the start", [&] { rs->MovePrevious(); }, "BOF", adPosBOF, 0},
        {"beyond BOF", [&] { rs->MovePrevious(); }, "BOF", adPosBOF, adErrNoCurrentRecord},
        {"absolute position", [&] { rs->setAbsolutePosition(4); }, "Dee", 4, 0},
        {"move 0 stays", [&] { rs->Move(0); }, "Dee", 4, 0},
        {"move -2", [&] { rs->Move(-2); }, "Bob", 2, 0},
        {"move from first", [&] { rs->Move(2, std::int32_t(adBookmarkFirst)); }, "Cid", 3, 0},
        {"move from last", [&] { rs->Move(-1, std::int32_t(adBookmarkLast)); }, "Dee", 4, 0},
        {"move too far", [&] { rs->Move(10); }, "EOF", adPosEOF, 0},
        {"position out of range", [&] { rs->setAbsolutePosition(9); }, "EOF", adPosEOF,
         adErrInvalidArgument},
    };
    // The action runs before the two reads, which look at the place it left without moving it.
    for (const Step &s : steps) {
        EXPECT_EQ(errorOf(s.action), s.error) << s.what;
        EXPECT_EQ(current(rs), QLatin1String(s.name)) << s.what;
        EXPECT_EQ(rs->AbsolutePosition(), s.position) << s.what;
    }
    // A query that gives no rows still has fields, so the last check fails for want of a record
    // and not for want of the field.
    RecordsetPtr empty = openRs(c, "SELECT * FROM people WHERE 0", adOpenKeyset, adLockOptimistic);
    EXPECT_TRUE(empty->BOF());
    EXPECT_TRUE(empty->EOF_());
    EXPECT_EQ(empty->RecordCount(), 0);
    // With no records neither end is a position, so the answer is unknown although BOF and EOF are
    // both true.
    EXPECT_EQ(empty->AbsolutePosition(), adPosUnknown);
    // Moving to the first of no records is accepted, unlike reading a value there.
    EXPECT_EQ(errorOf([&] { empty->MoveFirst(); }), 0);
    EXPECT_EQ(errorOf([&] { empty->Fields()->Item("name")->Value(); }), adErrNoCurrentRecord);
}

// A clone has its own current record but shares the rows: bookmarks work in both directions, and a
// deletion or addition made through one shows in the other. The same steps run for server and
// client cursors on one file, so the first round has to put back what it changed.
TEST(AdoRecordset, BookmarksAreSharedWithClones) {
    ShopDb db;
    auto c = open(db.path);
    for (int location : {adUseServer, adUseClient}) {
        SCOPED_TRACE(location);
        RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic, location);
        rs->MoveNext();
        rs->MoveNext();
        // Two moves from Ann, so this marks the third row. The bookmark is used below in both
        // recordsets, before and after its row is deleted.
        const Variant cid = rs->Bookmark();
        RecordsetPtr clone = rs->Clone();
        EXPECT_EQ(current(clone), QStringLiteral("Ann")) << "a clone starts at the first row";
        clone->setBookmark(cid);
        EXPECT_EQ(current(clone), QStringLiteral("Cid"));
        EXPECT_EQ(clone->Bookmark(), cid) << "bookmarks compare equal across clones";
        clone->MoveLast();
        // Bookmarks compare by the place of their rows, not by which recordset made them: Cid at 3
        // comes before Eve at 5, though one mark is from rs and the other from its clone.
        EXPECT_EQ(rs->CompareBookmarks(cid, clone->Bookmark()), adCompareLessThan);
        rs->setBookmark(clone->Bookmark());
        EXPECT_EQ(current(rs), QStringLiteral("Eve"));

        // A row deleted through the clone leaves every clone.
        clone->setBookmark(cid);
        // The clone stays where the deleted row was, without a move of its own; the MoveNext below
        // therefore reaches Dee and does not skip to Eve.
        clone->Delete();
        // The count is read from the source, which did not do the deleting.
        EXPECT_EQ(rs->RecordCount(), 4);
        EXPECT_NE(errorOf([&] { rs->setBookmark(cid); }), 0) << "the row is gone";
        clone->MoveNext();
        EXPECT_EQ(current(clone), QStringLiteral("Dee"))
            << "after a delete, next is the following row";

        // A row added through the source shows in the clone.
        rs->AddNew();
        rs->Fields()->Item("name")->setValue("Fay");
        rs->Update();
        // Taken after Update, when the new record is the current one and has been stored, so that
        // the clone can find it by this mark.
        const Variant fay = rs->Bookmark();
        clone->setBookmark(fay);
        EXPECT_EQ(current(clone), QStringLiteral("Fay"));
        // Five less the deleted Cid plus the added Fay.
        EXPECT_EQ(clone->RecordCount(), 5);

        // The lock type can be narrowed for one clone: this one refuses changes while rs, which it
        // was made from, goes on allowing them.
        RecordsetPtr readOnly = rs->Clone(adLockReadOnly);
        EXPECT_FALSE(readOnly->Supports(adUpdate));
        EXPECT_EQ(errorOf([&] { readOnly->Fields()->Item("name")->setValue("X"); }),
                  adErrFeatureNotAvailable);
        // Puts the table back for the second round. Cid returns with id 3, so that two moves from
        // the first row lead to Cid again and the count starts from five.
        c->Execute("DELETE FROM people WHERE name = 'Fay'");
        c->Execute("INSERT INTO people VALUES (3, 'Cid', 'Oslo', NULL, 300, 1)");
    }
}

// Covers where a search begins, which way it runs, how many records it skips and how values are
// compared. Failing to find is no error: the search ends at EOF going forward and at BOF going
// backward. A criterion that cannot be read is an error and leaves the current record alone.
TEST(AdoRecordset, FindsInFourDirections) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic);
    struct Case {
        const char *criteria;
        // Counted from the record the search starts on. With 0 that record is tested too: from
        // Ann, city = 'Oslo' finds Ann herself with skip 0 and Cid with skip 1.
        int skip;
        int direction;
        // A missing start means the current record; otherwise it is a bookmark or one of the
        // constants for the first and last record.
        Variant start;
        // Cases with a missing start need a position here, since the search before may have ended
        // at EOF or BOF.
        int startAt; // AbsolutePosition before the search (0: leave)
        const char *found;
    } cases[] = {
        {"[name] = 'Cid'", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0, "Cid"},
        {"city = 'Oslo'", 0, adSearchForward, Variant::missing(), 1, "Ann"},
        {"city = 'Oslo'", 1, adSearchForward, Variant::missing(), 1, "Cid"},
        {"city = 'OSLO'", 0, adSearchBackward, Variant(std::int32_t(adBookmarkLast)), 0, "Cid"},
        {"city = 'Oslo'", 1, adSearchBackward, Variant::missing(), 3, "Ann"},
        {"name LIKE 'd*'", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0, "Dee"},
        {"name LIKE '%e'", 0, adSearchBackward, Variant(std::int32_t(adBookmarkLast)), 0, "Eve"},
        {"born < #1980-01-01#", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0,
         "Bob"},
        {"born = #12/24/1975#", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0,
         "Bob"},
        {"balance >= 200", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0, "Cid"},
        {"id = '4'", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0, "Dee"},
        {"city = NULL", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0, "Dee"},
        {"name = 'Zed'", 0, adSearchForward, Variant(std::int32_t(adBookmarkFirst)), 0, "EOF"},
        {"name = 'Zed'", 0, adSearchBackward, Variant(std::int32_t(adBookmarkLast)), 0, "BOF"},
        {"name = 'Ann'", 0, adSearchBackward, Variant::missing(), 5, "Ann"},
    };
    // The comparisons show several leniencies: 'OSLO' matches Oslo, the text '4' matches the
    // number 4, = NULL finds the record without a city, and both * and % stand for any run of
    // characters in LIKE.
    for (const Case &k : cases) {
        if (k.startAt)
            rs->setAbsolutePosition(k.startAt);
        rs->Find(QString::fromLatin1(k.criteria), k.skip, k.direction, k.start);
        EXPECT_EQ(current(rs), QLatin1String(k.found)) << k.criteria << " skip " << k.skip;
    }
    rs->MoveFirst();
    rs->setAbsolutePosition(2);
    const Variant bob = rs->Bookmark();
    rs->MoveLast();
    // The recordset stands on Eve, so finding Cid shows that the search began at the bookmark.
    // Bob, whom the mark names, is tested first with skip 0 and is not active.
    rs->Find("active = TRUE", 0, adSearchForward, bob);
    EXPECT_EQ(current(rs), QStringLiteral("Cid")) << "from a bookmark";

    // An unfinished comparison, a missing field, an unknown operator, an open quote, an open
    // parenthesis, a text that is no date and IS with something other than Null.
    const char *bad[] = {"name = ",      "= 'x'",       "name ~ 'x'",
                         "name = 'open", "(name = 'x'", "born = #not a date#",
                         "name IS 3"};
    for (const char *criteria : bad) {
        // Each try begins on Bob, away from both ends and from the first row, so that any move
        // would show.
        rs->setAbsolutePosition(2);
        EXPECT_EQ(errorOf([&] { rs->Find(QString::fromLatin1(criteria)); }), adErrInvalidArgument)
            << criteria;
        EXPECT_EQ(current(rs), QStringLiteral("Bob")) << "a bad criterion does not move";
    }
    // A criterion that reads well but names no field gets the error of a missing item, not that of
    // a bad argument.
    EXPECT_EQ(errorOf([&] { rs->Find("nosuch = 1"); }), adErrItemNotFound);
}

// Runs the same filters and sorts over a keyset and a static cursor, which have to agree. A filter
// changes what RecordCount counts, and a filter or sort that is refused leaves the one before in
// force.
TEST(AdoRecordset, FiltersAndSorts) {
    ShopDb db;
    auto c = open(db.path);
    for (int cursor : {adOpenKeyset, adOpenStatic}) {
        RecordsetPtr rs = openRs(c, "people", cursor, adLockOptimistic);
        // Null takes no part in <>, so city <> 'Oslo' drops Dee and leaves Eve from Lima before
        // Bob from Rome. In a sort Null comes first: by city, then by name descending, the order
        // is Dee, Eve, Cid, Ann, Bob. The pending filter leaves nothing, as no change is waiting.
        struct Case {
            // A criterion's text or one of the filter constants; an empty text and adFilterNone
            // both let all records through.
            Variant filter;
            const char *sort;
            const char *names;
        } cases[] = {
            {Variant("city = 'Oslo'"), "", "Ann,Cid"},
            {Variant("city = 'Oslo' OR city = 'Rome'"), "name DESC", "Cid,Bob,Ann"},
            {Variant("(active = True AND balance > 50) OR name LIKE 'B*'"), "", "Ann,Bob,Cid"},
            {Variant("city IS NULL"), "", "Dee"},
            {Variant("city <> 'Oslo'"), "city", "Eve,Bob"},
            {Variant(""), "active DESC, balance", "Bob,Eve,Dee,Ann,Cid"}, // True is -1
            {Variant(std::int32_t(adFilterNone)), "[city], name DESC", "Dee,Eve,Cid,Ann,Bob"},
            {Variant("name = 'Nobody'"), "", ""},
            {Variant(std::int32_t(adFilterPendingRecords)), "", ""},
        };
        for (const Case &k : cases) {
            // Drops the last case's sort before the new filter is set, so that a case without a
            // sort shows the rows in their own order.
            rs->setSort(QString());
            rs->setFilter(k.filter);
            rs->setSort(QString::fromLatin1(k.sort));
            EXPECT_EQ(column(rs, "name").join(','), QString::fromLatin1(k.names))
                << (k.filter.isString() ? k.filter.stringRef().toStdString() : "constant");
            // RecordCount has to follow the filter, including 0 when nothing matches, and not the
            // number of rows the source gave.
            EXPECT_EQ(rs->RecordCount(), column(rs, "name").size());
        }
        rs->setSort(QString());
        rs->setFilter(Variant("city = 'Oslo'"));
        // The filter of the line above must survive this: both its text and the two records it
        // leaves are checked next.
        EXPECT_EQ(errorOf([&] { rs->setFilter(Variant("city = ")); }), adErrInvalidArgument);
        EXPECT_EQ(rs->Filter(), Variant("city = 'Oslo'")) << "a bad filter changes nothing";
        EXPECT_EQ(rs->RecordCount(), 2);
        // Sort was cleared above, so the empty text expected next shows that the refused name was
        // not kept.
        EXPECT_EQ(errorOf([&] { rs->setSort("nosuch"); }), adErrItemNotFound);
        EXPECT_EQ(rs->Sort(), QString());
        // An Empty value lifts the filter, as adFilterNone does in the table.
        rs->setFilter(Variant());
        EXPECT_EQ(rs->RecordCount(), 5);
    }
}

// Checks the description of each column of a join, down to the table it comes from, and then the
// kind of value it gives. Both tables are read through one read-only cursor, so the base table has
// to be told per field and not per recordset.
TEST(AdoRecordset, FieldsDescribeTheirColumns) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr rs =
        openRs(c, "SELECT p.*, o.amount, o.note FROM people p, orders o WHERE o.person_id = p.id",
               adOpenStatic, adLockReadOnly);
    struct Case {
        const char *name;
        int type;
        std::int32_t size;
        int precision, scale;
        // Two masks: bits that must be on and bits that must be off. Attributes in neither mask
        // are left unchecked, so a bit belongs in one of them when a change to it should fail the
        // test.
        int attributesSet, attributesClear;
        const char *baseTable, *baseColumn;
        bool autoIncrement, key;
    } cases[] = {
        {"id", adInteger, 4, 10, 0, adFldFixed | adFldKeyColumn | adFldRowID, adFldIsNullable,
         "people", "id", true, true},
        {"name", adVarWChar, 40, 0, 0, 0, adFldIsNullable | adFldLong, "people", "name", false,
         false},
        {"city", adLongVarWChar, 1073741823, 0, 0, adFldIsNullable | adFldLong, 0, "people", "city",
         false, false},
        {"born", adDBDate, 6, 0, 0, adFldIsNullable, 0, "people", "born", false, false},
        {"balance", adCurrency, 8, 19, 0, adFldIsNullable, 0, "people", "balance", false, false},
        {"active", adBoolean, 2, 0, 0, adFldIsNullable, 0, "people", "active", false, false},
        {"amount", adNumeric, 19, 10, 2, adFldIsNullable, 0, "orders", "amount", false, false},
        {"note", adLongVarBinary, 1073741823, 0, 0, adFldLong, 0, "orders", "note", false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        FieldPtr f = rs->Fields()->Item(k.name);
        EXPECT_EQ(f->Type(), k.type);
        EXPECT_EQ(f->DefinedSize(), k.size);
        EXPECT_EQ(f->Precision(), k.precision);
        EXPECT_EQ(f->NumericScale(), k.scale);
        EXPECT_EQ(f->Attributes() & k.attributesSet, k.attributesSet);
        EXPECT_EQ(f->Attributes() & k.attributesClear, 0);
        EXPECT_EQ(f->Properties()->Item("BASETABLENAME")->Value(), Variant(k.baseTable));
        EXPECT_EQ(f->Properties()->Item("BASECOLUMNNAME")->Value(), Variant(k.baseColumn));
        // These properties exist for each field but hold Null, as the columns here have no
        // catalogue or schema to name.
        EXPECT_TRUE(f->Properties()->Item("BASECATALOGNAME")->Value().isNull());
        EXPECT_TRUE(f->Properties()->Item("BASESCHEMANAME")->Value().isNull());
        EXPECT_EQ(f->Properties()->Item("ISAUTOINCREMENT")->Value(), Variant(k.autoIncrement));
        EXPECT_EQ(f->Properties()->Item("KEYCOLUMN")->Value(), Variant(k.key));
    }
    // Values come in the kinds their columns declare.
    rs->Find("amount = 99.99", 0, adSearchForward, std::int32_t(adBookmarkFirst));
    // Comparing Variants, not texts, checks the kind along with the value: an integer column has
    // to give a 32-bit integer.
    EXPECT_EQ(rs->Fields()->Item("id")->Value(), Variant(std::int32_t(3)));
    EXPECT_EQ(rs->Fields()->Item("name")->Value(), Variant("Cid"));
    // Currency counts ten-thousandths, so 3000000 is the balance of 300.
    EXPECT_EQ(rs->Fields()->Item("balance")->Value(), Variant(vb::Currency{3000000}));
    EXPECT_EQ(rs->Fields()->Item("active")->Value(), Variant(true));
    EXPECT_TRUE(rs->Fields()->Item("born")->Value().isNull());
    // The length is given with the bytes, so the array's size does not hang on a closing zero.
    EXPECT_EQ(rs->Fields()->Item("note")->Value(), Variant::fromBytes(QByteArray("\x01\x02", 2)));
    EXPECT_EQ(rs->Fields()->Item("note")->ActualSize(), 2);
    // GetChunk goes on from where the last call ended: the name "Cid" comes as "Ci", then as the
    // shorter rest "d", and then Null says that nothing is left.
    EXPECT_EQ(rs->Fields()->Item("name")->GetChunk(2), Variant("Ci"));
    EXPECT_EQ(rs->Fields()->Item("name")->GetChunk(2), Variant("d"));
    EXPECT_TRUE(rs->Fields()->Item("name")->GetChunk(2).isNull());
    rs->MoveFirst();
    // VB dates count days from 30 December 1899, which makes 29342 the first of May 1980.
    EXPECT_EQ(rs->Fields()->Item("born")->Value(), Variant(vb::Date{29342}));
    EXPECT_EQ(rs->Fields()->Item(0)->Name(), QStringLiteral("id")) << "positions count from 0";
    // The six columns of people and two of orders have positions 0 to 7, so 8 is the first one
    // past the end.
    EXPECT_EQ(errorOf([&] { rs->Fields()->Item(8); }), adErrItemNotFound);
    EXPECT_EQ(errorOf([&] { rs->Fields()->Item("nosuch"); }), adErrItemNotFound);
}

// Drives a connection and a recordset by member names alone, as late-bound code does, and checks
// the result through the typed pointers and the file. Properties, methods, default members and
// by-reference arguments all pass through here.
TEST(AdoRecordset, LateBoundCallsReachTheSameMembers) {
    ShopDb db;
    auto c = std::make_shared<Connection>();
    // Shares the object with c, so c can be handed to the recordset below after it was opened by
    // name.
    com::ObjectPtr con = c;
    com::callByName(con, u"ConnectionString", com::InvokePropertyPut,
                    {Variant(connectionString(db.path))});
    com::callByName(con, u"Open", com::InvokeMethod);
    // The second argument starts Empty and is filled by Execute, so the list has to be a variable
    // that outlives the call. Ann and Cid live in Oslo, which makes the count 2.
    com::Arguments args{Variant("UPDATE people SET city = 'X' WHERE city = 'Oslo'"), Variant()};
    com::invoke(con, u"Execute", com::InvokeMethod, args);
    EXPECT_EQ(args[1], Variant(std::int32_t(2))) << "records affected, by reference";

    auto rs = Recordset::create();
    com::ObjectPtr obj = rs;
    // Source, connection, cursor type and lock type go in that order; the options are left out and
    // take their default.
    com::callByName(obj, u"Open", com::InvokeMethod,
                    {Variant("SELECT * FROM people ORDER BY id"), Variant(c),
                     Variant(std::int32_t(adOpenKeyset)), Variant(std::int32_t(adLockOptimistic))});
    EXPECT_EQ(com::callByName(obj, u"RecordCount", com::InvokePropertyGet),
              Variant(std::int32_t(5)));
    // rs("name") and rs.Fields("name").Value through the default members.
    const Variant field =
        com::callByName(obj, u"Fields", com::InvokePropertyGet, {Variant("name")});
    EXPECT_EQ(com::callByName(field.object(), u"Value", com::InvokePropertyGet), Variant("Ann"));
    com::Arguments none;
    // Asks by the id of the default member instead of by name, the way an object is read where a
    // value is wanted; it has to give what Value gives.
    EXPECT_EQ(com::invoke(field.object(), com::DispIdValue, com::InvokePropertyGet, none),
              Variant("Ann"));
    // Setting the value only edits the record; the Update after it is what brings the new name
    // into the file.
    com::callByName(field.object(), u"Value", com::InvokePropertyPut, {Variant("Ada")});
    com::callByName(obj, u"Update", com::InvokeMethod);
    EXPECT_EQ(scalar(db.path, "SELECT name FROM people WHERE id = 1"), QStringLiteral("Ada"));
    // The recordset still stands on the first record, whose city also became 'X'. The skip of 1
    // passes it over, so the search finds Cid, the other changed row.
    com::callByName(obj, u"Find", com::InvokeMethod, {Variant("city = 'X'"), Variant(1)});
    EXPECT_EQ(current(rs), QStringLiteral("Cid"));
    EXPECT_EQ(com::callByName(obj, u"EOF", com::InvokePropertyGet), Variant(false));
    // Nothing above failed, so the collection reached by name has to be empty.
    const Variant errors = com::callByName(con, u"Errors", com::InvokePropertyGet);
    EXPECT_EQ(com::callByName(errors.object(), u"Count", com::InvokePropertyGet),
              Variant(std::int32_t(0)));
}

// Three subjects in turn: the limit on records, filters made from bookmarks or from the rows last
// changed, and what becomes of open recordsets when their connection closes.
TEST(AdoRecordset, LimitsFilterGroupsAndClosing) {
    ShopDb db;
    auto c = open(db.path);
    auto limited = Recordset::create();
    // Has to come before Open; the same call on the open recordset is refused below.
    limited->setMaxRecords(3);
    // Smaller than the limit on purpose: the cache must not cut the three records down to two.
    limited->setCacheSize(2);
    limited->Open("people", c, adOpenKeyset, adLockOptimistic, adCmdTable);
    EXPECT_EQ(limited->RecordCount(), 3);
    EXPECT_EQ(column(limited, "name"), QStringList({"Ann", "Bob", "Cid"}));
    EXPECT_EQ(errorOf([&] { limited->setMaxRecords(1); }), adErrObjectOpen);

    RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic);
    // A filter of bookmarks, and of the rows this recordset changed.
    std::vector<Variant> marks;
    // One move from Ann marks Bob, and MoveLast marks Eve; the filter made of the two marks keeps
    // just these rows.
    rs->MoveNext();
    marks.push_back(rs->Bookmark());
    rs->MoveLast();
    marks.push_back(rs->Bookmark());
    rs->setFilter(Variant::array(marks));
    EXPECT_EQ(column(rs, "name"), QStringList({"Bob", "Eve"}));
    // The filter has to go before the next line, since with two records left position 3 would not
    // exist.
    rs->setFilter(Variant());
    rs->setAbsolutePosition(3);
    rs->Fields()->Item("city")->setValue("Pisa");
    rs->Update();
    // Keeps the records touched by this recordset's last change, here Cid alone, whose city was
    // just updated.
    rs->setFilter(Variant(std::int32_t(adFilterAffectedRecords)));
    EXPECT_EQ(column(rs, "name"), QStringList({"Cid"}));
    // A number that is no filter constant is refused as an argument.
    EXPECT_EQ(errorOf([&] { rs->setFilter(Variant(std::int32_t(42))); }), adErrInvalidArgument);

    // Closing the connection closes its recordsets.
    RecordsetPtr other = openRs(c, "orders", adOpenStatic, adLockReadOnly);
    // Both a keyset that has made changes and a read-only static cursor have to be closed by this,
    // and using one afterwards gives the error of a closed object.
    c->Close();
    EXPECT_EQ(rs->State(), adStateClosed);
    EXPECT_EQ(other->State(), adStateClosed);
    EXPECT_EQ(errorOf([&] { other->MoveFirst(); }), adErrObjectClosed);
}

// Depth is limited and length is not: 100 nested parentheses are accepted and 101 refused, while
// 10,000 terms joined side by side are fine. setFilter and Find have to agree about each
// criterion.
TEST(AdoRecordset, DeepAndLongCriteria) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic);
    // Wraps the criterion in depth pairs of parentheses: nested(2, "x") gives "((x))".
    const auto nested = [](int depth, const QString &inner) {
        return QString(depth, u'(') + inner + QString(depth, u')');
    };
    // Repeats term and puts a different one at the end: chain(3, "a", " OR ", "b") gives "a OR a
    // OR b". In the tables the last term decides the result, so an answer that ignored the end of
    // the text would be wrong.
    const auto chain = [](int terms, const QString &term, const QString &op, const QString &last) {
        QStringList parts(terms - 1, term);
        parts << last;
        return parts.join(op);
    };
    struct Case {
        const char *what;
        QString criteria;
        int error;         // 0: accepted
        const char *names; // what the filter leaves, when accepted
    } cases[] = {
        {"100 parentheses", nested(100, "name = 'Ann'"), 0, "Ann"},
        {"101 parentheses", nested(101, "name = 'Ann'"), adErrInvalidArgument, ""},
        {"2,000 parentheses", nested(2000, "name = 'Ann'"), adErrInvalidArgument, ""},
        {"2,000 open only", QString(2000, u'('), adErrInvalidArgument, ""},
        {"10,000 ANDs", chain(10000, "balance >= 0", " AND ", "name = 'Cid'"), 0, "Cid"},
        {"10,000 ORs", chain(10000, "name = 'Zed'", " OR ", "name = 'Eve'"), 0, "Eve"},
        {"ORs of ANDs", chain(5000, "(name = 'Zed' AND city = 'Oslo')", " or ", "city = 'Rome'"), 0,
         "Bob"},
    };
    for (const Case &k : cases) {
        // A known filter goes in first, so that a refused criterion can be seen to have changed
        // nothing.
        rs->setFilter(Variant("city = 'Oslo'"));
        EXPECT_EQ(errorOf([&] { rs->setFilter(Variant(k.criteria)); }), k.error) << k.what;
        if (k.error) {
            EXPECT_EQ(rs->Filter(), Variant("city = 'Oslo'")) << k.what;
            // Lifts the Oslo filter before the search, so Find meets the criterion over all rows,
            // starting from Ann.
            rs->setFilter(Variant());
            rs->MoveFirst();
            // Find has to refuse the text with the same error as the filter did, and stay on the
            // first record.
            EXPECT_EQ(errorOf([&] { rs->Find(k.criteria); }), k.error) << k.what;
            EXPECT_EQ(current(rs), QStringLiteral("Ann")) << k.what;
            continue;
        }
        EXPECT_EQ(column(rs, "name").join(','), QString::fromLatin1(k.names)) << k.what;
        // Lifted again so that Find has to pick the record out of all five by itself.
        rs->setFilter(Variant());
        rs->Find(k.criteria, 0, adSearchForward, std::int32_t(adBookmarkFirst));
        EXPECT_EQ(current(rs), QString::fromLatin1(k.names)) << k.what;
    }
}

// Sets three states against the calls they refuse. Some errors depend on the argument as well as
// on the state: on a closed recordset an Empty filter is a bad argument while a criterion gets the
// error of a closed object, and on an open one without records the Empty filter is accepted.
TEST(AdoRecordset, ClosedAndEmptyRecordsetsRefuseWhatNeedsAnOpenOneOrARecord) {
    ShopDb db;
    auto c = open(db.path);
    // Never opened, open without records, and open on the first person.
    enum State { Closed, Empty, OnARow };
    struct Case {
        const char *what;
        State state;
        // Takes the recordset by reference, so that the table can be built before the recordsets
        // exist.
        std::function<void(Recordset &)> call;
        int error;
    } cases[] = {
        {.what = "EditMode of a closed one",
         .state = Closed,
         .call = [](Recordset &r) { r.EditMode(); },
         .error = adErrObjectClosed},
        {.what = "Filter = Empty on a closed one",
         .state = Closed,
         .call = [](Recordset &r) { r.setFilter(Variant()); },
         .error = adErrInvalidArgument},
        {.what = "Filter = a criterion on a closed one",
         .state = Closed,
         .call = [](Recordset &r) { r.setFilter(Variant("id = 1")); },
         .error = adErrObjectClosed},
        {.what = "LockType = adLockUnspecified",
         .state = Closed,
         .call = [](Recordset &r) { r.setLockType(adLockUnspecified); },
         .error = adErrInvalidArgument},
        {.what = "LockType = 5",
         .state = Closed,
         .call = [](Recordset &r) { r.setLockType(5); },
         .error = adErrInvalidArgument},
        {.what = "LockType = adLockBatchOptimistic",
         .state = Closed,
         .call = [](Recordset &r) { r.setLockType(adLockBatchOptimistic); },
         .error = 0},
        {.what = "EditMode of an empty one",
         .state = Empty,
         .call = [](Recordset &r) { r.EditMode(); },
         .error = adErrNoCurrentRecord},
        {.what = "Bookmark = Empty on an empty one",
         .state = Empty,
         .call = [](Recordset &r) { r.setBookmark(Variant()); },
         .error = adErrInvalidArgument},
        {.what = "Update with nothing pending on an empty one",
         .state = Empty,
         .call = [](Recordset &r) { r.Update(); },
         .error = adErrNoCurrentRecord},
        {.what = "a second CancelUpdate of a new record",
         .state = Empty,
         .call =
             [](Recordset &r) {
                 // The new record can be cancelled even though the recordset is empty. After that
                 // there is neither an edit nor a record, so the second cancel is the call that
                 // fails.
                 r.AddNew();
                 r.CancelUpdate();
                 r.CancelUpdate();
             },
         .error = adErrNoCurrentRecord},
        {.what = "Filter = Empty on an empty one",
         .state = Empty,
         .call = [](Recordset &r) { r.setFilter(Variant()); },
         .error = 0},
        {.what = "EditMode on a record",
         .state = OnARow,
         .call = [](Recordset &r) { EXPECT_EQ(r.EditMode(), adEditNone); },
         .error = 0},
        {.what = "Update and CancelUpdate with nothing pending on a record",
         .state = OnARow,
         .call =
             [](Recordset &r) {
                 // With a record to stand on, having nothing to save or to cancel is no error,
                 // however often it is asked.
                 r.Update();
                 r.CancelUpdate();
                 r.CancelUpdate();
             },
         .error = 0},
        {.what = "Bookmark = a text",
         .state = OnARow,
         .call = [](Recordset &r) { r.setBookmark(Variant("1")); },
         .error = adErrInvalidArgument},
        {.what = "LockType of an open one",
         .state = OnARow,
         .call = [](Recordset &r) { r.setLockType(adLockReadOnly); },
         .error = adErrObjectOpen},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Made anew for each case, since some calls change the lock type, the filter or the
        // pending edit.
        RecordsetPtr rs = Recordset::create();
        // A closed case skips Open altogether, so these recordsets have never had a source.
        if (k.state != Closed)
            rs->Open(k.state == Empty ? "SELECT * FROM people WHERE id < 0" : "people", c,
                     adOpenKeyset, adLockOptimistic);
        EXPECT_EQ(errorOf([&] { k.call(*rs); }), k.error);
    }
}

// Fields that came from a source live as long as that opening: a pointer kept past Close still
// exists but refuses reads and writes, also after the same source is opened again. Fields the
// caller appended are the recordset's own and survive a Close.
TEST(AdoRecordset, ClosingTakesTheFieldsOfTheSourceAway) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic);
    // Held across Close and the next Open; reading it once first shows that it worked while the
    // recordset was open.
    const FieldPtr kept = rs->Fields()->Item("name");
    EXPECT_EQ(kept->Value(), Variant("Ann"));
    rs->Close();
    EXPECT_EQ(rs->Fields()->Count(), 0);
    EXPECT_EQ(errorOf([&] { kept->Value(); }), adErrObjectNotSet);
    EXPECT_EQ(errorOf([&] { kept->setValue("Zed"); }), adErrObjectNotSet);
    EXPECT_EQ(errorOf([&] { kept->GetChunk(1); }), adErrObjectNotSet);
    rs->Open("people", c, adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(rs->Fields()->Item("name")->Value(), Variant("Ann"));
    // The recordset has a field "name" again by now, so an answer here would mean that the old
    // pointer had been tied to the new opening.
    EXPECT_EQ(errorOf([&] { kept->Value(); }), adErrObjectNotSet)
        << "opening again makes new fields";
    // The refused write above must not have reached the file.
    EXPECT_EQ(scalar(db.path, "SELECT name FROM people WHERE id = 1"), QStringLiteral("Ann"));

    // Fields appended in memory stay for the next Open.
    RecordsetPtr memory = Recordset::create();
    // Appended before Open and with no connection, so the recordset holds its rows in memory and
    // takes its columns from this list.
    memory->Fields()->Append("n", adInteger);
    memory->Open();
    memory->Close();
    EXPECT_EQ(memory->Fields()->Count(), 1);
}

// Texts may stand between number signs, and after LIKE also without any delimiter, so that a
// single quote in them needs no doubling. Filter and Find read such criteria by the same rules,
// which is why each one goes through both.
TEST(AdoRecordset, NumberSignsAndLikeTakeTextsWithQuotesInFindAndFilter) {
    ShopDb db;
    // The doubled quotes are SQL's way to write one: the stored name is 1'1 and the city O'Hara.
    exec(db.path, "INSERT INTO people (id, name, city) VALUES (6, '1''1', 'O''Hara')");
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic);
    // A pattern without delimiters ends where the criterion goes on: "C* OR name LIKE E*" is two
    // comparisons, and in "(name LIKE D*)" the parenthesis is not part of the pattern. Number
    // signs around a date still give a date when the field is one, so 12/24/1975 finds Bob.
    struct Case {
        const char *criteria;
        const char *names; // what the filter leaves; the search finds the first
    } cases[] = {
        {"name = #1'1#", "1'1"},    {"name LIKE 1'1", "1'1"},
        {"city = #O'Hara#", "1'1"}, {"city LIKE O'H*", "1'1"},
        {"name LIKE #C*#", "Cid"},  {"name LIKE C* OR name LIKE E*", "Cid,Eve"},
        {"(name LIKE D*)", "Dee"},  {"born = #12/24/1975#", "Bob"},
        {"city = #Nowhere#", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.criteria);
        rs->setFilter(Variant(k.criteria));
        EXPECT_EQ(column(rs, "name").join(','), QString::fromLatin1(k.names));
        rs->setFilter(Variant());
        rs->Find(QString::fromLatin1(k.criteria), 0, adSearchForward,
                 std::int32_t(adBookmarkFirst));
        // The filter leaves its rows in order, so the first of the names is the one a search from
        // the first record must find; an empty list means that it runs out to EOF.
        const QString first = QString::fromLatin1(k.names).section(u',', 0, 0);
        EXPECT_EQ(current(rs), first.isEmpty() ? QStringLiteral("EOF") : first);
    }
    // "not a date" fails because born is a date field, while #Nowhere# above is accepted for a
    // text field. LIKE also needs a pattern: neither NULL nor nothing will do.
    for (const char *criteria : {"born = #not a date#", "name LIKE NULL", "name LIKE "}) {
        rs->MoveFirst();
        EXPECT_EQ(errorOf([&] { rs->Find(QString::fromLatin1(criteria)); }), adErrInvalidArgument)
            << criteria;
        EXPECT_EQ(errorOf([&] { rs->setFilter(Variant(criteria)); }), adErrInvalidArgument)
            << criteria;
    }
}

// A result without a key of its own is read by its rows' places: its keys
// are counted first, and a record of the middle is read by running the
// query again to its place. While another connection holds the file locked,
// that read is refused at once on the window's thread, with words that say
// why, instead of waiting for the lock (here up to ten seconds); once the
// file is free the same move reads the record of that place.
TEST(AdoRecordset, ReadingIntoAKeylessResultNeverWaitsForALockedFile) {
    // The file is made here and not by ShopDb, since the test needs thousands of rows to have a
    // middle that is not already in memory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("places.db"));
    exec(path, QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, n INT)"));
    // Row i holds i * 7, so a record read at the wrong place would show in n as well as in id.
    exec(path, QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                              "WHERE i < 20000) INSERT INTO big SELECT i, i * 7 FROM k"));
    // Joining a table of one row leaves the 20000 rows as they are but gives a result without a
    // single table's key.
    exec(path, QStringLiteral("CREATE TABLE one (t TEXT)"));
    exec(path, QStringLiteral("INSERT INTO one VALUES ('x')"));
    const ConnectionPtr c = open(path, QStringLiteral(";Busy Timeout=10000"));
    const RecordsetPtr rs =
        openRs(c, QStringLiteral("SELECT b.id, b.n, o.t FROM big b CROSS JOIN one o"), adOpenKeyset,
               adLockReadOnly);
    // Counting reads the places of all rows, so this has to be done before the file is locked.
    ASSERT_EQ(rs->RecordCount(), 20000);
    ASSERT_EQ(current(rs, "id"), QStringLiteral("1"));

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // A failed ASSERT returns from the test at once; the guard closes the second connection then
    // too, which also ends its transaction.
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    // EXCLUSIVE takes the lock right away instead of at the first write, so the file is held
    // before the clock starts.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QElapsedTimer took;
    took.start();
    QString description;
    EXPECT_NE(errorOf(
                  [&] {
                      // Either the move or the reading of the value may raise the error, so both
                      // are inside the call.
                      rs->setAbsolutePosition(10000);
                      (void)current(rs, "id");
                  },
                  &description),
              0);
    // The connection may wait ten seconds for a lock, so an answer within one second cannot come
    // from that wait running out.
    EXPECT_LT(took.elapsed(), 1000) << "ms the read waited for the lock";
    EXPECT_TRUE(description.contains(QStringLiteral("locked"))) << description.toStdString();

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    // Repeats the very move that was refused, which shows that the refusal did no lasting harm to
    // the recordset; the value of n there is 10000 * 7.
    rs->setAbsolutePosition(10000);
    EXPECT_EQ(current(rs, "id"), QStringLiteral("10000"));
    EXPECT_EQ(current(rs, "n"), QStringLiteral("70000"));
    // Back to a place before: the query runs again from its start.
    rs->setAbsolutePosition(5000);
    EXPECT_EQ(current(rs, "id"), QStringLiteral("5000"));
}

// A file database gives the rows of a keyed table at once, by key; of a
// result without a key, the rows kept as they were counted, those just
// before the last one read and those a few steps after it. Other rows are
// reached by running the query again, which keeps the caller waiting: they
// are read as a job first, and are at hand after it. While another
// connection holds the file, that job is refused at once rather than
// waiting for the lock; once the file is free it reads the rows.
TEST(AdoRecordset, RowsAKeylessResultReachesByRunningItsQueryAgainAreReadAsAJob) {
    // Uses the same kind of file as the test before, with 10000 rows, but a query that is costly
    // per row, so that running it again is a matter of noticeable time.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("places.db"));
    exec(path, QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, n INT)"));
    exec(path, QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                              "WHERE i < 10000) INSERT INTO big SELECT i, i * 7 FROM k"));
    exec(path, QStringLiteral("CREATE TABLE one (t TEXT)"));
    exec(path, QStringLiteral("INSERT INTO one VALUES ('x')"));
    // Lets a lock be waited for up to ten minutes, so a refusal that arrives during the test is
    // not the end of that wait.
    const ConnectionPtr c = open(path, QStringLiteral(";Busy Timeout=600000"));
    // Each row hexes 20 kB: running the query to its middle takes the
    // engine a tenth of a second or more.
    const RecordsetPtr rs = openRs(c,
                                   QStringLiteral("SELECT b.id, length(hex(zeroblob(20000 + b.id "
                                                  "% 2))) AS w, o.t FROM big b CROSS JOIN one o"),
                                   adOpenKeyset, adLockReadOnly);
    ASSERT_EQ(rs->RecordCount(), 10000);
    // The number of rows asked for at a time; a window that starts at 5000 ends at 5030.
    constexpr std::int32_t Window = 31;
    // Reads the rows from first on as a job; what it ended with.
    const auto readFirst = [&](std::int32_t first) {
        bool ended = false;
        vb::ErrInfo failure;
        // The job returns before the rows are there; its continuation sets the two locals, which
        // is why the helper turns the event loop until it has run.
        rs->ReadRowsJob(first, Window, [&](std::exception_ptr e) {
            ended = true;
            // An exception of an unexpected kind is given number 1, so that it cannot pass for
            // success, which is number 0.
            if (e)
                failure = vb::errorInfoOf(e, vb::ErrInfo{1, QStringLiteral("unknown"), {}, {}, 0});
        });
        EXPECT_TRUE(testsupport::turnUntil([&] { return ended; }, 60000)) << "the read never ended";
        return failure;
    };
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([&] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Makes sure the rows are not in memory yet; otherwise the job would have no need of the
    // locked file.
    ASSERT_FALSE(rs->RowsAtHand(5000, Window));
    const vb::ErrInfo refused = readFirst(5000);
    EXPECT_NE(refused.number, 0);
    EXPECT_TRUE(refused.description.contains(QStringLiteral("locked")))
        << refused.description.toStdString();
    // A refused read must not mark the rows as present, or a later move would believe that they
    // can be had without waiting.
    EXPECT_FALSE(rs->RowsAtHand(5000, Window));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

    // The order matters, as what is at hand depends on the reads before. Once the window from 5000
    // is read and its last row, 5030, visited, the rows from 5031 on are a few steps ahead. Those
    // from 4800 on are still kept as the rows before the middle, but 2500 and 9500 lie too far
    // off.
    const struct {
        const char *what;
        std::int32_t first;
        bool atHand;
    } steps[] = {
        {"the first rows, kept as they were counted", 1, true},
        {"the middle, never read", 5000, false},
        {"a few rows after the last one read", 5000 + Window, true},
        {"the rows just before the middle", 4800, true},
        {"rows before those", 2500, false},
        {"rows far ahead", 9500, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // Asking must not read the rows itself: where false is expected, the job below still has
        // them to fetch.
        EXPECT_EQ(rs->RowsAtHand(step.first, Window), step.atHand);
        if (!step.atHand) {
            EXPECT_EQ(readFirst(step.first).number, 0);
            EXPECT_TRUE(rs->RowsAtHand(step.first, Window)) << "once read";
        }
        // Goes to the last row of the window, the one most likely to be left out by a read that
        // stopped early, and makes it the last one read for the next step.
        rs->setAbsolutePosition(step.first + Window - 1);
        EXPECT_EQ(current(rs, "id"), QString::number(step.first + Window - 1));
    }
    // The same window over the table itself is at hand without any job before it, as each row can
    // be fetched by its key instead of by running a query up to it.
    const RecordsetPtr keyed = openRs(c, QStringLiteral("big"), adOpenKeyset, adLockReadOnly);
    EXPECT_TRUE(keyed->RowsAtHand(5000, Window)) << "a keyed table's rows are read by key";
}
