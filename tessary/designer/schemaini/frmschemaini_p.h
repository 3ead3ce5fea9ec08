#pragma once

// The editor's state and its two concerns: the window (frmschemaini.cpp)
// and reading and writing the section (frmschemaini_section.cpp).
#include "tessary/designer/schemaini/frmschemaini.h"

#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "tessary/model/objects/ctable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class QPushButton;

namespace tessary {

class grd;

// The grid's columns.
enum SchemaIniColumn : std::int32_t { colColumnName = 1, colColumnType = 2, colColumnWidth = 3 };

// The boxes of txt1, each tagged with its key.
enum SchemaIniBox : int { boxHeader = 0, boxCharacterSet = 1, boxDecimalSymbol = 2 };

// What the window shows, as the keys' values would be written: the format
// with its delimiter, each box's text (nullopt when empty) and each row's
// column value. Kept as the window was filled, so that Apply writes only the
// keys the user changed and a value read and saved again stays as it was.
struct SchemaIniValues {
    QString format;
    std::array<std::optional<QString>, 3> boxes;
    QStringList columns;
    bool operator==(const SchemaIniValues &) const = default;
};

class frmSchemaIniPrivate {
public:
    explicit frmSchemaIniPrivate(frmSchemaIni *q) : q(q) {}

    // Window (frmschemaini.cpp).
    void setupUi();
    void setupGrid();
    void txtFormat_Change();
    void cmdUpDown_Click(int index);
    bool cmdApply_Click();
    void cmdOK_Click();
    void unload();
    void refreshTableWindow();
    vb::Variant boxValue(const forms::ExtenderPtr &box) const;
    void setBoxValue(const forms::ExtenderPtr &box, const vb::Variant &value) const;
    void tellUser(const QString &text) const;

    // The section (frmschemaini_section.cpp).
    // The key of a box of txt1, which is also its tag.
    static QString boxKey(std::size_t box);
    static QString sectionOfTable(const QString &dbTableName);
    static QString fileOfDataSource(const QString &dataSource);
    // Fills the window from the section; false (with the reason in why) when
    // a column value cannot be read.
    bool readSection(QString &why);
    // The window's values as they would be written; the first fault the user
    // must mend is put in why (which names its row).
    SchemaIniValues currentValues(QString &why) const;
    // Writes the keys whose values differ from the shown ones: raises when
    // the file cannot be written, which leaves it as it was.
    void writeSection(const SchemaIniValues &values) const;

    frmSchemaIni *q;
    forms::FormPtr form;
    forms::ExtenderPtr txtFormat;
    forms::ExtenderPtr txtCustomDelimiter;
    std::array<forms::ExtenderPtr, 3> txt1;
    std::shared_ptr<grd> grd1;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdAppend = nullptr;
    QPushButton *cmdInsert = nullptr;
    QPushButton *cmdDelete = nullptr;
    std::array<QPushButton *, 3> cmdUpDown = {}; // 0 up, 2 down

    CTable mTable;
    QString mstrSection;
    QString mstrFile;
    SchemaIniValues m_shown;
    // The section gave no format: the one shown is what the file's first
    // line holds, written along with the first change of the section.
    bool m_formatGuessed = false;
};

} // namespace tessary
