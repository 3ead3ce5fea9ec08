// The three forms of relation entries and what is not one.
#include "tessary/model/relations/relationentry.h"

#include <gtest/gtest.h>

namespace {

using tessary::RelationEntry;

// The mark decides the kind: >- for a lookup, -< for a child, and a question mark at the end for a
// value-dependent child, which names no other table.
TEST(RelationEntry, ReadsLookupsChildrenAndValueDependentChildren) {
    // The last dot on the right separates the column from the table, so sales.Person.Id gives the
    // table sales.Person and the column Id. One part or four parts there are illegal, and so is a
    // second mark.
    const struct {
        const char *text;
        RelationEntry::Kind kind;
        const char *column, *table, *other;
    } cases[] = {
        {"CategoryId>-Category.CategoryId", RelationEntry::Lookup, "CategoryId", "Category",
         "CategoryId"},
        {"Owner>-sales.Person.Id", RelationEntry::Lookup, "Owner", "sales.Person", "Id"},
        {"Id-<Order Line.ProductId", RelationEntry::Child, "Id", "Order Line", "ProductId"},
        {"Id-<sales.Line.ProductId", RelationEntry::Child, "Id", "sales.Line", "ProductId"},
        {"Kind?", RelationEntry::ValueDependent, "Kind", "", ""},
        {"Id>-a.b.c.d", RelationEntry::Illegal, "", "", ""},
        {"Id>-Category", RelationEntry::Illegal, "", "", ""},
        {"Id>-a.b>-c.d", RelationEntry::Illegal, "", "", ""},
        {"Id-<a.b-<c.d", RelationEntry::Illegal, "", "", ""},
        {"just text", RelationEntry::Illegal, "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const RelationEntry e = RelationEntry::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(e.kind, c.kind);
        // An illegal entry leaves all three names empty, even where the left column could be read,
        // as in Id>-Category.
        EXPECT_EQ(e.column, QString::fromUtf8(c.column));
        EXPECT_EQ(e.otherTable, QString::fromUtf8(c.table));
        EXPECT_EQ(e.otherColumn, QString::fromUtf8(c.other));
    }
}

} // namespace
