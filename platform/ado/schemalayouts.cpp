/*
 * Builds empty in-memory rowsets whose columns follow fixed tables, one table for each supported
 * schema number. A request enters at schemaRowset, which picks the table by its number; make then
 * turns each entry into a ColumnInfo and hands the list to a new MemoryRowset. The tables are
 * constant and no other state is kept, so calls do not depend on each other or on their order. No
 * rows are added here: filling the rowset is left to whoever asked for it.
 */
#include "platform/ado/schemalayouts.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/error.h"

namespace ado {

namespace {

// One column of a schema rowset. The place of an entry in its array becomes the column's position,
// so inserting or reordering entries shifts what callers reading by position get; a change in the
// middle of a table is therefore not a local one.
struct Layout {
    // Points at a string literal, so nothing owns or frees it; make decodes it as Latin-1, which
    // means names here must stay within that character set.
    const char *name;
    DataTypeEnum type;
    // A length for adVarWChar columns; 0 for every other type, the long text type adLongVarWChar
    // included.
    std::int32_t size;
};

// Column layouts of the schema rowsets.
const Layout catalogsLayout[] = {{"CATALOG_NAME", adVarWChar, 128},
                                 {"DESCRIPTION", adVarWChar, 255}};
const Layout schemataLayout[] = {
    {"CATALOG_NAME", adVarWChar, 128},
    {"SCHEMA_NAME", adVarWChar, 128},
    {"SCHEMA_OWNER", adVarWChar, 128},
    {"DEFAULT_CHARACTER_SET_CATALOG", adVarWChar, 128},
    {"DEFAULT_CHARACTER_SET_SCHEMA", adVarWChar, 128},
    {"DEFAULT_CHARACTER_SET_NAME", adVarWChar, 128},
};
const Layout tablesLayout[] = {
    {"TABLE_CATALOG", adVarWChar, 128}, {"TABLE_SCHEMA", adVarWChar, 128},
    {"TABLE_NAME", adVarWChar, 128},    {"TABLE_TYPE", adVarWChar, 128},
    {"TABLE_GUID", adGUID, 0},          {"DESCRIPTION", adVarWChar, 255},
    {"TABLE_PROPID", adUnsignedInt, 0}, {"DATE_CREATED", adDate, 0},
    {"DATE_MODIFIED", adDate, 0},
};
// Positions count from 0: COLUMN_NAME is 3, ORDINAL_POSITION 6 and DATA_TYPE 11.
const Layout columnsLayout[] = {
    {"TABLE_CATALOG", adVarWChar, 128},
    {"TABLE_SCHEMA", adVarWChar, 128},
    {"TABLE_NAME", adVarWChar, 128},
    {"COLUMN_NAME", adVarWChar, 128},
    {"COLUMN_GUID", adGUID, 0},
    {"COLUMN_PROPID", adUnsignedInt, 0},
    {"ORDINAL_POSITION", adUnsignedInt, 0},
    {"COLUMN_HASDEFAULT", adBoolean, 0},
    {"COLUMN_DEFAULT", adVarWChar, 255},
    {"COLUMN_FLAGS", adUnsignedInt, 0},
    {"IS_NULLABLE", adBoolean, 0},
    {"DATA_TYPE", adUnsignedSmallInt, 0},
    {"TYPE_GUID", adGUID, 0},
    {"CHARACTER_MAXIMUM_LENGTH", adUnsignedInt, 0},
    {"CHARACTER_OCTET_LENGTH", adUnsignedInt, 0},
    {"NUMERIC_PRECISION", adUnsignedSmallInt, 0},
    {"NUMERIC_SCALE", adSmallInt, 0},
    {"DATETIME_PRECISION", adUnsignedInt, 0},
    {"CHARACTER_SET_CATALOG", adVarWChar, 128},
    {"CHARACTER_SET_SCHEMA", adVarWChar, 128},
    {"CHARACTER_SET_NAME", adVarWChar, 128},
    {"COLLATION_CATALOG", adVarWChar, 128},
    {"COLLATION_SCHEMA", adVarWChar, 128},
    {"COLLATION_NAME", adVarWChar, 128},
    {"DOMAIN_CATALOG", adVarWChar, 128},
    {"DOMAIN_SCHEMA", adVarWChar, 128},
    {"DOMAIN_NAME", adVarWChar, 128},
    {"DESCRIPTION", adVarWChar, 255},
};
// A row has room for a single COLUMN_NAME, so an index over two columns takes two rows, told apart
// by ORDINAL_POSITION. The index's own catalog, schema and name come between the table's and the
// flags, which puts COLUMN_NAME at position 17 here, not at 3 as in columnsLayout.
const Layout indexesLayout[] = {
    {"TABLE_CATALOG", adVarWChar, 128},
    {"TABLE_SCHEMA", adVarWChar, 128},
    {"TABLE_NAME", adVarWChar, 128},
    {"INDEX_CATALOG", adVarWChar, 128},
    {"INDEX_SCHEMA", adVarWChar, 128},
    {"INDEX_NAME", adVarWChar, 128},
    {"PRIMARY_KEY", adBoolean, 0},
    {"UNIQUE", adBoolean, 0},
    {"CLUSTERED", adBoolean, 0},
    {"TYPE", adUnsignedSmallInt, 0},
    {"FILL_FACTOR", adInteger, 0},
    {"INITIAL_SIZE", adInteger, 0},
    {"NULLS", adInteger, 0},
    {"SORT_BOOKMARKS", adBoolean, 0},
    {"AUTO_UPDATE", adBoolean, 0},
    {"NULL_COLLATION", adInteger, 0},
    {"ORDINAL_POSITION", adUnsignedInt, 0},
    {"COLUMN_NAME", adVarWChar, 128},
    {"COLUMN_GUID", adGUID, 0},
    {"COLUMN_PROPID", adUnsignedInt, 0},
    {"COLLATION", adSmallInt, 0},
    {"CARDINALITY", adUnsignedBigInt, 0},
    {"PAGES", adInteger, 0},
    {"FILTER_CONDITION", adVarWChar, 255},
    {"INTEGRATED", adBoolean, 0},
};
// PROCEDURE_DEFINITION is long text without a stated length, as VIEW_DEFINITION is in viewsLayout,
// whereas DESCRIPTION is limited to 255.
const Layout proceduresLayout[] = {
    {"PROCEDURE_CATALOG", adVarWChar, 128},
    {"PROCEDURE_SCHEMA", adVarWChar, 128},
    {"PROCEDURE_NAME", adVarWChar, 128},
    {"PROCEDURE_TYPE", adSmallInt, 0},
    {"PROCEDURE_DEFINITION", adLongVarWChar, 0},
    {"DESCRIPTION", adVarWChar, 255},
    {"DATE_CREATED", adDate, 0},
    {"DATE_MODIFIED", adDate, 0},
};
const Layout viewsLayout[] = {
    {"TABLE_CATALOG", adVarWChar, 128}, {"TABLE_SCHEMA", adVarWChar, 128},
    {"TABLE_NAME", adVarWChar, 128},    {"VIEW_DEFINITION", adLongVarWChar, 0},
    {"CHECK_OPTION", adBoolean, 0},     {"IS_UPDATABLE", adBoolean, 0},
    {"DESCRIPTION", adVarWChar, 255},   {"DATE_CREATED", adDate, 0},
    {"DATE_MODIFIED", adDate, 0},
};
// The first twelve columns are two parallel halves, the referenced key's side and then the
// referring side, so an FK_ column lies six places after its PK_ twin: PK_TABLE_NAME is 2 and
// FK_TABLE_NAME is 8. The constraint names break this pattern, with PK_NAME at 15 and FK_NAME at
// 16. The update and delete rules are short texts, not numeric codes.
const Layout foreignKeysLayout[] = {
    {"PK_TABLE_CATALOG", adVarWChar, 128}, {"PK_TABLE_SCHEMA", adVarWChar, 128},
    {"PK_TABLE_NAME", adVarWChar, 128},    {"PK_COLUMN_NAME", adVarWChar, 128},
    {"PK_COLUMN_GUID", adGUID, 0},         {"PK_COLUMN_PROPID", adUnsignedInt, 0},
    {"FK_TABLE_CATALOG", adVarWChar, 128}, {"FK_TABLE_SCHEMA", adVarWChar, 128},
    {"FK_TABLE_NAME", adVarWChar, 128},    {"FK_COLUMN_NAME", adVarWChar, 128},
    {"FK_COLUMN_GUID", adGUID, 0},         {"FK_COLUMN_PROPID", adUnsignedInt, 0},
    {"ORDINAL", adUnsignedInt, 0},         {"UPDATE_RULE", adVarWChar, 20},
    {"DELETE_RULE", adVarWChar, 20},       {"PK_NAME", adVarWChar, 128},
    {"FK_NAME", adVarWChar, 128},          {"DEFERRABILITY", adSmallInt, 0},
};
// The column's place within the key is called ORDINAL here and in foreignKeysLayout, but
// ORDINAL_POSITION in columnsLayout and indexesLayout; lookups by name must use the right one.
const Layout primaryKeysLayout[] = {
    {"TABLE_CATALOG", adVarWChar, 128}, {"TABLE_SCHEMA", adVarWChar, 128},
    {"TABLE_NAME", adVarWChar, 128},    {"COLUMN_NAME", adVarWChar, 128},
    {"COLUMN_GUID", adGUID, 0},         {"COLUMN_PROPID", adUnsignedInt, 0},
    {"ORDINAL", adUnsignedInt, 0},      {"PK_NAME", adVarWChar, 128},
};
// DATA_TYPE has the same column type here as in columnsLayout, so the two can be compared without
// conversion.
const Layout providerTypesLayout[] = {
    {"TYPE_NAME", adVarWChar, 128},
    {"DATA_TYPE", adUnsignedSmallInt, 0},
    {"COLUMN_SIZE", adUnsignedInt, 0},
    {"LITERAL_PREFIX", adVarWChar, 128},
    {"LITERAL_SUFFIX", adVarWChar, 128},
    {"CREATE_PARAMS", adVarWChar, 128},
    {"IS_NULLABLE", adBoolean, 0},
    {"CASE_SENSITIVE", adBoolean, 0},
    {"SEARCHABLE", adUnsignedInt, 0},
    {"UNSIGNED_ATTRIBUTE", adBoolean, 0},
    {"FIXED_PREC_SCALE", adBoolean, 0},
    {"AUTO_UNIQUE_VALUE", adBoolean, 0},
    {"LOCAL_TYPE_NAME", adVarWChar, 128},
    {"MINIMUM_SCALE", adSmallInt, 0},
    {"MAXIMUM_SCALE", adSmallInt, 0},
    {"GUID", adGUID, 0},
    {"TYPELIB", adVarWChar, 128},
    {"VERSION", adVarWChar, 128},
    {"IS_LONG", adBoolean, 0},
    {"BEST_MATCH", adBoolean, 0},
    {"IS_FIXEDLENGTH", adBoolean, 0},
};
const Layout literalsLayout[] = {
    {"LiteralName", adVarWChar, 128},  {"LiteralValue", adVarWChar, 128},
    {"InvalidChars", adVarWChar, 128}, {"InvalidStartingChars", adVarWChar, 128},
    {"Literal", adInteger, 0},         {"Supported", adBoolean, 0},
    {"Maxlen", adUnsignedInt, 0},
};

// Takes the array by reference so that its length N is deduced and the loop covers exactly its
// entries; a plain pointer would lose the length. A column added to a table thus needs no count
// changed elsewhere.
template <std::size_t N> std::shared_ptr<MemoryRowset> make(const Layout (&layout)[N]) {
    std::vector<ColumnInfo> columns;
    for (const Layout &l : layout)
        columns.push_back(column(QString::fromLatin1(l.name), l.type, l.size));
    // Each call makes a rowset of its own, so rows one caller adds do not show up in another's.
    return std::make_shared<MemoryRowset>(std::move(columns));
}

} // namespace

// Takes a plain int, so numbers outside the listed cases can arrive and end in the default branch.
// A new schema needs both a table above and a case here.
std::shared_ptr<MemoryRowset> schemaRowset(int schema) {
    switch (schema) {
    case adSchemaCatalogs:
        return make(catalogsLayout);
    case adSchemaSchemata:
        return make(schemataLayout);
    case adSchemaTables:
        return make(tablesLayout);
    case adSchemaColumns:
        return make(columnsLayout);
    case adSchemaIndexes:
        return make(indexesLayout);
    case adSchemaProcedures:
        return make(proceduresLayout);
    case adSchemaViews:
        return make(viewsLayout);
    case adSchemaForeignKeys:
        return make(foreignKeysLayout);
    case adSchemaPrimaryKeys:
        return make(primaryKeysLayout);
    case adSchemaProviderTypes:
        return make(providerTypesLayout);
    case adSchemaDBInfoLiterals:
        return make(literalsLayout);
    default:
        // Raising here, instead of returning null or a rowset without columns, lets callers use a
        // returned pointer without testing it.
        raiseAdoError(adErrFeatureNotAvailable);
    }
}

} // namespace ado
