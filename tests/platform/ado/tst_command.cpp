/*
 * Exercises commands and recordsets that live in memory, without a database or with a small sample
 * one. A memory recordset gets its fields first, is opened without a source and is then edited,
 * sorted, filtered and cloned. A command carries text, kind and parameters to a connection, and
 * either runs itself or serves as the source of a recordset. Results are checked twice where they
 * reach the disk: through the recordset and by a separate read of the database file.
 */
#include "adotestdb.h"

#include "platform/ado/command.h"
#include "platform/ado/openedactions.h"
#include "platform/ado/recordset.h"
#include "platform/vb/conversions.h"

#include <gtest/gtest.h>

using namespace ado;
using namespace adotest;
using vb::Variant;

namespace {

// Reads from the current record to the end and leaves the recordset at EOF. Rows before the
// current one are missed, so a caller that has moved, sorted or filtered goes to the first record
// beforehand.
QStringList column(const RecordsetPtr &rs, const char *field) {
    QStringList values;
    while (!rs->EOF_()) {
        values << vb::CStr(rs->Fields()->Item(field)->Value());
        rs->MoveNext();
    }
    return values;
}

} // namespace

TEST(AdoMemoryRecordset, MadeFromAppendedFields) {
    auto rs = Recordset::create();
    rs->Fields()->Append("Name", adVariant, 0, adFldIsNullable);
    rs->Fields()->Append("Size", adInteger);
    // Field names are compared without regard to case, so "name" collides with "Name".
    EXPECT_EQ(errorOf([&] { rs->Fields()->Append("name", adInteger); }), adErrObjectInCollection);
    // Open gets no source here: the appended fields are the whole definition. The result is empty,
    // so BOF and EOF hold together, and its cursor is a client one although none was asked for.
    rs->Open();
    EXPECT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(rs->CursorLocation(), adUseClient);
    EXPECT_TRUE(rs->BOF() && rs->EOF_());
    EXPECT_TRUE(rs->Supports(adAddNew | adDelete | adUpdate | adBookmark));
    // The set of fields is fixed once the recordset is open.
    EXPECT_EQ(errorOf([&] { rs->Fields()->Append("Late", adInteger); }), adErrIllegalOperation);
    const struct {
        const char *name;
        std::int32_t size;
    } rows[] = {{"pear", 3}, {"apple", 7}, {"fig", 1}};
    for (const auto &r : rows) {
        rs->AddNew();
        rs->Fields()->Item("Name")->setValue(r.name);
        rs->Fields()->Item("Size")->setValue(r.size);
        rs->Update();
    }
    EXPECT_EQ(rs->RecordCount(), 3);
    // The row added last stays current after its Update, so this reads "fig" without a move.
    EXPECT_EQ(rs->Fields()->Item("Name")->Value(), Variant("fig"));
    // Sizes 3, 7, 1 in descending order are 7, 3, 1, which gives apple, pear, fig.
    rs->setSort("Size DESC");
    rs->MoveFirst();
    EXPECT_EQ(column(rs, "Name"), QStringList({"apple", "pear", "fig"}));
    // An empty sort brings back the order of insertion: pear, apple, fig. The filter then drops
    // apple, whose size is 7, and pear comes before fig again.
    rs->setSort("");
    rs->setFilter(Variant("Size < 5"));
    rs->MoveFirst();
    EXPECT_EQ(column(rs, "Name"), QStringList({"pear", "fig"}));
    // An empty Variant takes the filter off. Find is told to start at the first record, because
    // the read above left the recordset at EOF.
    rs->setFilter(Variant());
    rs->Find("Name = 'apple'", 0, adSearchForward, std::int32_t(adBookmarkFirst));
    rs->Fields()->Item("Size")->setValue(8);
    rs->Update();
    // Removes the row that was just saved with size 8, so sizes 3 and 1 remain and the clone
    // counts two.
    rs->Delete();
    rs->MoveFirst();
    EXPECT_EQ(column(rs, "Size"), QStringList({"3", "1"}));
    RecordsetPtr clone = rs->Clone();
    EXPECT_EQ(clone->RecordCount(), 2);
    rs->Close();
    EXPECT_EQ(rs->Fields()->Count(), 2) << "the appended fields stay for the next Open";

    auto nothing = Recordset::create();
    // With neither fields nor a connection there is nothing to open, and the missing connection is
    // what gets reported.
    EXPECT_EQ(errorOf([&] { nothing->Open(); }), adErrInvalidConnection);
}

// Follows parameters from the placeholder to the stored value, first in a query, then in an
// update, then in a command that feeds an editable recordset.
TEST(AdoCommand, PositionalParametersAreBound) {
    ShopDb db;
    auto c = open(db.path);
    auto cmd = std::make_shared<Command>();
    cmd->setActiveConnection(c);
    cmd->setCommandText("SELECT name FROM people WHERE city = ? AND balance > ? ORDER BY name");
    cmd->setCommandType(adCmdText);
    // Refresh fills the collection from the statement, one entry for each question mark, so the
    // values can be set by index without appending anything.
    cmd->Parameters()->Refresh();
    EXPECT_EQ(cmd->Parameters()->Count(), 2) << "the engine tells how many";
    cmd->Parameters()->Item(0)->setValue("Oslo");
    cmd->Parameters()->Item(1)->setValue(100);
    EXPECT_EQ(column(cmd->Execute(), "name"), QStringList({"Ann", "Cid"}));
    // Values handed to Execute take the place of those in the collection for this run: with 200
    // instead of 100 as the limit, Ann drops out and Cid stays.
    EXPECT_EQ(
        column(cmd->Execute(nullptr, Variant::array({Variant("Oslo"), Variant(200)})), "name"),
        QStringList({"Cid"}));

    auto update = std::make_shared<Command>();
    update->setActiveConnection(c);
    update->setCommandText("UPDATE people SET city = ? WHERE name = ?");
    update->Parameters()->Append(update->CreateParameter("city", adVarWChar, adParamInput, 40,
                                                         Variant("O'Hara \"quoted\"")));
    // This parameter is created without a value on purpose; the first Execute has to refuse it
    // rather than write something in its place.
    update->Parameters()->Append(update->CreateParameter("who", adVarWChar, adParamInput, 40));
    EXPECT_EQ(update->Parameters()->Item("WHO")->Direction(), adParamInput);
    std::int32_t affected = 0;
    EXPECT_EQ(errorOf([&] { update->Execute(&affected); }), hr::DB_E_PARAMNOTOPTIONAL)
        << "a parameter without a value";
    // The failure is both raised to the caller and kept in the connection's Errors.
    EXPECT_EQ(c->Errors()->Item(0)->Number(), hr::DB_E_PARAMNOTOPTIONAL);
    update->Parameters()->Item("who")->setValue("Bob");
    // An update gives no rows, so the returned recordset exists but is closed; the count comes
    // back through the first argument.
    RecordsetPtr none = update->Execute(&affected, Variant::missing(), adExecuteNoRecords);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(none->State(), adStateClosed);
    EXPECT_EQ(scalar(db.path, "SELECT city FROM people WHERE name = 'Bob'"),
              QStringLiteral("O'Hara \"quoted\""));

    // A command as the source of an updatable recordset.
    cmd->Parameters()->Item(0)->setValue("Oslo");
    // The limit of 0 lets both people from Oslo through. The values are set before the text
    // changes and still apply to the new text, which has the same two placeholders.
    cmd->Parameters()->Item(1)->setValue(0);
    cmd->setCommandText("SELECT * FROM people WHERE city = ? AND balance > ? ORDER BY name");
    auto rs = Recordset::create();
    // No connection is passed: the recordset uses the one the command already has.
    rs->Open(Variant(cmd), Variant::missing(), adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(rs->ActiveCommand(), cmd);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_TRUE(rs->Supports(adUpdate));
    // The rows are ordered by name, so the current one is Ann's.
    rs->Fields()->Item("city")->setValue("Bergen");
    rs->Update();
    EXPECT_EQ(scalar(db.path, "SELECT city FROM people WHERE name = 'Ann'"),
              QStringLiteral("Bergen"));
    // Requery runs with the same parameter values. Ann now lives in Bergen and no longer matches
    // Oslo, which leaves Cid alone.
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 1) << "requery runs the command again";

    auto proc = std::make_shared<Command>();
    proc->setActiveConnection(c);
    proc->setCommandText("some_procedure");
    proc->setCommandType(adCmdStoredProc);
    // A stored procedure kind can be set on a command, but running it here fails as an error in
    // the command.
    EXPECT_EQ(errorOf([&] { proc->Execute(); }), hr::DB_E_ERRORSINCOMMAND);
}

// A chapter field holds another recordset as its value. The parent hands out the same child, not a
// copy, so an edit made through the parent shows in the child.
TEST(AdoMemoryRecordset, ChapterFieldsHoldChildRecordsets) {
    auto child = Recordset::create();
    child->Fields()->Append("Amount", adCurrency);
    child->Open();
    child->AddNew();
    child->Fields()->Item("Amount")->setValue(Variant("12.5"));
    child->Update();

    auto parent = Recordset::create();
    parent->Fields()->Append("Name", adVarWChar, 20);
    parent->Fields()->Append("Orders", adChapter, 0, adFldIsChapter);
    parent->Open();
    parent->AddNew();
    parent->Fields()->Item("Name")->setValue("Ann");
    parent->Fields()->Item("Orders")->setValue(Variant(child));
    parent->Update();
    EXPECT_EQ(parent->Fields()->Item("Name")->Value(), Variant("Ann"));
    // The field was appended with a length of 20, so 21 characters are refused at the assignment,
    // before any Update.
    EXPECT_EQ(errorOf([&] { parent->Fields()->Item("Name")->setValue(QString(21, 'x')); }),
              hr::DB_E_ERRORSOCCURRED);
    parent->CancelUpdate();

    auto orders = parent->Fields()->Item("Orders")->Value().objectAs<Recordset>();
    ASSERT_TRUE(orders);
    // Currency counts ten-thousandths: the text 12.5 became 125000, and the 3 assigned below
    // becomes 30000.
    EXPECT_EQ(orders->Fields()->Item("Amount")->Value(), Variant(vb::Currency{125000}));
    orders->Fields()->Item("Amount")->setValue(3);
    EXPECT_EQ(orders->EditMode(), adEditInProgress);
    orders->Update();
    EXPECT_EQ(child->Fields()->Item("Amount")->Value(), Variant(vb::Currency{30000}));
}

TEST(AdoCommand, CommandTypeTakesOnlyTheCommandKinds) {
    // An error of 0 means the call must succeed. Kinds can't be combined: text and table together
    // make 3, which is refused just like the plain 3 above it.
    struct Case {
        int type;
        int error;
    } cases[] = {
        {adCmdText, 0},
        {adCmdTable, 0},
        {adCmdStoredProc, 0},
        {adCmdUnknown, 0},
        {adCmdFile, 0},
        {adCmdTableDirect, 0},
        {adCmdUnspecified, 0},
        {0, adErrInvalidArgument},
        {3, adErrInvalidArgument},
        {16, adErrInvalidArgument},
        {adCmdText | adCmdTable, adErrInvalidArgument},
    };
    for (const Case &k : cases) {
        auto command = std::make_shared<Command>();
        // Starts from a kind other than the default, so that a refused assignment can be told from
        // one that reset the property.
        command->setCommandType(adCmdStoredProc);
        EXPECT_EQ(errorOf([&] { command->setCommandType(k.type); }), k.error) << k.type;
        EXPECT_EQ(command->CommandType(), k.error ? adCmdStoredProc : k.type)
            << "a refused kind leaves the one before";
    }
}

// A statement opened as a recordset's source that gives no rows tells how
// many rows it changed, whatever comments stand before it or words its
// literals hold; a definition or a query tells none. The tables end as the
// engine leaves them running the same statement itself.
TEST(AdoCommand, AStatementOpenedAsASourceCountsTheRowsItChanged) {
    // Makes one string out of table names, the city of each person and the notes, so two databases
    // can be compared at once. The city goes through quote() because joining an id to a NULL would
    // give NULL, and group_concat would skip that person.
    const auto tables = [](const QString &path) {
        return scalar(
            path, QStringLiteral("SELECT (SELECT group_concat(name, ',') FROM (SELECT name FROM "
                                 "sqlite_master ORDER BY name)) || '#' || (SELECT group_concat("
                                 "id || quote(city), ',') FROM people) || '#' || (SELECT "
                                 "group_concat(body, ',') FROM notes)"));
    };
    // The count is of rows the statement touched, even if their value stays the same: setting Oslo
    // to Oslo counts 2. With several statements the last one decides, so a DELETE followed by a
    // SELECT opens on rows and reports -1.
    const struct {
        const char *sql;
        std::int64_t affected;
        bool rows = false; // the recordset opens on them
    } cases[] = {
        {"/* tidy */\n-- the last one\nDELETE FROM notes WHERE body = 'first'", 1},
        {"  -- a word: select\nUPDATE people SET city = 'Oslo' WHERE city = 'Oslo'", 2},
        {"WITH o AS (SELECT 'update' AS w) INSERT INTO notes SELECT w FROM o", 1},
        {"-- insert\nCREATE TABLE made (a TEXT DEFAULT 'insert')", -1},
        {"SELECT * FROM notes WHERE body <> 'delete'", -1, true},
        // A comment after the last statement is no statement of its own: the
        // query still gives its rows, the change still runs once.
        {"SELECT * FROM notes; -- note", -1, true},
        {"SELECT * FROM notes;\n/* the end */\n-- really\n", -1, true},
        {"SELECT * FROM notes /* unclosed", -1, true},
        {"INSERT INTO notes VALUES ('once'); -- note", 1},
        {"DELETE FROM notes WHERE body = 'first'; SELECT * FROM notes; -- rest", -1, true},
        {"UPDATE people SET city = 'Rome'; /* a; b */ -- c", 5},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.sql);
        ShopDb db;
        // The copy is taken before anything runs, so both databases start equal. The engine runs
        // the statement on the copy and the recordset runs it on the original.
        const QString engine = db.dir.filePath(QStringLiteral("engine.db"));
        ASSERT_TRUE(QFile::copy(db.path, engine));
        exec(engine, QString::fromLatin1(k.sql));
        auto c = open(db.path);
        auto rs = Recordset::create();
        rs->Open(Variant(k.sql), Variant(c), adOpenForwardOnly, adLockReadOnly, adCmdText);
        // A change that ran twice could still report the right count; comparing the tables below
        // catches that for the inserts.
        EXPECT_EQ(RecordsAffectedByLastOpen(*c), k.affected);
        EXPECT_EQ(rs->State(), k.rows ? adStateOpen : adStateClosed);
        if (rs->State() != adStateClosed)
            rs->Close();
        c->Close();
        const QString after = tables(db.path);
        // One NULL part makes the whole joined string NULL, and two empty results would compare
        // equal without proving anything.
        EXPECT_FALSE(after.isEmpty());
        EXPECT_EQ(after, tables(engine));
    }
}
