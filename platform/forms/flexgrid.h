#pragma once

#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/forms/picture.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;
class QTextLayout;

namespace forms {

enum FlexFillStyle : int { flexFillSingle = 0, flexFillRepeat = 1 };

// Text and picture alignment: horizontal third times 3 plus vertical third;
// general puts numbers right and other text left. Pictures may also stretch or tile.
enum FlexAlignment : int {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,
    flexPicAlignStretch = 9,
    flexPicAlignTile = 10,
};

enum FlexGridLines : int {
    flexGridNone = 0,
    flexGridFlat = 1,
    flexGridInset = 2,
    flexGridRaised = 3
};
enum FlexScrollBars : int {
    flexScrollBarNone = 0,
    flexScrollBarHorizontal = 1,
    flexScrollBarVertical = 2,
    flexScrollBarBoth = 3,
};
enum FlexSelectionMode : int {
    flexSelectionFree = 0,
    flexSelectionByRow = 1,
    flexSelectionByColumn = 2,
};
enum FlexHighLight : int {
    flexHighlightNever = 0,
    flexHighlightAlways = 1,
    flexHighlightWithFocus = 2,
};
enum FlexFocusRect : int { flexFocusNone = 0, flexFocusLight = 1, flexFocusHeavy = 2 };
enum FlexAllowUserResizing : int {
    flexResizeNone = 0,
    flexResizeColumns = 1,
    flexResizeRows = 2,
    flexResizeBoth = 3,
};
enum FlexMergeCells : int {
    flexMergeNever = 0,
    flexMergeFree = 1,
    flexMergeRestrictRows = 2,
    flexMergeRestrictColumns = 3,
    flexMergeRestrictAll = 4,
};

// A grid of text cells that paints itself: fixed rows and columns of
// headings, a current cell (Row, Col) and a selection reaching to (RowSel,
// ColSel), per-cell colours, fonts and pictures, and scrolling by whole rows
// and columns (TopRow, LeftCol). Sizes are in twips, colours as OLE colours
// (0 for a cell colour means the grid's own).
//
// Events are raised synchronously. A move of the current cell, by code or by
// the user, raises LeaveCell, then Scroll when the user's move scrolled the
// grid, then EnterCell and RowColChange, then SelChange when the selection
// changed; setting Row or Col to the cell it is on raises nothing. The
// user's moves scroll the cell wholly into view, moves by code do not. A mouse press raises
// MouseDown before it moves, a release MouseUp and then Click; key presses raise KeyDown before
// they move and KeyPress for characters, with the key code passed by reference (0 swallows the
// key).
//
// Rows can be many: cells cost nothing until written, and painting touches
// the visible rows only. For late-bound callers make it with create(); the
// handle deletes the widget unless Qt has already deleted it with its parent.
class FlexGrid : public QAbstractScrollArea, public com::Object {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);
    ~FlexGrid() override;
    static std::shared_ptr<FlexGrid> create(QWidget *parent = nullptr);

    // Structure.
    int Rows() const { return int(m_rows.size()); }
    void setRows(int rows);
    int Cols() const { return int(m_cols.size()); }
    void setCols(int cols);
    int FixedRows() const { return m_fixedRows; }
    void setFixedRows(int rows);
    int FixedCols() const { return m_fixedCols; }
    void setFixedCols(int cols);

    // Texts. An index outside the grid raises 30009 (row) or 30010 (column).
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // The current cell's text; setting it with FillStyle repeat fills the selection.
    QString Text() const;
    void setText(const QString &text);
    // A row whose cells take the tab-separated texts, before the given row
    // (at the end without one).
    void AddItem(const QString &item, std::optional<int> index = std::nullopt);
    // Raises 30015 for the last row that is not fixed.
    void RemoveItem(int index);
    // Every cell's text, picture and formatting, headings included.
    void Clear();

    // Current cell and selection. Code may put the current cell on a fixed
    // row or column; the user never does.
    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);
    // While its form is designed, a grid whose selection runs from the first
    // row below the headings to the last row makes the heading row current,
    // and likewise for columns: a heading click picks the column itself.
    void takeHeadingsOfWholeSelection();
    int ColSel() const { return m_colSel; }
    void setColSel(int col);
    int TopRow() const { return m_topRow; }
    void setTopRow(int row);
    int LeftCol() const { return m_leftCol; }
    void setLeftCol(int col);
    // Whether any part of the row or column is in view.
    bool RowIsVisible(int row) const;
    bool ColIsVisible(int col) const;
    // The cell under the mouse at its last event (-1 outside the cells).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // Sizes in twips; 0 hides a column or row; -1 as index sets all.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    int FixedAlignment(int col) const;
    void setFixedAlignment(int col, int alignment);
    std::int32_t ColData(int col) const;
    void setColData(int col, std::int32_t value);
    std::int32_t RowData(int row) const;
    void setRowData(int row, std::int32_t value);
    bool MergeCol(int col) const;
    void setMergeCol(int col, bool merge);

    // Formatting of the current cell, or with FillStyle repeat of the selection.
    int FillStyle() const { return m_fillStyle; }
    void setFillStyle(int style);
    std::int32_t CellBackColor() const;
    void setCellBackColor(std::int32_t color);
    std::int32_t CellForeColor() const;
    void setCellForeColor(std::int32_t color);
    bool CellFontBold() const;
    void setCellFontBold(bool on);
    bool CellFontItalic() const;
    void setCellFontItalic(bool on);
    bool CellFontUnderline() const;
    void setCellFontUnderline(bool on);
    bool CellFontStrikeThrough() const;
    void setCellFontStrikeThrough(bool on);
    int CellAlignment() const; // the column's when the cell has none
    void setCellAlignment(int alignment);
    StdPicturePtr CellPicture() const;
    void setCellPicture(const StdPicturePtr &picture);
    int CellPictureAlignment() const;
    void setCellPictureAlignment(int alignment);

    // The current cell's place and size in twips, from the grid's top left
    // corner; reading them scrolls the cell into view first.
    int CellLeft();
    int CellTop();
    int CellWidth();
    int CellHeight();

    // Appearance and behaviour.
    std::int32_t BackColor() const { return m_backColor; }
    void setBackColor(std::int32_t color);
    std::int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::int32_t color);
    std::int32_t BackColorFixed() const { return m_backColorFixed; }
    void setBackColorFixed(std::int32_t color);
    std::int32_t ForeColorFixed() const { return m_foreColorFixed; }
    void setForeColorFixed(std::int32_t color);
    std::int32_t BackColorSel() const { return m_backColorSel; }
    void setBackColorSel(std::int32_t color);
    std::int32_t ForeColorSel() const { return m_foreColorSel; }
    void setForeColorSel(std::int32_t color);
    std::int32_t BackColorBkg() const { return m_backColorBkg; }
    void setBackColorBkg(std::int32_t color);
    std::int32_t GridColor() const { return m_gridColor; }
    void setGridColor(std::int32_t color);
    std::int32_t GridColorFixed() const { return m_gridColorFixed; }
    void setGridColorFixed(std::int32_t color);
    int GridLines() const { return m_gridLines; }
    void setGridLines(int lines);
    int ScrollBars() const { return m_scrollBars; }
    void setScrollBars(int bars);
    int SelectionMode() const { return m_selectionMode; }
    void setSelectionMode(int mode);
    int HighLight() const { return m_highLight; }
    void setHighLight(int mode);
    int FocusRect() const { return m_focusRect; }
    void setFocusRect(int mode);
    int AllowUserResizing() const { return m_allowUserResizing; }
    void setAllowUserResizing(int mode);
    bool AllowBigSelection() const { return m_allowBigSelection; }
    void setAllowBigSelection(bool on) { m_allowBigSelection = on; }
    int MergeCells() const { return m_mergeCells; }
    void setMergeCells(int mode);
    int BorderStyle() const;
    void setBorderStyle(int style);
    // While false, changes are not painted.
    bool Redraw() const { return m_redraw; }
    void setRedraw(bool on);
    bool Enabled() const { return isEnabled(); }
    void setEnabled(bool on) { QWidget::setEnabled(on); }
    void Refresh();

    // The text as the cell shows it: whole when it fits the cell, else cut
    // so that the cut shows, a number as '#' and other text ending in an
    // ellipsis.
    QString ShownText(int row, int col) const;
    // Where a cell is drawn in the viewport, in pixels; empty when out of view.
    QRect cellRect(int row, int col) const;
    // The cell at a viewport point, or -1.
    int rowAt(int y) const;
    int colAt(int x) const;

    // Key codes, shift states and buttons as the events carry them.
    static std::int16_t keyCodeOf(const QKeyEvent *event);
    static std::int16_t shiftOf(Qt::KeyboardModifiers modifiers);
    static std::int16_t buttonOf(Qt::MouseButtons buttons);

    com::Event<> EnterCell;
    com::Event<> LeaveCell;
    com::Event<> RowColChange;
    com::Event<> SelChange;
    com::Event<> Scroll;
    com::Event<> Click;
    com::Event<> DblClick;
    com::Event<> GotFocus;
    com::Event<> LostFocus;
    com::Event<std::int16_t, std::int16_t> KeyDown; // KeyCode, Shift
    com::Event<std::int16_t> KeyPress;              // KeyAscii
    com::Event<std::int16_t, std::int16_t> KeyUp;
    com::Event<std::int16_t, std::int16_t, float, float> MouseDown; // Button, Shift, X, Y (twips)
    com::Event<std::int16_t, std::int16_t, float, float> MouseUp;
    com::Event<std::int16_t, std::int16_t, float, float> MouseMove;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("FlexGrid"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct CellFormat;
    struct ShapedText;
    struct Cell {
        QString text;
        std::unique_ptr<CellFormat> format;
        // The text shaped for the font it was last painted in; shaping is
        // most of a paint, so it is kept until the text or that font changes.
        mutable std::shared_ptr<const ShapedText> shaped;
        mutable QFont shapedFont;

        void setText(const QString &value) {
            text = value;
            shaped.reset();
        }
    };
    struct GridRow {
        std::vector<Cell> cells; // grows as cells are written
        int height = -1;         // twips; -1 the default
        std::int32_t data = 0;
    };
    struct GridCol {
        int width = -1; // twips; -1 the default
        int alignment = flexAlignGeneral;
        int fixedAlignment = -1; // -1: as the column
        std::int32_t data = 0;
        bool merge = false;
    };

    void checkRow(int row) const;
    void checkCol(int col) const;
    const Cell *cellAt(int row, int col) const;
    Cell &cellRef(int row, int col);
    CellFormat &formatRef(int row, int col);
    const CellFormat *formatAt(int row, int col) const;
    template <class F> void forEachTargetCell(F &&apply);

    int colWidthPx(int col) const;
    int rowHeightPx(int row) const;
    int defaultRowHeightPx() const;
    int fixedWidthPx() const;
    int fixedHeightPx() const;
    int colX(int col) const; // -1 when out of view
    int rowY(int row) const;
    int maxTopRow() const;
    int maxLeftCol() const;

    struct Selection {
        int row, col, rowSel, colSel;
        bool operator==(const Selection &) const = default;
    };
    Selection selection() const { return {m_row, m_col, m_rowSel, m_colSel}; }
    // Moves the current cell and the selection's far corner, raising the
    // events; a user's move scrolls the current cell (or the corner) into view.
    void moveTo(int row, int col, int rowSel, int colSel, bool scroll, bool showCorner = false);
    bool scrollTo(int top, int left); // true when it moved
    bool ensureVisible(int row, int col);
    void clampCursor();
    void structureChanged();
    void updateScrollBars();
    void repaintGrid();
    QRect selectedRange(bool asShown) const; // x columns, y rows
    bool mergesUp(int row, int col) const;
    struct PaintContext;
    void paintCell(QPainter &painter, PaintContext &context, int row, int col, const QRect &rect);
    void paintFocus(QPainter &painter, const QRect &inner, const QColor &colour) const;
    // The back and fore colours a cell shows in, as OLE colours.
    std::pair<std::int32_t, std::int32_t> cellColours(const PaintContext &context, int row,
                                                      int col) const;
    void drawCellText(QPainter &painter, const Cell &cell, const QFont &font, const QRect &box,
                      const QRect &inner, int flags);
    std::shared_ptr<const ShapedText> shapedText(const QString &text, const QFont &font) const;
    void navigate(int keyCode, int shift);
    int pageRows() const;
    int stepCol(int from, int step) const;
    int stepRow(int from, int step) const;
    float toTwipsX(double px) const;
    float toTwipsY(double px) const;
    void trackMouse(const QPoint &pos);
    int resizeHandleCol(const QPoint &pos) const;
    int resizeHandleRow(const QPoint &pos) const;

    std::vector<GridRow> m_rows;
    std::vector<GridCol> m_cols;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_row = 1;
    int m_col = 1;
    int m_rowSel = 1;
    int m_colSel = 1;
    int m_topRow = 1;
    int m_leftCol = 1;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    int m_fillStyle = flexFillSingle;
    std::int32_t m_backColor;
    std::int32_t m_foreColor;
    std::int32_t m_backColorFixed;
    std::int32_t m_foreColorFixed;
    std::int32_t m_backColorSel;
    std::int32_t m_foreColorSel;
    std::int32_t m_backColorBkg;
    std::int32_t m_gridColor;
    std::int32_t m_gridColorFixed;
    int m_gridLines = flexGridFlat;
    int m_scrollBars = flexScrollBarBoth;
    int m_selectionMode = flexSelectionFree;
    int m_highLight = flexHighlightAlways;
    int m_focusRect = flexFocusLight;
    int m_allowUserResizing = flexResizeNone;
    int m_mergeCells = flexMergeNever;
    bool m_allowBigSelection = true;
    bool m_redraw = true;
    bool m_syncingBars = false;
    bool m_selecting = false;     // a mouse drag extends the selection
    bool m_pressed = false;       // a press began here, so its release clicks
    bool m_doubleClicked = false; // the release after a double click is no click
    int m_resizingCol = -1;
    int m_resizingRow = -1;
    int m_resizeOrigin = 0;
    int m_resizeStart = 0;
    mutable int m_defaultRowHeightPx = -1; // -1: not read from the font yet
    // Texts shaped for painting, by font and text: values repeat down a
    // column and come back into view as the rows scroll, and shaping is most
    // of what a cell's text costs.
    struct ShapedTexts {
        QFont font;
        QHash<QString, std::shared_ptr<const ShapedText>> byText;
    };
    mutable std::vector<ShapedTexts> m_shapedTexts;
};

using FlexGridPtr = std::shared_ptr<FlexGrid>;

} // namespace forms
