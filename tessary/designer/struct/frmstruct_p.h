#pragma once

// The designer's state and the steps of its concerns, each in a file of its
// own: the window (frmstruct.cpp), the provider's data types
// (frmstruct_types.cpp), statements and indexes (frmstruct_ddl.cpp),
// reading a structure (frmstruct_read.cpp), creating (frmstruct_create.cpp),
// altering (frmstruct_alter.cpp) and the types proposed for a folder of text
// files (frmstruct_textfolder.cpp).
#include "tessary/designer/struct/frmstruct.h"

#include "platform/ado/connection.h"
#include "platform/adox/catalog.h"
#include "platform/adox/table.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"
#include "tessary/model/objects/ctable.h"

#include <QHash>
#include <QSet>

#include <optional>

class QPushButton;
class QStatusBar;

namespace tessary {

class grd;

// The provider key whose statements a driver writes like.
QString providerFamily(const QString &key);
// Whether a time or datetime column of the provider keeps fractions of a
// second only when its type names their digits (MariaDB cuts them off).
bool namesFractionDigits(const QString &key, std::int32_t type);
// Closes the designer with the child window around it.
void closeDesigner(QWidget *form);

// The grid's columns.
enum StructColumn : std::int32_t {
    colName = 1,
    colType = 2,
    colSize = 3,
    colScale = 4,
    colNullable = 5,
    colUnique = 6,
    colForeign = 7,
    colLoadPosition = 8,
    colImportFrom = 9,
};

// A Unique cell: True for a unique index, 1 for the primary key, 2 for a
// plain index that lets values repeat.
inline bool isIndexMark(const vb::Variant &cell) {
    return !cell.isEmpty() && !cell.isNull() && cell.varType() != vb::vbBoolean &&
           vb::CLng(cell) == 2;
}
inline bool isUniqueMark(const vb::Variant &cell) {
    return !cell.isEmpty() && !cell.isNull() && vb::CBool(cell) && !isIndexMark(cell);
}
inline bool isPrimaryMark(const vb::Variant &cell) {
    return !cell.isEmpty() && !cell.isNull() && cell.varType() != vb::vbBoolean &&
           vb::CLng(cell) == 1;
}
// Any index at all: unique, primary or plain.
inline bool isAnyIndexMark(const vb::Variant &cell) {
    return isUniqueMark(cell) || isIndexMark(cell);
}

class frmStructPrivate {
public:
    explicit frmStructPrivate(frmStruct *q) : q(q) {}

    // Window (frmstruct.cpp).
    void setupUi();
    void Form_Load();
    void grd1_Change();
    void grd1_AfterAddNew();
    void setNewColumnType(std::int32_t row);
    void grd1_BeforeCellEditorEnter(bool &fCancel);
    void cmdUpDown_Click(int index);
    void setCaption(const QString &caption);
    void setStatusText(const QString &text) const;

    // Provider data types (frmstruct_types.cpp).
    void LoadTypeList();
    std::int32_t TypeParamCount(const vb::Variant &type, const QString &caption) const;
    std::int32_t ProviderDefaultType(std::int32_t type) const;
    // The type a read column shows: its own number when the list has it,
    // else the number of its kind's entry.
    std::int32_t ListedType(std::int32_t type) const;
    // The number of the named entry of a type's kind where one stands for
    // several numbers (exact numbers, bytes), else the type itself.
    static std::int32_t NamedKind(std::int32_t type);
    // A size for the type of that caption: as it is while it fits, else the
    // largest the provider takes.
    vb::Variant FittingSize(const QString &caption, const vb::Variant &size) const;
    QString ProviderTypeName(const vb::Variant &row) const;
    // Sets the Type column's list of entries.
    void ApplyTypeList();
    // The entry of a type of the engine's own spelling read from its
    // catalog ("_" and the spelling), added to the list where it is new.
    QString OwnTypeCaption(const QString &text, std::int32_t number);
    bool IsOwnType(const QString &caption) const;
    // How a column's declared type reads (frmstruct_owntypes.cpp): a named
    // entry with its size and scale where that entry writes the same type
    // again, else the engine's own spelling; nothing where the engine's
    // declared types are not known here.
    struct ReadType {
        std::int32_t number = 0;
        QString caption; // a named entry's, or the engine's own spelling after "_"
        bool own = false;
        vb::Variant size, scale;
    };
    std::optional<ReadType> TypeOfDeclared(const QString &declared, bool untyped, bool autoNumber,
                                           std::int32_t dataType, const vb::Variant &length,
                                           const vb::Variant &precision,
                                           const vb::Variant &scale) const;
    // The number of a named entry of the list.
    std::int32_t NamedTypeNumber(const QString &caption) const;

    // Statements, their execution and indexes (frmstruct_ddl.cpp).
    QString QuoteName(const QString &name) const;
    QString QuotedColumnName(const vb::Variant &value) const;
    // A table's name quoted, with its schema where it has one: a name alone
    // may find a table of that name in another schema first.
    QString QuotedTableName(const QString &schema, const QString &name) const;
    QString QuotedTableName(const adox::TablePtr &table) const;
    // The catalog's table that a tree node stands for: of its schema, its
    // name compared as the engine compares it.
    static adox::TablePtr AdoxTable(const adox::CatalogPtr &catalog, const CTable &table);
    vb::Variant RowSnapshot(std::int32_t row) const;
    static bool CellChanged(const vb::Variant &a, const vb::Variant &b, std::int32_t col);
    QString ColumnTypeText(const vb::Variant &row) const;
    void ExecuteDdl(const QString &sql);
    void attempt(const std::function<void()> &step);
    void OfferManualEdit(const QString &sql, const vb::ErrInfo &error);
    // The index a Unique cell asks for on one column: unique, primary or plain.
    adox::IndexPtr ColumnIndex(const QString &table, const QString &column,
                               const vb::Variant &mark) const;
    void CreateColumnIndex(const adox::TablePtr &table, const QString &column,
                           const vb::Variant &mark);
    void AppendIndex(const adox::TablePtr &table, const adox::IndexPtr &index);

    // Reading a structure (frmstruct_read.cpp).
    bool ReadTable(const CTable &table);
    void FillFromFields(const ado::RecordsetPtr &recordset);
    // Whether the designer makes a table of a folder of text files.
    bool DestinationIsTextFolder() const;
    // The type a copy proposes for a source column in a folder of text
    // files (frmstruct_textfolder.cpp); nothing where the general proposal
    // stands.
    std::optional<std::int32_t> TextFolderType(std::int32_t sourceType, bool autoIncrement,
                                               bool sqliteSource) const;
    void FillForeignKeys(const CTable &table);
    void LoadForeignTargets(const CTable &table);
    void SetUniqueMark(const QString &column, const vb::Variant &mark);

    // Creating (frmstruct_create.cpp).
    void cmdCreateTable_Click();
    // Makes the rows a new table of the scribbling block; false (after
    // telling why) when a row cannot be a field.
    bool BuildScribbleTable(const QString &name);
    adox::ColumnPtr NewAdoxColumn(const vb::Variant &row) const;
    bool BuildAdoxTable(const adox::TablePtr &table);
    void AppendTable(const adox::TablePtr &table);
    void refreshTree(const QString &name);

    // Altering (frmstruct_alter.cpp).
    void cmdAlterTable_Click();
    bool confirmDrops(const adox::TablePtr &table, const std::vector<std::int32_t> &positions);
    // Where each change holds at once: raises when the rows show that a
    // change would be refused, before anything is changed.
    void checkBeforeChanges(const adox::TablePtr &table);
    void DropColumn(const adox::TablePtr &table, std::int32_t position);
    void AddColumn(const adox::TablePtr &table, std::int32_t row);
    void AlterColumn(const adox::TablePtr &table, std::int32_t row);
    void NoteDone(std::int32_t position, const vb::Variant &newRow,
                  std::initializer_list<std::int32_t> cols);
    void DropColumnIndexes(const adox::TablePtr &table, const vb::Variant &newRow);
    void DropIndex(const adox::TablePtr &table, const QString &name);
    void AddForeignKeys(const adox::TablePtr &table, const vb::Variant &row);
    void RemoveForeignKeys(const adox::TablePtr &table, const vb::Variant &row);
    vb::Variant snapshotRow(std::int32_t position) const;

    frmStruct *q;
    std::shared_ptr<grd> grd1;
    QWidget *Picture1 = nullptr;
    QPushButton *cmdAppend = nullptr;
    QPushButton *cmdInsert = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdUpDown[3] = {};
    QPushButton *cmdCreateTable = nullptr;
    QPushButton *cmdAlterTable = nullptr;
    QPushButton *cmdCancel = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    ado::ConnectionPtr mConnection;
    QString m_providerKey;
    QString mstrQuote;
    QString mstrQuoteSuffix;
    // The longest name the designer makes of a table's name and a column's
    // (an index's, a key's).
    int mMaxNameLength = 64;
    std::int32_t mlngTextType = 202;
    std::int32_t mlngDateType = 135;
    std::int32_t mlngMemoType = 203;
    QHash<QString, std::int32_t> mcolTypeParams;
    QSet<std::int32_t> m_listedTypes;           // the numbers of the list's entries
    QHash<QString, std::int32_t> m_typeMaxSize; // by list caption, where known
    // The captions of the provider's own types, by their names in small letters.
    QHash<QString, QString> m_providerTypeCaptions;
    // The entries of the Type column's list, and those of the engine's own
    // types read from its catalog (by caption, with their numbers).
    QStringList m_typeEntries;
    QHash<QString, std::int32_t> m_ownTypes;
    CTable mTable;
    QString mstrName;
    ado::RecordsetPtr mrsSource;
    bool mfAppend = false;
    bool mfCanAlter = false;
    QString mstrNodeKey;
    vb::Variant mvarSnapshot;
    QStringList m_done;               // the changes an alter made so far, as the user reads them
    QSet<std::int32_t> m_goneColumns; // positions of the snapshot dropped already
    bool m_eachChangeHolds = false;   // the alter under way is no transaction
    QString m_caption;
    // Closing goes ahead without asking: the user has answered, or the
    // designer closes itself once its work is done.
    bool m_closeAnswered = false;

    // What the type rule of a row remembers: the row, its size and scale.
    struct TypeMemory {
        std::int32_t row = 0;
        vb::Variant size = std::int32_t(0);
        vb::Variant scale = std::int32_t(0);
    } m_typeMemory;
};

} // namespace tessary
