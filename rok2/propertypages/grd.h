#pragma once

#include "platform/com/event.h"
#include "platform/vb/variant.h"

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLineEdit;

namespace forms {
class FlexGrid;
class PropertyBag;
} // namespace forms

namespace rok2 {

// A small editable grid of text cells for the property pages: a FlexGrid
// with a line edit that opens over the current cell. Data rows and columns
// count from 1; index 0 is the caption row or column when it is shown.
// Leaving a cell writes the editor's text back and raises Change, while the
// edited cell is still the current one.
class grd : public QWidget {
public:
    explicit grd(QWidget *parent = nullptr);
    ~grd() override;

    // One cell's text; with both indexes negative, the whole grid as an array
    // of row arrays (-2 takes the caption row and column in as well).
    // Writing an array grows the grid to it and never shrinks it.
    vb::Variant Value(std::int32_t row = -1, std::int32_t col = -1) const;
    void setValue(const vb::Variant &value, std::int32_t row = -1, std::int32_t col = -1);

    std::int32_t Rows() const;
    void setRows(std::int32_t rows);
    std::int32_t Cols() const;
    void setCols(std::int32_t cols);
    bool CaptionRow() const { return m_captionRow; }
    void setCaptionRow(bool on);
    bool CaptionCol() const { return m_captionCol; }
    void setCaptionCol(bool on);
    // The current cell; setting it opens the editor there.
    std::int32_t Row() const;
    void setRow(std::int32_t row);
    std::int32_t Col() const;
    void setCol(std::int32_t col);
    // Widths of every column in twips, the caption column included when shown.
    vb::Variant ColWidths() const;
    void setColWidths(const vb::Variant &widths);
    // Heights of every row in twips, the caption row included when shown.
    vb::Variant RowWidths() const;
    void setRowWidths(const vb::Variant &heights);

    // The inner grid's look: OLE colours (system colours included), enabled
    // state, font, and border (0 none, 1 a single line).
    std::int32_t BackColor() const;
    void setBackColor(std::int32_t color);
    std::int32_t ForeColor() const;
    void setForeColor(std::int32_t color);
    bool Enabled() const;
    void setEnabled(bool enabled);
    QFont Font() const;
    void setFont(const QFont &font);
    std::int32_t BorderStyle() const;
    void setBorderStyle(std::int32_t style);
    void Refresh();

    // The settings kept in the container's property bag, each only when it
    // differs from its default; the stored cell texts and captions come back
    // with the grid's size. `ambientFont` is the container's font.
    void WriteProperties(forms::PropertyBag &bag, const QFont &ambientFont) const;
    void ReadProperties(const forms::PropertyBag &bag, const QFont &ambientFont);

    forms::FlexGrid *MSFlexGrid1() const { return m_grid.get(); }
    QLineEdit *txtEdi() const { return m_editor; }
    bool EditorShown() const { return m_shown; }
    // Closes an open editor, writing its text back (and raising Change).
    void EndEdit() { closeEditor(); }

    com::Event<> Change;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowOffset() const { return m_captionRow ? 0 : 1; }
    int colOffset() const { return m_captionCol ? 0 : 1; }
    void ShowCellEditor(bool show);
    void closeEditor();
    bool editorKey(int key, Qt::KeyboardModifiers modifiers);

    std::shared_ptr<forms::FlexGrid> m_grid;
    QLineEdit *m_editor = nullptr;
    bool m_captionRow = true;
    bool m_captionCol = false;
    // Where the editor was opened: inner cell and first visible row and column.
    int m_edCol = 0, m_edRow = 0, m_edLeftCol = 0, m_edTopRow = 0;
    bool m_shown = false;
    // Set while a commit runs, which itself moves the current cell and the
    // focus; the nested open and close requests are turned away.
    bool m_busy = false;
};

} // namespace rok2
