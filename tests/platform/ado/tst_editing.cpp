/*
 * Tests how edits made in a recordset reach the table behind it. An assignment to a field starts a
 * pending change, Update or a move sends it, CancelUpdate drops it, and each step is compared with
 * what a separate read of the database file finds. Small helpers open a recordset and read or set
 * a field, and an event log records the notifications in the order they come. The tests cover row
 * keys of several shapes, changes the engine refuses, value conversion, clones and read-only
 * files.
 */
#include "adotestdb.h"

#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;
using vb::Variant;

namespace {

// Opens a table name or a query, by default with a server-side keyset cursor and optimistic
// locking, which allows editing. The cursor location is set before Open because it decides what
// kind of cursor Open makes.
RecordsetPtr openRs(const ConnectionPtr &c, const QString &source, int cursor = adOpenKeyset,
                    int lock = adLockOptimistic, int location = adUseServer) {
    auto rs = Recordset::create();
    rs->setCursorLocation(location);
    rs->Open(source, c, cursor, lock);
    return rs;
}

Variant value(const RecordsetPtr &rs, const char *field) {
    return rs->Fields()->Item(field)->Value();
}

// Leaves the change pending in the recordset; the table is untouched until Update or a move.
// Errors of the assignment pass through to the caller.
void set(const RecordsetPtr &rs, const char *field, const Variant &v) {
    rs->Fields()->Item(field)->setValue(v);
}

// What each event reports, in order: "Name reason" or "Name status".
struct EventLog {
    QStringList entries;
    // The handlers keep a pointer to this log, so it must stay alive and in place as long as the
    // recordset raises events. Attaching comes after Open in the test, which keeps the events of
    // opening out of the log.
    void attach(const RecordsetPtr &rs) {
        rs->WillChangeField.connect(
            [this](std::int32_t &n, Variant &, EventStatusEnum &, RecordsetPtr &) {
                entries << QStringLiteral("WillChangeField %1").arg(n);
            });
        rs->FieldChangeComplete.connect(
            [this](std::int32_t &n, Variant &, ErrorPtr &, EventStatusEnum &s, RecordsetPtr &) {
                entries << QStringLiteral("FieldChangeComplete %1 %2").arg(n).arg(s);
            });
        rs->WillChangeRecord.connect(
            [this](EventReasonEnum &r, std::int32_t &, EventStatusEnum &, RecordsetPtr &) {
                entries << QStringLiteral("WillChangeRecord %1").arg(r);
            });
        // An entry ends in " error" only if an error object came with the event, which tells a
        // failed change from one that merely has another status.
        rs->RecordChangeComplete.connect([this](EventReasonEnum &r, std::int32_t &, ErrorPtr &e,
                                                EventStatusEnum &s, RecordsetPtr &) {
            entries << QStringLiteral("RecordChangeComplete %1 %2%3")
                           .arg(r)
                           .arg(s)
                           .arg(e ? QStringLiteral(" error") : QString());
        });
        rs->WillChangeRecordset.connect(
            [this](EventReasonEnum &r, EventStatusEnum &, RecordsetPtr &) {
                entries << QStringLiteral("WillChangeRecordset %1").arg(r);
            });
        rs->RecordsetChangeComplete.connect(
            [this](EventReasonEnum &r, ErrorPtr &, EventStatusEnum &s, RecordsetPtr &) {
                entries << QStringLiteral("RecordsetChangeComplete %1 %2").arg(r).arg(s);
            });
        rs->WillMove.connect([this](EventReasonEnum &r, EventStatusEnum &s, RecordsetPtr &) {
            entries << QStringLiteral("WillMove %1").arg(r);
            // The entry is written first, so a cancelled move still appears in the log. Setting
            // the status is how a handler refuses the move.
            if (cancelMoves)
                s = adStatusCancel;
        });
        rs->MoveComplete.connect(
            [this](EventReasonEnum &r, ErrorPtr &, EventStatusEnum &s, RecordsetPtr &) {
                entries << QStringLiteral("MoveComplete %1 %2").arg(r).arg(s);
            });
        rs->EndOfRecordset.connect([this](bool &, EventStatusEnum &, RecordsetPtr &) {
            entries << QStringLiteral("EndOfRecordset");
        });
    }
    // Hands over the entries and empties the log, so the next check sees only what happened after
    // this call.
    QStringList take() {
        QStringList e = entries;
        entries.clear();
        return e;
    }
    // Set by the test when moves are to be refused; off by default, so that the log only listens.
    bool cancelMoves = false;
};

} // namespace

// Goes through the life of a row with a server cursor and then with a client cursor, and expects
// the same results. Both passes share one database, so the last statements of the loop put the
// rows back.
TEST(AdoEditing, ChangesGoToTheRowByKey) {
    ShopDb db;
    auto c = open(db.path);
    for (int location : {adUseServer, adUseClient}) {
        SCOPED_TRACE(location);
        RecordsetPtr rs =
            openRs(c, "SELECT * FROM people ORDER BY id", adOpenKeyset, adLockOptimistic, location);
        // Edit: pending until Update, the original kept beside it.
        set(rs, "name", "Ana");
        EXPECT_EQ(rs->EditMode(), adEditInProgress);
        EXPECT_EQ(value(rs, "name"), Variant("Ana"));
        // Three values live side by side during an edit: the new one, the one first read, and the
        // one in the table now. The last two are equal as long as nobody else has written.
        EXPECT_EQ(rs->Fields()->Item("name")->OriginalValue(), Variant("Ann"));
        EXPECT_EQ(rs->Fields()->Item("name")->UnderlyingValue(), Variant("Ann"));
        EXPECT_EQ(scalar(db.path, "SELECT name FROM people WHERE id = 1"), QStringLiteral("Ann"));
        rs->Update();
        EXPECT_EQ(rs->EditMode(), adEditNone);
        EXPECT_EQ(scalar(db.path, "SELECT name FROM people WHERE id = 1"), QStringLiteral("Ana"));
        // A successful Update makes the new value the original for the next edit.
        EXPECT_EQ(rs->Fields()->Item("name")->OriginalValue(), Variant("Ana"));

        // CancelUpdate throws the pending change away.
        set(rs, "city", "Nowhere");
        rs->CancelUpdate();
        EXPECT_EQ(value(rs, "city"), Variant("Oslo"));
        EXPECT_EQ(rs->EditMode(), adEditNone);

        // Another user's change: underlying value first, Resync brings it.
        rs->MoveNext();
        exec(db.path, "UPDATE people SET city = 'Paris' WHERE id = 2");
        // The recordset still shows the value it read earlier. Asking for the underlying value
        // looks at the table but doesn't refresh the field.
        EXPECT_EQ(value(rs, "city"), Variant("Rome"));
        EXPECT_EQ(rs->Fields()->Item("city")->UnderlyingValue(), Variant("Paris"));
        rs->Resync(adAffectCurrent, adResyncAllValues);
        EXPECT_EQ(value(rs, "city"), Variant("Paris"));
        exec(db.path, "UPDATE people SET balance = balance + 1");
        // Without arguments Resync covers the whole recordset, not just the current row. Bob's 20
        // becomes 21, stored as 210000, and Eve's 55.5 on the last row becomes 56.5, stored as
        // 565000.
        rs->Resync();
        EXPECT_EQ(value(rs, "balance"), Variant(vb::Currency{210000}));
        rs->MoveLast();
        EXPECT_EQ(value(rs, "balance"), Variant(vb::Currency{565000}));
        // Returns to the second row and takes the added 1 off again, so the second pass finds the
        // same balances.
        rs->setAbsolutePosition(2);
        exec(db.path, "UPDATE people SET balance = balance - 1");
        rs->Resync();

        // A new row reads back its generated key and its defaults.
        rs->AddNew();
        EXPECT_EQ(rs->EditMode(), adEditAdd);
        EXPECT_FALSE(rs->EOF_());
        set(rs, "name", "Fay");
        rs->Update();
        // Only the name was set. The id comes from the engine and the other two values from the
        // table's defaults, so the row must have been read back after the insert.
        EXPECT_EQ(value(rs, "id"), Variant(std::int32_t(6)));
        EXPECT_EQ(value(rs, "balance"), Variant(vb::Currency{0}));
        EXPECT_EQ(value(rs, "active"), Variant(true));
        EXPECT_EQ(rs->RecordCount(), 6);
        EXPECT_EQ(scalar(db.path, "SELECT name FROM people WHERE id = 6"), QStringLiteral("Fay"));

        // AddNew cancelled: back where it was, nothing written.
        rs->MoveFirst();
        rs->AddNew();
        set(rs, "name", "Gus");
        rs->CancelUpdate();
        EXPECT_EQ(value(rs, "name"), Variant("Ana"));
        EXPECT_EQ(scalar(db.path, "SELECT count(*) FROM people"), QStringLiteral("6"));

        // Moving on saves a pending change.
        set(rs, "city", "Turku");
        // The move carries the pending change with it as if Update had been called first; a move
        // is therefore no way to abandon an edit.
        rs->MoveNext();
        EXPECT_EQ(scalar(db.path, "SELECT city FROM people WHERE id = 1"), QStringLiteral("Turku"));

        // Delete: the row goes; the position stays on it until a move.
        rs->MoveLast();
        rs->Delete();
        EXPECT_EQ(rs->Status(), adRecDeleted);
        // The deleted row is still current, but its values can't be read. MovePrevious steps off
        // it onto Eve, and the count falls to five.
        EXPECT_EQ(errorOf([&] { value(rs, "name"); }), hr::DB_E_DELETEDROW);
        EXPECT_EQ(scalar(db.path, "SELECT count(*) FROM people WHERE id = 6"), QStringLiteral("0"));
        rs->MovePrevious();
        EXPECT_EQ(value(rs, "name"), Variant("Eve"));
        EXPECT_EQ(rs->RecordCount(), 5);

        // The AddNew/Update shortcut with lists.
        rs->AddNew(Variant::array({Variant("name"), Variant("city")}),
                   Variant::array({Variant("Hal"), Variant("Kyiv")}));
        // With lists of names and values AddNew also saves, so no edit is left pending and no
        // Update is needed.
        EXPECT_EQ(rs->EditMode(), adEditNone);
        EXPECT_EQ(scalar(db.path, "SELECT city FROM people WHERE name = 'Hal'"),
                  QStringLiteral("Kyiv"));
        // Removes Hal, so the highest id is 5 again and the next pass also gets 6 for its new row.
        c->Execute("DELETE FROM people WHERE id > 5");
        c->Execute("UPDATE people SET name = 'Ann', city = 'Oslo' WHERE id = 1");
        c->Execute("UPDATE people SET city = 'Rome' WHERE id = 2");
    }
}

// An edit must find exactly its own row in the table. The test runs through a key of two columns,
// a key that changes, quoted names, a table without a declared key and one without row ids.
TEST(AdoEditing, KeysOfEveryShape) {
    ShopDb db;
    auto c = open(db.path);
    // A composite primary key.
    RecordsetPtr orders = openRs(c, "orders");
    orders->AddNew();
    set(orders, "person_id", std::int32_t(2));
    set(orders, "line", std::int32_t(1));
    set(orders, "amount", 5.25);
    orders->Update();
    // Starts from the first record, since the row just added is current and the one looked for
    // lies before it.
    orders->Find("person_id = 1 AND line = 2", 0, adSearchForward, std::int32_t(adBookmarkFirst));
    set(orders, "amount", 77);
    orders->Update();
    EXPECT_EQ(scalar(db.path, "SELECT amount FROM orders WHERE person_id = 1 AND line = 2"),
              QStringLiteral("77"));
    EXPECT_EQ(scalar(db.path, "SELECT amount FROM orders WHERE person_id = 1 AND line = 1"),
              QStringLiteral("10.5"));
    // A changed key: later changes follow the row to its new key.
    set(orders, "line", std::int32_t(5));
    orders->Update();
    set(orders, "amount", 78);
    // The key was 1 and 2 and is now 1 and 5. If the recordset still looked for the old key, this
    // second Update would find no row.
    orders->Update();
    EXPECT_EQ(scalar(db.path, "SELECT amount FROM orders WHERE person_id = 1 AND line = 5"),
              QStringLiteral("78"));
    orders->Delete();
    // Three orders at the start, one added and one deleted.
    EXPECT_EQ(scalar(db.path, "SELECT count(*) FROM orders"), QStringLiteral("3"));
    // Names with quotes in them are quoted, the quotes doubled.
    exec(db.path, "CREATE TABLE \"odd \"\"name\"\"\" (\"a\"\"b\" TEXT, \"c d\" INTEGER);"
                  "INSERT INTO \"odd \"\"name\"\"\" VALUES ('x', 1);");
    // The source is the bare table name, with its quotes as they are; quoting it for SQL is left
    // to the recordset.
    RecordsetPtr odd = openRs(c, "odd \"name\"", adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(odd->Fields()->Item(0)->Name(), QStringLiteral("a\"b"));
    odd->Fields()->Item("a\"b")->setValue("y");
    odd->Update();
    odd->AddNew();
    // The first column is left out, so it is stored as NULL and appears as "-" in the joined text:
    // "y1" for the edited row, "-2" for the new one.
    odd->Fields()->Item("c d")->setValue(2);
    odd->Update();
    EXPECT_EQ(
        scalar(db.path,
               "SELECT group_concat(ifnull(\"a\"\"b\", '-') || \"c d\") FROM \"odd \"\"name\"\"\""),
        QStringLiteral("y1,-2"));

    // A table without a declared key: the row id serves, from a query too.
    RecordsetPtr notes = openRs(c, "SELECT body FROM notes WHERE body <> 'none'");
    // The query selects only body, yet the rows can be changed: the recordset needs the row id to
    // find them although it isn't among the fields.
    EXPECT_EQ(notes->Properties()->Item("Updatability")->Value(), Variant(std::int32_t(7)));
    notes->MoveLast();
    set(notes, "body", "2nd");
    notes->Update();
    notes->AddNew();
    set(notes, "body", "third");
    notes->Update();
    EXPECT_EQ(scalar(db.path, "SELECT group_concat(body) FROM notes"),
              QStringLiteral("first,2nd,third"));

    // A table whose rows have no row id.
    exec(db.path, "CREATE TABLE codes (code TEXT PRIMARY KEY, label TEXT) WITHOUT ROWID;"
                  "INSERT INTO codes VALUES ('b', 'bee'), ('a', 'ay');");
    RecordsetPtr codes = openRs(c, "codes");
    EXPECT_EQ(codes->RecordCount(), 2);
    // A table without row ids is stored in the order of its primary key, so "a" comes first
    // although "b" was inserted before it.
    EXPECT_EQ(value(codes, "code"), Variant("a"));
    set(codes, "label", "alpha");
    codes->Update();
    codes->AddNew();
    set(codes, "code", "c");
    set(codes, "label", "sea");
    codes->Update();
    EXPECT_EQ(scalar(db.path, "SELECT group_concat(code || label) FROM codes"),
              QStringLiteral("aalpha,bbee,csea"));
}

// A change the engine refuses must neither reach the table nor vanish from the recordset: the user
// can correct it or cancel it.
TEST(AdoEditing, RefusedChangesStayPendingAndWriteNothing) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "people");
    // Each action ends in an error. Most fail at Update, when the engine sees the row, but the
    // generated key is refused at the assignment itself and so never becomes a pending change.
    struct Case {
        const char *what;
        std::function<void()> action;
        std::int32_t error;
    } cases[] = {
        {"NOT NULL",
         [&] {
             set(rs, "name", Variant(vb::Null));
             rs->Update();
         },
         hr::DB_E_INTEGRITYVIOLATION},
        {"unique index",
         [&] {
             set(rs, "name", "Bob");
             rs->Update();
         },
         hr::DB_E_INTEGRITYVIOLATION},
        {"new row breaking NOT NULL",
         [&] {
             rs->AddNew();
             set(rs, "city", "X");
             rs->Update();
         },
         hr::DB_E_INTEGRITYVIOLATION},
        {"generated key", [&] { set(rs, "id", std::int32_t(9)); }, hr::DB_E_ERRORSOCCURRED},
    };
    for (const Case &k : cases) {
        // Every case begins on Ann. This move is harmless only because the case before ended with
        // CancelUpdate; a pending change would be saved by it.
        rs->MoveFirst();
        EXPECT_EQ(errorOf(k.action), k.error) << k.what;
        // Leaves out the generated key, where no edit was started and there is nothing to stay
        // pending.
        if (k.error && k.error != hr::DB_E_ERRORSOCCURRED) {
            EXPECT_NE(rs->EditMode(), adEditNone) << k.what << ": the change stays pending";
            EXPECT_GE(c->Errors()->Count(), 1) << k.what;
        }
        rs->CancelUpdate();
        EXPECT_EQ(rs->EditMode(), adEditNone);
    }
    // A row another user deleted cannot be updated.
    exec(db.path, "DELETE FROM orders WHERE person_id = 2; DELETE FROM people WHERE id = 2");
    // Goes to Bob, whose row is gone from the table but still held by the recordset.
    rs->MoveFirst();
    rs->MoveNext();
    EXPECT_EQ(value(rs, "name"), Variant("Bob")) << "still cached";
    set(rs, "city", "Z");
    // The update matches no row. This is reported as a conflict with another user instead of
    // passing as a change of nothing.
    EXPECT_EQ(errorOf([&] { rs->Update(); }), hr::DB_E_CONCURRENCYVIOLATION);
    rs->CancelUpdate();
    // Puts Bob back so that the final check can compare all five people with their starting
    // values.
    exec(db.path, "INSERT INTO people VALUES (2, 'Bob', 'Rome', '1975-12-24', 20, 0)");
    c->Close();
    // Dee has no city; without ifnull her name would be lost from the joined text.
    EXPECT_EQ(scalar(db.path, "SELECT group_concat(name || ifnull(city, '')) FROM people"),
              QStringLiteral("AnnOslo,BobRome,CidOslo,Dee,EveLima"));
}

// Pins down which events each operation raises, in which order and with which reason and status.
// Code that listens to a recordset relies on this order.
TEST(AdoEditing, EventsComeInOrder) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "SELECT * FROM people ORDER BY id");
    EventLog log;
    log.attach(rs);
    // The cases run on one recordset and build on each other: each starts on the row, and with the
    // pending change, that the one before left. Moving or removing a case changes what the later
    // ones see. In the entries the first number is the reason, or the count of fields for field
    // events, and the second is the status: 1 for success, 2 for failure. Only the first change to
    // a row raises the record events, nested inside the field events.
    struct Case {
        const char *what;
        std::function<void()> action;
        QStringList events;
    } cases[] = {
        {"move next", [&] { rs->MoveNext(); }, {"WillMove 13", "MoveComplete 13 1"}},
        {"first change of a field",
         [&] { set(rs, "city", "A"); },
         {"WillChangeField 1", "WillChangeRecord 11", "RecordChangeComplete 11 1",
          "FieldChangeComplete 1 1"}},
        {"a further change",
         [&] { set(rs, "city", "B"); },
         {"WillChangeField 1", "FieldChangeComplete 1 1"}},
        {"update", [&] { rs->Update(); }, {"WillChangeRecord 3", "RecordChangeComplete 3 1"}},
        {"move with a pending change",
         [&] {
             set(rs, "city", "C");
             // Forgets the events of the assignment, so that the case shows only those of the
             // move: first the pending change is saved, then the position changes.
             log.take();
             rs->MovePrevious();
         },
         {"WillChangeRecord 3", "RecordChangeComplete 3 1", "WillMove 14", "MoveComplete 14 1"}},
        {"add new",
         [&] { rs->AddNew(); },
         {"WillMove 10", "WillChangeRecord 1", "RecordChangeComplete 1 1", "MoveComplete 10 1"}},
        {"undo add",
         [&] { rs->CancelUpdate(); },
         {"WillChangeRecord 5", "RecordChangeComplete 5 1"}},
        {"refused update",
         [&] {
             set(rs, "name", Variant(vb::Null));
             log.take();
             // The error is expected and swallowed here. The log shows it as status 2 with an
             // error object, followed by the events of the cancel.
             errorOf([&] { rs->Update(); });
             rs->CancelUpdate();
         },
         {"WillChangeRecord 3", "RecordChangeComplete 3 2 error", "WillChangeRecord 4",
          "RecordChangeComplete 4 1"}},
        {"last, then past it",
         [&] {
             rs->MoveLast();
             // Steps from the last row to EOF. EndOfRecordset comes between the start and the end
             // of that move.
             rs->MoveNext();
         },
         {"WillMove 15", "MoveComplete 15 1", "WillMove 13", "EndOfRecordset",
          "MoveComplete 13 1"}},
        {"delete",
         [&] {
             rs->MoveFirst();
             log.take();
             rs->Delete();
         },
         {"WillChangeRecord 2", "RecordChangeComplete 2 1"}},
        {"resync",
         [&] {
             rs->MoveNext();
             // Drops the events of the move, which is only needed to leave the deleted row.
             log.take();
             rs->Resync();
         },
         {"WillChangeRecordset 8", "RecordsetChangeComplete 8 1"}},
        {"requery",
         [&] { rs->Requery(); },
         {"WillChangeRecordset 7", "RecordsetChangeComplete 7 1"}},
        {"filter",
         [&] { rs->setFilter(Variant("city = 'Oslo'")); },
         {"WillMove 10", "MoveComplete 10 1"}},
    };
    for (const Case &k : cases) {
        log.take();
        k.action();
        EXPECT_EQ(log.take(), k.events) << k.what;
    }
    // A handler that cancels the move stops it.
    rs->setFilter(Variant());
    // Has to come before cancelMoves is set, or this move would be refused as well.
    rs->MoveFirst();
    log.cancelMoves = true;
    log.take();
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), adErrOperationCancelled);
    // A refused move still raises MoveComplete, with status 2, so a listener that prepared for the
    // move learns that it didn't happen. The position stays at 1.
    EXPECT_EQ(log.take(), QStringList({"WillMove 13", "MoveComplete 13 2"}));
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}

TEST(AdoEditing, AssignedValuesTakeTheKindOfTheirField) {
    ShopDb db;
    auto c = open(db.path);
    RecordsetPtr people = openRs(c, "people");
    RecordsetPtr orders = openRs(c, "orders");
    // A marker for the table below: a case with this as its stored value expects the assignment to
    // raise an error.
    const Variant refused(vb::ErrorValue{hr::DB_E_ERRORSOCCURRED});
    // Text turns into the field's own kind where it can be read as such: "12.5" in a currency
    // field is stored as 125000, and 2020-02-29 as day 43890. Name takes 40 characters but not 41,
    // while city has no such limit and takes 5000. An empty Variant is stored as Null.
    struct Case {
        RecordsetPtr rs;
        const char *field;
        Variant input;
        Variant stored; // refused: the assignment raises
    } cases[] = {
        {people, "name", Variant(std::int32_t(42)), Variant("42")},
        {people, "name", Variant(QString(41, QLatin1Char('x'))), refused},
        {people, "name", Variant(QString(40, QLatin1Char('x'))),
         Variant(QString(40, QLatin1Char('x')))},
        {people, "city", Variant(3.5), Variant("3.5")},
        {people, "city", Variant(QString(5000, QLatin1Char('y'))),
         Variant(QString(5000, QLatin1Char('y')))},
        {people, "balance", Variant("12.5"), Variant(vb::Currency{125000})},
        {people, "balance", Variant("lots"), refused},
        {people, "active", Variant("True"), Variant(true)},
        {people, "active", Variant(std::int32_t(0)), Variant(false)},
        {people, "born", Variant("2020-02-29"), Variant(vb::Date{43890})},
        {people, "born", Variant("not a date"), refused},
        {people, "born", Variant(), Variant(vb::Null)},
        {orders, "line", Variant("7"), Variant(std::int32_t(7))},
        {orders, "line", Variant("abc"), refused},
        {orders, "amount", Variant("7.25"), Variant(7.25)},
    };
    for (const Case &k : cases) {
        // Cuts the input to 12 characters for the failure message, since some of the texts are
        // thousands of characters long.
        const QString what =
            QStringLiteral("%1 <- %2")
                .arg(QLatin1String(k.field),
                     k.input.isString() ? k.input.stringRef().left(12) : QStringLiteral("value"));
        if (k.stored == refused) {
            EXPECT_EQ(errorOf([&] { set(k.rs, k.field, k.input); }), hr::DB_E_ERRORSOCCURRED)
                << what.toStdString();
            EXPECT_EQ(c->Errors()->Item(0)->Number(), hr::DB_E_ERRORSOCCURRED);
        } else {
            set(k.rs, k.field, k.input);
            EXPECT_EQ(value(k.rs, k.field), k.stored) << what.toStdString();
        }
        // Nothing in this test is saved. Dropping the edit after each case keeps one value from
        // affecting the next, and also covers refused assignments that left no edit.
        k.rs->CancelUpdate();
    }
    EXPECT_EQ(people->EditMode(), adEditNone);
}

// A client cursor shows the new row at once, to its clones too; a server
// cursor only once it is sent.
TEST(AdoEditing, PendingNewRowsByCursorLocation) {
    ShopDb db;
    auto c = open(db.path);
    // With five people in the table, the client cursor counts the unsaved row as the sixth and
    // stands on it; the server cursor still counts five and has no position to report.
    struct Case {
        int location;
        std::int32_t countWhileAdding;
        std::int32_t positionWhileAdding;
    } cases[] = {
        {adUseServer, 5, adPosUnknown},
        {adUseClient, 6, 6},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.location);
        RecordsetPtr rs = openRs(c, "people", adOpenKeyset, adLockOptimistic, k.location);
        // The clone is made before the row is added, so the counts below show that it follows
        // changes made through the other recordset.
        RecordsetPtr clone = rs->Clone();
        rs->MoveNext();
        rs->AddNew();
        EXPECT_EQ(rs->RecordCount(), k.countWhileAdding);
        EXPECT_EQ(clone->RecordCount(), k.countWhileAdding);
        EXPECT_EQ(rs->AbsolutePosition(), k.positionWhileAdding);
        EXPECT_EQ(rs->Status(), adRecNew);
        rs->CancelUpdate();
        EXPECT_EQ(rs->RecordCount(), 5);
        EXPECT_EQ(clone->RecordCount(), 5);
        EXPECT_EQ(value(rs, "name"), Variant("Bob")) << "back where it was";

        rs->AddNew();
        set(rs, "name", "Ivy");
        rs->Update();
        EXPECT_EQ(rs->RecordCount(), 6);
        EXPECT_EQ(clone->RecordCount(), 6);
        // A bookmark taken from one recordset is valid in its clone. The clone finds the new row
        // there, with the id the engine generated at Update.
        clone->setBookmark(rs->Bookmark());
        EXPECT_EQ(value(clone, "name"), Variant("Ivy"));
        EXPECT_EQ(value(clone, "id"), Variant(std::int32_t(6)));
        // Deletes Ivy, so the next pass begins with five people again and the new row gets id 6
        // once more.
        rs->Delete();
    }
    EXPECT_EQ(scalar(db.path, "SELECT count(*) FROM people"), QStringLiteral("5"));
}

TEST(AdoEditing, ReadOnlySourcesRefuseChanges) {
    ShopDb db;
    // Write permission is removed before the connection opens, because that is when the connection
    // finds out that it can only read.
    QFile::setPermissions(db.path, QFileDevice::ReadOwner);
    auto c = open(db.path);
    RecordsetPtr rs = openRs(c, "people");
    EXPECT_EQ(rs->Properties()->Item("Updatability")->Value(), Variant(std::int32_t(0)));
    EXPECT_FALSE(rs->Supports(adUpdate));
    // The recordset was asked for with optimistic locking, but the source decides. Each way of
    // changing it is refused at its first step: the assignment fails by itself, without waiting
    // for an Update.
    EXPECT_EQ(errorOf([&] { rs->AddNew(); }), adErrFeatureNotAvailable);
    EXPECT_EQ(errorOf([&] { set(rs, "name", "X"); }), adErrFeatureNotAvailable);
    EXPECT_EQ(errorOf([&] { rs->Delete(); }), adErrFeatureNotAvailable);
    // Reading still works, and the refused assignment left the field as it was.
    EXPECT_EQ(value(rs, "name"), Variant("Ann"));
}
