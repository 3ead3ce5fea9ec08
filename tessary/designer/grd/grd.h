#pragma once

#include "platform/com/event.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/variant.h"

#include <QFont>

#include <cstdint>
#include <memory>

namespace forms {
class FlexGrid;
}

namespace tessary {

class grdPrivate;

// The program's grid of typed cells: an optional caption row and caption
// column, per-column value type, Null rule, lock, data format and alignment.
// Data rows and columns count from 1; index 0 is the caption row or column
// when it is shown. Cells keep their display text; values are parsed from it
// and formatted into it by a hidden text box of the control library, so
// that the grid reads and shows values as the bound fields do. Boolean
// columns show check-box pictures that a click toggles. An editor opens over
// the current data cell; Tab, the arrows and clicks move it.
class grd : public forms::UserControl {
public:
    explicit grd(QWidget *parent = nullptr);
    ~grd() override;

    std::int32_t BackColor() const;
    void setBackColor(std::int32_t color);
    std::int32_t ForeColor() const;
    void setForeColor(std::int32_t color);
    bool Enabled() const;
    void setEnabled(bool on);
    int BorderStyle() const;
    void setBorderStyle(int style);
    // The inner grid's font; kept between sessions, the container's font
    // when none was set.
    QFont Font() const;
    void setFont(const QFont &font);
    void Refresh();

    // One cell's typed value; with both indexes negative the whole grid as an
    // array of row arrays (-2 takes in the caption row and column shown).
    // Writing an array grows the grid to fit it and never shrinks it.
    vb::Variant Value(std::int32_t row = -1, std::int32_t col = -1);
    void setValue(const vb::Variant &value, std::int32_t row = -1, std::int32_t col = -1);
    // A cell's raw text, captions included, without conversion.
    QString Text(std::int32_t row, std::int32_t col) const;
    void setText(std::int32_t row, std::int32_t col, const QString &text);

    std::int32_t Rows() const;
    void setRows(std::int32_t rows);
    std::int32_t Cols() const;
    void setCols(std::int32_t cols);
    bool CaptionRow() const;
    void setCaptionRow(bool on);
    bool CaptionCol() const;
    void setCaptionCol(bool on);
    // The current cell; setting it enters the cell, which opens the editor.
    std::int32_t col() const;
    void setCol(std::int32_t col);
    std::int32_t Row() const;
    void setRow(std::int32_t row);
    // Twips, the caption column (row) included when shown.
    vb::Variant ColWidths() const;
    void setColWidths(const vb::Variant &widths);
    vb::Variant RowWidths() const;
    void setRowWidths(const vb::Variant &heights);

    void DeleteRow();
    void AppendRow();
    void InsertRow();
    // Swaps the current data row with the one step rows away (the texts of
    // its cells, the values of its Boolean cells) and makes that row
    // current. False, and nothing moved, when there is no such data row.
    bool MoveCurrentRow(std::int32_t step);

    // Per-column settings, 1 to Cols; others raise 9.
    com::ObjectPtr DataFormat(std::int32_t col) const;
    void setDataFormat(std::int32_t col, const com::ObjectPtr &format);
    std::int32_t VarType(std::int32_t col) const;
    void setVarType(std::int32_t col, std::int32_t type);
    bool NullAllowed(std::int32_t col) const;
    void setNullAllowed(std::int32_t col, bool on);
    bool ReadOnly(std::int32_t col) const;
    void setReadOnly(std::int32_t col, bool on);
    std::int16_t ColAlignment(std::int32_t col) const;
    void setColAlignment(std::int32_t col, std::int16_t alignment);

    // Equal neighbouring cells of the first lngColumnCount inner columns merge.
    void SetMergingColumns(std::int32_t lngColumnCount);
    void Clear();

    com::Event<> Change;
    com::Event<bool &> BeforeCellEditorEnter; // fCancel
    com::Event<> AfterAddNew;

    // Constituents, for the hosts' tests.
    forms::FlexGrid *MSFlexGrid1() const;
    QWidget *txtEdi() const;
    bool EditorShown() const;

    void InitProperties() override;
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;
    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("grd"); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class grdPrivate;
    std::unique_ptr<grdPrivate> d;
};

} // namespace tessary
