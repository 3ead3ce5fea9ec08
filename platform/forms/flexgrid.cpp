/*
 * Draws and runs a grid of text cells inside a Qt scroll area, with leading heading rows and
 * columns that stay put while the rest scrolls by whole rows and columns. Setters change the
 * stored rows, columns and cells, then end in repaintGrid when just the look changed, or in
 * structureChanged when counts or sizes did. Mouse, keyboard and the row and column setters meet
 * in moveTo, which moves the current cell and raises the events in a fixed order. Event handlers
 * can call back into the grid, so state is brought into range before they run. Painting, hit
 * testing and scrolling share one layout: headings first, then m_topRow and m_leftCol onwards.
 */
#include "platform/forms/flexgrid.h"

#include "platform/com/dispatch.h"
#include "platform/forms/olecolor.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

constexpr int DefaultColWidthPx = 64;
// Taken off both sides of a cell's text. paintCell and ShownText both subtract it, and they must
// go on doing so alike, or ShownText would report a cut that the painted cell does not show.
constexpr int TextMarginPx = 2;
// Pixels to either side of a row's or column's edge in which the mouse takes hold of it.
constexpr int ResizeGripPx = 3;

// System colours, as the grid takes them by default.
constexpr std::int32_t sysColor(int index) {
    // The high bit marks the value as an index into the system colours instead of a plain colour,
    // so sysColor(5) is 0x80000005. The arithmetic is done unsigned because that value does not
    // fit a positive 32-bit integer.
    return std::int32_t(0x80000000u | unsigned(index));
}
constexpr std::int32_t ColorAppWorkspace = sysColor(12);
constexpr std::int32_t ColorHighlight = sysColor(13);
constexpr std::int32_t ColorHighlightText = sysColor(14);
constexpr std::int32_t ColorWindow = sysColor(5);
constexpr std::int32_t ColorWindowText = sysColor(8);
constexpr std::int32_t ColorButtonFace = sysColor(15);
constexpr std::int32_t ColorButtonText = sysColor(18);

// The callers index vectors straight after their checks with no further test, so these helpers
// must not return.
[[noreturn]] void invalidRow() {
    vb::raiseError(30009, QStringLiteral("Invalid Row value"));
}
[[noreturn]] void invalidCol() {
    vb::raiseError(30010, QStringLiteral("Invalid Col value"));
}
[[noreturn]] void invalidValue() {
    vb::raiseError(380);
}

// Both ends are allowed values: with low 0 and high 8, 8 passes and 9 raises error 380.
void checkRange(int value, int low, int high) {
    if (value < low || value > high)
        invalidValue();
}

// A text that reads as a number: a sign, digits with their group and decimal
// separators, an exponent, a currency sign or a percent. Dates and times
// ("2024-01-08", "09:30") are not numbers.
bool readsAsNumber(const QString &text) {
    // Built once and kept, as it is asked for each text that is too wide. "(1,234.50)", "-12%" and
    // "1e5" match. "2024-01-08" does not: after "2024" the pattern has room for one closing minus,
    // not for more digits. "12 apples" fails at the letters.
    static const QRegularExpression number(
        QStringLiteral("^[-+(]?\\p{Sc}?\\s?[-+]?\\d[\\d.,'\\s\\x{00A0}\\x{202F}]*(?:[eE][-+]?\\d+)?"
                       "\\s?\\p{Sc}?%?\\)?-?$"));
    return number.match(text.trimmed()).hasMatch();
}

// What a text too wide for its room shows: part of a number would read as
// another number, so a number gives way to '#'; other text shows its start
// and an ellipsis.
QString cutVisibly(const QString &text, const QFont &font, qreal room) {
    const QFontMetricsF metrics(font);
    if (readsAsNumber(text)) {
        const qreal hash = metrics.horizontalAdvance(QLatin1Char('#'));
        // Whole signs only, and at least one, even where the margins leave no room at all: a room
        // of 30 with a '#' 7 wide gives 30 / 7 = 4, so "####".
        return QString(std::max(1, int(room / hash)), QLatin1Char('#'));
    }
    QString line = text;
    // Line breaks become spaces before the cut, so that the result is one line, as shapedText lays
    // it out.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString elided = metrics.elidedText(line, Qt::ElideRight, room);
    // Where not even the first letter fits and the elided text comes back empty, a lone ellipsis
    // still tells that the cell holds something.
    return elided.isEmpty() ? QString(QChar(0x2026)) : elided;
}

// Turns a grid alignment into Qt flags. General alignment puts a text to the right when QString
// can parse it as a number and to the left otherwise. That parse is stricter than readsAsNumber:
// "$5" counts as a number there but stays on the left here.
int alignmentFlags(int alignment, const QString &text) {
    if (alignment == flexAlignGeneral) {
        bool number = false;
        text.trimmed().toDouble(&number);
        return Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft);
    }
    static const int horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const int vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Values 0 to 8 run down each column of positions before going to the next, so the quotient by
    // 3 is the horizontal place and the remainder the vertical one: 5 gives 5 / 3 = 1, centre, and
    // 5 % 3 = 2, bottom.
    const int a = std::clamp(alignment, 0, 8);
    return horizontal[a / 3] | vertical[a % 3];
}

} // namespace

// What a cell has of its own beside its text. It is allocated by formatRef on the first format
// written to a cell, so plain cells carry just a null pointer. Since 0 stands for no own colour,
// writing 0 gives the cell back the grid's colour.
struct FlexGrid::CellFormat {
    std::int32_t back = 0; // 0: the grid's colour
    std::int32_t fore = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int alignment = -1; // -1: the column's
    StdPicturePtr picture;
    int pictureAlignment = flexAlignLeftTop;
};

FlexGrid::FlexGrid(QWidget *parent)
    : QAbstractScrollArea(parent), m_rows(2), m_cols(2), m_backColor(ColorWindow),
      m_foreColor(ColorWindowText), m_backColorFixed(ColorButtonFace),
      m_foreColorFixed(ColorButtonText), m_backColorSel(ColorHighlight),
      m_foreColorSel(ColorHighlightText), m_backColorBkg(ColorAppWorkspace), m_gridColor(0xC0C0C0),
      m_gridColorFixed(0) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Move events are needed with no button down too, for the MouseMove event and for the split
    // cursor over an edge that can be dragged.
    viewport()->setMouseTracking(true);
    // Tells Qt not to erase the viewport before painting. It holds because paintEvent first fills
    // the whole exposed area itself; without that fill old pixels would stay.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setScrollBars(flexScrollBarBoth);
    updateScrollBars();
}

FlexGrid::~FlexGrid() = default;

// The grid has two possible owners: the shared pointer returned here and its Qt parent. The
// QPointer turns null when the parent has deleted the widget first, and the deleter then leaves it
// alone, so the grid is deleted once whichever side goes first.
std::shared_ptr<FlexGrid> FlexGrid::create(QWidget *parent) {
    auto *grid = new FlexGrid(parent);
    QPointer<QWidget> alive(grid);
    return std::shared_ptr<FlexGrid>(grid, [alive](FlexGrid *g) {
        if (alive)
            delete g;
    });
}

// ---- cells -----------------------------------------------------------------

void FlexGrid::checkRow(int row) const {
    if (row < 0 || row >= Rows())
        invalidRow();
}

void FlexGrid::checkCol(int col) const {
    if (col < 0 || col >= Cols())
        invalidCol();
}

// A row holds cells only up to the last column written to, so null means a cell with no text and
// no format, not an error. The row is indexed without a test: callers must pass a row below Rows()
// and a column that is not negative.
const FlexGrid::Cell *FlexGrid::cellAt(int row, int col) const {
    const std::vector<Cell> &cells = m_rows[std::size_t(row)].cells;
    return std::size_t(col) < cells.size() ? &cells[std::size_t(col)] : nullptr;
}

// The writing counterpart of cellAt: it lengthens the row's cell list up to the wanted column.
// That can move the cells in memory, so a pointer or reference into the same row must not be kept
// across a call. The column is not compared with Cols(), so callers check it first.
FlexGrid::Cell &FlexGrid::cellRef(int row, int col) {
    std::vector<Cell> &cells = m_rows[std::size_t(row)].cells;
    if (cells.size() <= std::size_t(col))
        cells.resize(std::size_t(col) + 1);
    return cells[std::size_t(col)];
}

FlexGrid::CellFormat &FlexGrid::formatRef(int row, int col) {
    Cell &cell = cellRef(row, col);
    if (!cell.format)
        cell.format = std::make_unique<CellFormat>();
    return *cell.format;
}

const FlexGrid::CellFormat *FlexGrid::formatAt(int row, int col) const {
    const Cell *cell = cellAt(row, col);
    return cell ? cell->format.get() : nullptr;
}

// Common path of the setters that act on the current cell. With flexFillRepeat they write to the
// whole selection instead: with m_row 3, m_rowSel 1 and both columns 2, rows 1 to 3 of column 2
// are written. The raw corners are used, not the range as shown, so selecting by row does not
// widen the write to whole rows. One repaint request covers them all.
template <class F> void FlexGrid::forEachTargetCell(F &&apply) {
    checkRow(m_row);
    checkCol(m_col);
    if (m_fillStyle == flexFillRepeat) {
        const QRect range = selectedRange(false);
        for (int r = range.top(); r <= range.bottom(); ++r)
            for (int c = range.left(); c <= range.right(); ++c)
                apply(r, c);
    } else {
        apply(m_row, m_col);
    }
    repaintGrid();
}

QString FlexGrid::TextMatrix(int row, int col) const {
    checkRow(row);
    checkCol(col);
    const Cell *cell = cellAt(row, col);
    return cell ? cell->text : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text) {
    checkRow(row);
    checkCol(col);
    cellRef(row, col).setText(text);
    repaintGrid();
}

QString FlexGrid::Text() const {
    return TextMatrix(m_row, m_col);
}

void FlexGrid::setText(const QString &text) {
    forEachTargetCell([&](int r, int c) { cellRef(r, c).setText(text); });
}

// Inserts a row made from a tab-separated text. An index equal to Rows(), which is also the
// default, appends. Texts beyond the last column are dropped: "a\tb\tc" in a grid of two columns
// keeps "a" and "b". The cursor keeps its numbers, so after an insert above it the current cell
// lies on the row that moved into its place.
void FlexGrid::AddItem(const QString &item, std::optional<int> index) {
    const int at = index.value_or(Rows());
    if (at < 0 || at > Rows())
        invalidRow();
    GridRow row;
    const QStringList texts = item.split(QLatin1Char('\t'));
    row.cells.resize(std::min(std::size_t(texts.size()), m_cols.size()));
    for (std::size_t c = 0; c < row.cells.size(); ++c)
        row.cells[c].setText(texts[qsizetype(c)]);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    structureChanged();
}

// Takes out a row below the headings and keeps at least one there. With 3 rows and 1 fixed, the
// first removal succeeds; then 2 - 1 = 1 row is left and the next one raises 30015. The index is
// tested first, so a wrong index gives 30009 even on that last row.
void FlexGrid::RemoveItem(int index) {
    if (index < m_fixedRows || index >= Rows())
        invalidRow();
    if (Rows() - m_fixedRows <= 1)
        vb::raiseError(30015, QStringLiteral("Cannot remove last non-fixed row"));
    m_rows.erase(m_rows.begin() + index);
    // The cursor must be back in range before structureChanged, because that can raise Scroll and
    // a handler may read the current cell.
    clampCursor();
    structureChanged();
}

// Empties the headings as well as the body, and takes cell formats along with the texts. Row
// count, heights, row data and column settings stay.
void FlexGrid::Clear() {
    for (GridRow &row : m_rows)
        row.cells.clear();
    repaintGrid();
}

// ---- structure -------------------------------------------------------------

void FlexGrid::setRows(int rows) {
    if (rows < 0)
        invalidValue();
    m_rows.resize(std::size_t(rows));
    // No more rows can be fixed than there are. This goes before the cursor and the scroll
    // position are clamped, as the latter uses m_fixedRows as its lower bound.
    m_fixedRows = std::min(m_fixedRows, rows);
    clampCursor();
    structureChanged();
}

void FlexGrid::setCols(int cols) {
    if (cols < 0)
        invalidValue();
    m_cols.resize(std::size_t(cols));
    // The rows' cell lists are cut too, or texts of removed columns would come back when the grid
    // is widened again. Shorter lists are left as they are, since cellAt treats the missing cells
    // as empty.
    for (GridRow &row : m_rows)
        if (row.cells.size() > std::size_t(cols))
            row.cells.resize(std::size_t(cols));
    m_fixedCols = std::min(m_fixedCols, cols);
    clampCursor();
    structureChanged();
}

// Any number from none to all rows may be fixed. With 5 rows and the cursor in row 0, fixing 2
// moves cursor and selection end to row 2, while fixing all 5 leaves them, there being no row to
// go to. The move is made directly, so LeaveCell and EnterCell are not raised for it.
void FlexGrid::setFixedRows(int rows) {
    checkRange(rows, 0, Rows());
    m_fixedRows = rows;
    // The current cell leaves the headings when there are rows to go to.
    if (m_row < rows && rows < Rows())
        m_row = m_rowSel = rows;
    clampCursor();
    structureChanged();
}

void FlexGrid::setFixedCols(int cols) {
    checkRange(cols, 0, Cols());
    m_fixedCols = cols;
    if (m_col < cols && cols < Cols())
        m_col = m_colSel = cols;
    clampCursor();
    structureChanged();
}

// Brings the current cell and the other end of the selection back into the grid after it shrank.
// In a grid without rows or columns they rest at 0, which is no valid cell, so the members that
// check m_row and m_col raise an error there.
void FlexGrid::clampCursor() {
    const int lastRow = std::max(0, Rows() - 1);
    const int lastCol = std::max(0, Cols() - 1);
    m_row = std::clamp(m_row, 0, lastRow);
    m_rowSel = std::clamp(m_rowSel, 0, lastRow);
    m_col = std::clamp(m_col, 0, lastCol);
    m_colSel = std::clamp(m_colSel, 0, lastCol);
}

// Must follow a change to the number of rows or columns, their sizes, the headings or the
// viewport, since each can alter how far the grid may scroll. The clamps are well formed because
// maxTopRow and maxLeftCol do not go below the number of fixed rows and columns. Scroll is raised
// last, when position, bars and repaint request already agree.
void FlexGrid::structureChanged() {
    const int top = std::clamp(m_topRow, m_fixedRows, maxTopRow());
    const int left = std::clamp(m_leftCol, m_fixedCols, maxLeftCol());
    const bool moved = top != m_topRow || left != m_leftCol;
    m_topRow = top;
    m_leftCol = left;
    // While the grid does not draw, the scroll bars wait for Redraw too:
    // a fill changes the rows many times, and the bars need the last count.
    if (m_redraw)
        updateScrollBars();
    repaintGrid();
    if (moved)
        Scroll.raise();
}

// ---- sizes -----------------------------------------------------------------

int FlexGrid::defaultRowHeightPx() const {
    // Asked for every row of every layout pass: the font's metrics are read
    // once per font.
    if (m_defaultRowHeightPx < 0)
        m_defaultRowHeightPx = fontMetrics().height() + 3;
    return m_defaultRowHeightPx;
}

// A negative stored width stands for the default, and 0 hides the column. The column is not
// checked here, as layout calls this in loops that stay within range.
int FlexGrid::colWidthPx(int col) const {
    const int twips = m_cols[std::size_t(col)].width;
    return twips < 0 ? DefaultColWidthPx : twipsToPixelsX(twips);
}

int FlexGrid::rowHeightPx(int row) const {
    const int twips = m_rows[std::size_t(row)].height;
    return twips < 0 ? defaultRowHeightPx() : twipsToPixelsY(twips);
}

int FlexGrid::ColWidth(int col) const {
    checkCol(col);
    const int twips = m_cols[std::size_t(col)].width;
    // A column at the default reports the default's real size, not the stored -1: 64 pixels are
    // 960 twips where a pixel is 15 twips. Writing that value back therefore fixes the width
    // instead of leaving it at the default.
    return twips < 0 ? int(std::lround(pixelsToTwipsX(DefaultColWidthPx))) : twips;
}

// Two separate uses of -1: as the column it means all columns, as the width it restores the
// default. A width of 0 hides the column, and anything below -1 raises 380 before the column is
// looked at.
void FlexGrid::setColWidth(int col, int twips) {
    if (twips < -1)
        invalidValue();
    if (col == -1) {
        for (GridCol &c : m_cols)
            c.width = twips;
    } else {
        checkCol(col);
        m_cols[std::size_t(col)].width = twips;
    }
    structureChanged();
}

int FlexGrid::RowHeight(int row) const {
    checkRow(row);
    const int twips = m_rows[std::size_t(row)].height;
    // The default is worked out from the font, so a row without a height of its own reports
    // another value after a font change.
    return twips < 0 ? int(std::lround(pixelsToTwipsY(defaultRowHeightPx()))) : twips;
}

// Takes -1 as setColWidth does: as the row for all rows, as the height for the default. Rows added
// later do not take on a height that was set for all.
void FlexGrid::setRowHeight(int row, int twips) {
    if (twips < -1)
        invalidValue();
    if (row == -1) {
        for (GridRow &r : m_rows)
            r.height = twips;
    } else {
        checkRow(row);
        m_rows[std::size_t(row)].height = twips;
    }
    structureChanged();
}

int FlexGrid::ColAlignment(int col) const {
    checkCol(col);
    return m_cols[std::size_t(col)].alignment;
}

// Column -1 sets all columns. flexAlignGeneral is the highest value let through, so the nine
// positions and the general alignment are accepted.
void FlexGrid::setColAlignment(int col, int alignment) {
    checkRange(alignment, 0, flexAlignGeneral);
    if (col == -1) {
        for (GridCol &c : m_cols)
            c.alignment = alignment;
    } else {
        checkCol(col);
        m_cols[std::size_t(col)].alignment = alignment;
    }
    repaintGrid();
}

int FlexGrid::FixedAlignment(int col) const {
    checkCol(col);
    const GridCol &c = m_cols[std::size_t(col)];
    // A heading alignment that was not set is negative and follows the column's own, so a later
    // setColAlignment moves such a heading too.
    return c.fixedAlignment < 0 ? c.alignment : c.fixedAlignment;
}

void FlexGrid::setFixedAlignment(int col, int alignment) {
    checkRange(alignment, 0, flexAlignGeneral);
    checkCol(col);
    m_cols[std::size_t(col)].fixedAlignment = alignment;
    repaintGrid();
}

std::int32_t FlexGrid::ColData(int col) const {
    checkCol(col);
    return m_cols[std::size_t(col)].data;
}

// Column and row data are numbers kept for the caller. Painting does not read them, so no repaint
// is asked for.
void FlexGrid::setColData(int col, std::int32_t value) {
    checkCol(col);
    m_cols[std::size_t(col)].data = value;
}

std::int32_t FlexGrid::RowData(int row) const {
    checkRow(row);
    return m_rows[std::size_t(row)].data;
}

void FlexGrid::setRowData(int row, std::int32_t value) {
    checkRow(row);
    m_rows[std::size_t(row)].data = value;
}

bool FlexGrid::MergeCol(int col) const {
    checkCol(col);
    return m_cols[std::size_t(col)].merge;
}

// Marks a column as one that may merge. It shows while MergeCells is at a mode in which mergesUp
// joins rows; with flexMergeNever the mark is kept without effect.
void FlexGrid::setMergeCol(int col, bool merge) {
    checkCol(col);
    m_cols[std::size_t(col)].merge = merge;
    repaintGrid();
}

// ---- cell formatting -------------------------------------------------------

void FlexGrid::setFillStyle(int style) {
    // Steers later writes to the current cell; cells already written do not change, so there is
    // nothing to repaint.
    checkRange(style, flexFillSingle, flexFillRepeat);
    m_fillStyle = style;
}

std::int32_t FlexGrid::CellBackColor() const {
    checkRow(m_row);
    checkCol(m_col);
    const CellFormat *f = formatAt(m_row, m_col);
    // Formats are read from the current cell even when a range is selected, and reading does not
    // create a format. A result of 0 means that the cell has no colour of its own.
    return f ? f->back : 0;
}

void FlexGrid::setCellBackColor(std::int32_t color) {
    forEachTargetCell([&](int r, int c) { formatRef(r, c).back = color; });
}

std::int32_t FlexGrid::CellForeColor() const {
    checkRow(m_row);
    checkCol(m_col);
    const CellFormat *f = formatAt(m_row, m_col);
    return f ? f->fore : 0;
}

void FlexGrid::setCellForeColor(std::int32_t color) {
    forEachTargetCell([&](int r, int c) { formatRef(r, c).fore = color; });
}

// Makes the getter and setter for one font flag. The getter reads the current cell and gives False
// when that has no format; the setter goes through forEachTargetCell, so it follows FillStyle and
// may write a whole selection. The names and the field are macro parameters because each pair
// differs in nothing else.
#define FLEX_CELL_FLAG(Getter, Setter, field)                                                      \
    bool FlexGrid::Getter() const {                                                                \
        checkRow(m_row);                                                                           \
        checkCol(m_col);                                                                           \
        const CellFormat *f = formatAt(m_row, m_col);                                              \
        return f && f->field;                                                                      \
    }                                                                                              \
    void FlexGrid::Setter(bool on) {                                                               \
        forEachTargetCell([&](int r, int c) { formatRef(r, c).field = on; });                      \
    }

FLEX_CELL_FLAG(CellFontBold, setCellFontBold, bold)
FLEX_CELL_FLAG(CellFontItalic, setCellFontItalic, italic)
FLEX_CELL_FLAG(CellFontUnderline, setCellFontUnderline, underline)
FLEX_CELL_FLAG(CellFontStrikeThrough, setCellFontStrikeThrough, strike)
#undef FLEX_CELL_FLAG

int FlexGrid::CellAlignment() const {
    checkRow(m_row);
    checkCol(m_col);
    const CellFormat *f = formatAt(m_row, m_col);
    // A cell without its own alignment, stored as -1, reports that of its column.
    return f && f->alignment >= 0 ? f->alignment : m_cols[std::size_t(m_col)].alignment;
}

void FlexGrid::setCellAlignment(int alignment) {
    checkRange(alignment, 0, flexAlignGeneral);
    forEachTargetCell([&](int r, int c) { formatRef(r, c).alignment = alignment; });
}

StdPicturePtr FlexGrid::CellPicture() const {
    checkRow(m_row);
    checkCol(m_col);
    const CellFormat *f = formatAt(m_row, m_col);
    return f ? f->picture : nullptr;
}

void FlexGrid::setCellPicture(const StdPicturePtr &picture) {
    forEachTargetCell([&](int r, int c) { formatRef(r, c).picture = picture; });
}

int FlexGrid::CellPictureAlignment() const {
    checkRow(m_row);
    checkCol(m_col);
    const CellFormat *f = formatAt(m_row, m_col);
    return f ? f->pictureAlignment : int(flexAlignLeftTop);
}

void FlexGrid::setCellPictureAlignment(int alignment) {
    checkRange(alignment, 0, flexPicAlignTile);
    forEachTargetCell([&](int r, int c) { formatRef(r, c).pictureAlignment = alignment; });
}

// ---- geometry --------------------------------------------------------------

int FlexGrid::fixedWidthPx() const {
    int width = 0;
    for (int c = 0; c < m_fixedCols; ++c)
        width += colWidthPx(c);
    return width;
}

int FlexGrid::fixedHeightPx() const {
    int height = 0;
    for (int r = 0; r < m_fixedRows; ++r)
        height += rowHeightPx(r);
    return height;
}

// Left edge of a column in viewport pixels, or -1 when the column is scrolled away or starts
// beyond the right edge; one that is partly cut off on the right still has a place. With one fixed
// column, m_leftCol at 3 and all widths 64, column 4 is at 128 and column 2 gives -1. Summing
// stops at the viewport's edge, so distant columns cost little.
int FlexGrid::colX(int col) const {
    const int limit = viewport()->width();
    int x = 0;
    if (col < m_fixedCols) {
        for (int c = 0; c < col; ++c)
            x += colWidthPx(c);
        return x < limit ? x : -1;
    }
    if (col < m_leftCol)
        return -1;
    x = fixedWidthPx();
    for (int c = m_leftCol; c < col && x < limit; ++c)
        x += colWidthPx(c);
    return x < limit ? x : -1;
}

// The same walk as colX, down the rows: headings from the top, then the rows from m_topRow. It
// gives -1 for a row above m_topRow or one starting below the viewport.
int FlexGrid::rowY(int row) const {
    const int limit = viewport()->height();
    int y = 0;
    if (row < m_fixedRows) {
        for (int r = 0; r < row; ++r)
            y += rowHeightPx(r);
        return y < limit ? y : -1;
    }
    if (row < m_topRow)
        return -1;
    y = fixedHeightPx();
    for (int r = m_topRow; r < row && y < limit; ++r)
        y += rowHeightPx(r);
    return y < limit ? y : -1;
}

// A null rectangle stands for both a cell outside the grid and one not in view, and callers test
// for that. A hidden column or row that has a place gives a rectangle of zero width or height.
QRect FlexGrid::cellRect(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return {};
    const int x = colX(col);
    const int y = rowY(row);
    if (x < 0 || y < 0)
        return {};
    return QRect(x, y, colWidthPx(col), rowHeightPx(row));
}

// Finds the row under a pixel by adding up heights as painting lays them out. With a fixed row,
// m_topRow at 10 and all heights 20, y = 45 passes 20 and 40 and lies under 60, which is row 11. A
// hidden row adds nothing and so cannot be hit. The space below the last row gives -1.
int FlexGrid::rowAt(int y) const {
    if (y < 0)
        return -1;
    int top = 0;
    for (int r = 0; r < m_fixedRows; ++r) {
        top += rowHeightPx(r);
        if (y < top)
            return r;
    }
    const int limit = viewport()->height();
    for (int r = m_topRow; r < Rows() && top < limit; ++r) {
        top += rowHeightPx(r);
        if (y < top)
            return r;
    }
    return -1;
}

int FlexGrid::colAt(int x) const {
    if (x < 0)
        return -1;
    int left = 0;
    for (int c = 0; c < m_fixedCols; ++c) {
        left += colWidthPx(c);
        if (x < left)
            return c;
    }
    const int limit = viewport()->width();
    for (int c = m_leftCol; c < Cols() && left < limit; ++c) {
        left += colWidthPx(c);
        if (x < left)
            return c;
    }
    return -1;
}

// A row counts as visible when any part of it shows, but not when its height is 0, although rowY
// does give such a row a place.
bool FlexGrid::RowIsVisible(int row) const {
    checkRow(row);
    return rowY(row) >= 0 && rowHeightPx(row) > 0;
}

bool FlexGrid::ColIsVisible(int col) const {
    checkCol(col);
    return colX(col) >= 0 && colWidthPx(col) > 0;
}

// The furthest row that scrolling may bring to the top, found by fitting rows upwards from the
// last. With 10 rows of 20 pixels, 1 fixed, and a viewport of 110, 90 are available: rows 9 to 6
// take 80, row 5 would make it 100, so the result is 6. A last row taller than the room is still
// reachable, and the result is at least m_fixedRows, which the clamps rely on.
int FlexGrid::maxTopRow() const {
    const int available = viewport()->height() - fixedHeightPx();
    int top = Rows() - 1;
    if (top < m_fixedRows)
        return m_fixedRows;
    int used = rowHeightPx(top);
    while (top - 1 >= m_fixedRows && used + rowHeightPx(top - 1) <= available)
        used += rowHeightPx(--top);
    return top;
}

int FlexGrid::maxLeftCol() const {
    const int available = viewport()->width() - fixedWidthPx();
    int left = Cols() - 1;
    if (left < m_fixedCols)
        return m_fixedCols;
    int used = colWidthPx(left);
    while (left - 1 >= m_fixedCols && used + colWidthPx(left - 1) <= available)
        used += colWidthPx(--left);
    return left;
}

// Counts the rows that fit whole below the headings from the present top. The least is 1, so that
// Page Up and Page Down still move in a viewport too low for a single row.
int FlexGrid::pageRows() const {
    const int available = viewport()->height() - fixedHeightPx();
    int used = 0;
    int count = 0;
    for (int r = m_topRow; r < Rows() && used + rowHeightPx(r) <= available; ++r, ++count)
        used += rowHeightPx(r);
    return std::max(1, count);
}

// Mouse positions and cell places are measured inside the viewport. Adding the viewport's offset
// makes them relative to the whole control, frame included, before they go out in twips.
float FlexGrid::toTwipsX(double px) const {
    return float(pixelsToTwipsX(px + viewport()->x()));
}

float FlexGrid::toTwipsY(double px) const {
    return float(pixelsToTwipsY(px + viewport()->y()));
}

// Scrolls the current cell into view before measuring it, which is why the getter is not const and
// may raise Scroll. A cell that still has no place, as in an empty grid, gives 0. The other three
// cell measures work the same way.
int FlexGrid::CellLeft() {
    if (ensureVisible(m_row, m_col))
        Scroll.raise();
    const QRect r = cellRect(m_row, m_col);
    return r.isNull() ? 0 : int(std::lround(toTwipsX(r.left())));
}

int FlexGrid::CellTop() {
    if (ensureVisible(m_row, m_col))
        Scroll.raise();
    const QRect r = cellRect(m_row, m_col);
    return r.isNull() ? 0 : int(std::lround(toTwipsY(r.top())));
}

int FlexGrid::CellWidth() {
    if (ensureVisible(m_row, m_col))
        Scroll.raise();
    const QRect r = cellRect(m_row, m_col);
    // The right and bottom pixel of a cell belong to its grid line, so a 64 pixel column measures
    // 63 while lines are drawn. The maximum below keeps a hidden column at 0 instead of -1.
    const int lines = m_gridLines == flexGridNone ? 0 : 1;
    return r.isNull() ? 0 : int(std::lround(pixelsToTwipsX(std::max(0, r.width() - lines))));
}

int FlexGrid::CellHeight() {
    if (ensureVisible(m_row, m_col))
        Scroll.raise();
    const QRect r = cellRect(m_row, m_col);
    const int lines = m_gridLines == flexGridNone ? 0 : 1;
    return r.isNull() ? 0 : int(std::lround(pixelsToTwipsY(std::max(0, r.height() - lines))));
}

// ---- cursor, selection and scrolling ---------------------------------------

void FlexGrid::setRow(int row) {
    checkRow(row);
    moveTo(row, m_col, row, m_col, false);
}

void FlexGrid::setCol(int col) {
    checkCol(col);
    moveTo(m_row, col, m_row, col, false);
}

// Handles a selection that starts in row or column 1 and reaches the last one, by moving the
// current cell to heading 0: in a grid of 5 rows, a selection from 1 to 4 ends at row 0. Both
// tests are made before either move, because setRow also collapses the column selection and would
// spoil the second test.
void FlexGrid::takeHeadingsOfWholeSelection() {
    const bool wholeRows =
        std::min(m_row, m_rowSel) == 1 && std::max(m_row, m_rowSel) == Rows() - 1;
    const bool wholeCols =
        std::min(m_col, m_colSel) == 1 && std::max(m_col, m_colSel) == Cols() - 1;
    if (wholeRows)
        setRow(0);
    if (wholeCols)
        setCol(0);
}

void FlexGrid::setRowSel(int row) {
    checkRow(row);
    // Moves the far end of the selection while the current cell stays, so moveTo raises SelChange
    // at most and no cell events.
    moveTo(m_row, m_col, row, m_colSel, false);
}

void FlexGrid::setColSel(int col) {
    checkCol(col);
    moveTo(m_row, m_col, m_rowSel, col, false);
}

void FlexGrid::setTopRow(int row) {
    checkRow(row);
    // A row that cannot be at the top is not refused: scrollTo takes the nearest possible one, and
    // Scroll is raised just when the view really moved.
    if (scrollTo(row, m_leftCol))
        Scroll.raise();
}

void FlexGrid::setLeftCol(int col) {
    checkCol(col);
    if (scrollTo(m_topRow, col))
        Scroll.raise();
}

// The one way to move the current cell and selection with events. LeaveCell comes while the old
// cell is still current, so its handler can read and write that cell; Scroll, EnterCell,
// RowColChange and SelChange follow in this order once the new state is in place. showCorner
// scrolls to the selection's moving end instead of the current cell, as dragging and Shift need.
// Callers pass a row and column already in range.
void FlexGrid::moveTo(int row, int col, int rowSel, int colSel, bool scroll, bool showCorner) {
    const Selection before = selection();
    const bool cellChanged = row != m_row || col != m_col;
    if (cellChanged)
        LeaveCell.raise();
    m_row = row;
    m_col = col;
    m_rowSel = rowSel;
    m_colSel = colSel;
    // A LeaveCell handler may have shrunk the grid under the move.
    clampCursor();
    const bool selectionChanged = !(selection() == before);
    bool scrolled = false;
    // The wanted cell may no longer exist if a LeaveCell handler removed rows. ensureVisible tests
    // the range itself and then does nothing.
    if (scroll)
        scrolled = showCorner ? ensureVisible(rowSel, colSel) : ensureVisible(row, col);
    if (selectionChanged)
        repaintGrid();
    if (scrolled)
        Scroll.raise();
    if (cellChanged) {
        EnterCell.raise();
        RowColChange.raise();
    }
    if (selectionChanged)
        SelChange.raise();
}

// Clamps and sets the scroll position and tells whether it changed. Scroll is left to the caller,
// so that moveTo can first finish its own work and request the repaint.
bool FlexGrid::scrollTo(int top, int left) {
    top = std::clamp(top, m_fixedRows, maxTopRow());
    left = std::clamp(left, m_fixedCols, maxLeftCol());
    if (top == m_topRow && left == m_leftCol)
        return false;
    m_topRow = top;
    m_leftCol = left;
    updateScrollBars();
    repaintGrid();
    return true;
}

// Scrolls by as little as brings the cell wholly into view. Heading rows and columns are in view
// at any scroll position, so for them that direction is left alone.
bool FlexGrid::ensureVisible(int row, int col) {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        return false;
    int top = m_topRow;
    if (row >= m_fixedRows) {
        const int available = viewport()->height() - fixedHeightPx();
        if (row < top) {
            top = row;
        } else {
            // The last top row from which the row is still wholly in view.
            int first = row;
            // Walks up from the wanted row while rows still fit, but not past the present top.
            // With 90 pixels available, rows of 20 and the top at 1, row 7 gives rows 7 to 4 = 80,
            // so the top becomes 4. Row 3 reaches the present top first, and nothing scrolls.
            int used = rowHeightPx(row);
            while (first - 1 >= top && used + rowHeightPx(first - 1) <= available)
                used += rowHeightPx(--first);
            top = first;
        }
    }
    int left = m_leftCol;
    if (col >= m_fixedCols) {
        const int available = viewport()->width() - fixedWidthPx();
        if (col < left) {
            left = col;
        } else {
            int first = col;
            int used = colWidthPx(col);
            while (first - 1 >= left && used + colWidthPx(first - 1) <= available)
                used += colWidthPx(--first);
            left = first;
        }
    }
    return scrollTo(top, left);
}

// Puts the two ends of the selection in order, whichever way it was drawn, as a rectangle with
// columns as x and rows as y, both ends included. asShown widens it to whole rows or columns for
// the selection modes that paint it so; writes use the narrow form.
QRect FlexGrid::selectedRange(bool asShown) const {
    int top = std::min(m_row, m_rowSel);
    int bottom = std::max(m_row, m_rowSel);
    int left = std::min(m_col, m_colSel);
    int right = std::max(m_col, m_colSel);
    if (asShown && m_selectionMode == flexSelectionByRow) {
        left = m_fixedCols;
        right = Cols() - 1;
    } else if (asShown && m_selectionMode == flexSelectionByColumn) {
        top = m_fixedRows;
        bottom = Rows() - 1;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void FlexGrid::updateScrollBars() {
    // Setting a bar's range or value calls scrollContentsBy. The flag keeps that from being taken
    // for a user's scroll, which would raise Scroll in the middle of an update.
    m_syncingBars = true;
    QScrollBar *v = verticalScrollBar();
    // The bars count rows and columns, not pixels, and start after the headings: value 0 is the
    // first row that can scroll, which is why m_fixedRows is taken off here and added again in
    // scrollContentsBy.
    v->setRange(0, std::max(0, maxTopRow() - m_fixedRows));
    v->setPageStep(pageRows());
    v->setValue(m_topRow - m_fixedRows);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, std::max(0, maxLeftCol() - m_fixedCols));
    h->setPageStep(1);
    h->setValue(m_leftCol - m_fixedCols);
    m_syncingBars = false;
}

// Reached when the user moves a bar. The pixel distances are ignored and the base class is not
// called: the new first row and column are read from the bars and the view is repainted from
// there.
void FlexGrid::scrollContentsBy(int, int) {
    if (m_syncingBars)
        return;
    const int top = m_fixedRows + verticalScrollBar()->value();
    const int left = m_fixedCols + horizontalScrollBar()->value();
    if (scrollTo(top, left))
        Scroll.raise();
}

void FlexGrid::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // Another viewport size changes how many rows and columns fit, and with that the furthest
    // scroll position.
    structureChanged();
}

// ---- appearance ------------------------------------------------------------

void FlexGrid::repaintGrid() {
    // While Redraw is off, requests are dropped instead of queued; setRedraw makes up for them
    // with one full update when it is turned on.
    if (m_redraw)
        viewport()->update();
}

void FlexGrid::setRedraw(bool on) {
    m_redraw = on;
    if (on) {
        updateScrollBars();
        viewport()->update();
    }
}

void FlexGrid::Refresh() {
    updateScrollBars();
    // Paints at once instead of waiting for the event loop, and does so even while Redraw is off.
    viewport()->repaint();
}

// Colours are stored as given and resolved against the palette when painting. A system colour thus
// follows a palette change with no more than a repaint.
#define FLEX_COLOR(Setter, member)                                                                 \
    void FlexGrid::Setter(std::int32_t color) {                                                    \
        member = color;                                                                            \
        repaintGrid();                                                                             \
    }

FLEX_COLOR(setBackColor, m_backColor)
FLEX_COLOR(setForeColor, m_foreColor)
FLEX_COLOR(setBackColorFixed, m_backColorFixed)
FLEX_COLOR(setForeColorFixed, m_foreColorFixed)
FLEX_COLOR(setBackColorSel, m_backColorSel)
FLEX_COLOR(setForeColorSel, m_foreColorSel)
FLEX_COLOR(setBackColorBkg, m_backColorBkg)
FLEX_COLOR(setGridColor, m_gridColor)
FLEX_COLOR(setGridColorFixed, m_gridColorFixed)
#undef FLEX_COLOR

void FlexGrid::setGridLines(int lines) {
    checkRange(lines, flexGridNone, flexGridRaised);
    m_gridLines = lines;
    repaintGrid();
}

void FlexGrid::setScrollBars(int bars) {
    checkRange(bars, flexScrollBarNone, flexScrollBarBoth);
    m_scrollBars = bars;
    // The value is a set of bits, one for each bar. A bar that is allowed still shows just when
    // there is something to scroll to.
    setHorizontalScrollBarPolicy(bars & flexScrollBarHorizontal ? Qt::ScrollBarAsNeeded
                                                                : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(bars & flexScrollBarVertical ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
}

void FlexGrid::setSelectionMode(int mode) {
    checkRange(mode, flexSelectionFree, flexSelectionByColumn);
    m_selectionMode = mode;
    repaintGrid();
}

void FlexGrid::setHighLight(int mode) {
    checkRange(mode, flexHighlightNever, flexHighlightWithFocus);
    m_highLight = mode;
    repaintGrid();
}

void FlexGrid::setFocusRect(int mode) {
    checkRange(mode, flexFocusNone, flexFocusHeavy);
    m_focusRect = mode;
    repaintGrid();
}

void FlexGrid::setAllowUserResizing(int mode) {
    checkRange(mode, flexResizeNone, flexResizeBoth);
    // No repaint, as the mode matters to the mouse handlers alone.
    m_allowUserResizing = mode;
}

void FlexGrid::setMergeCells(int mode) {
    checkRange(mode, flexMergeNever, flexMergeRestrictAll);
    m_mergeCells = mode;
    repaintGrid();
}

int FlexGrid::BorderStyle() const {
    // The style has no field of its own: the frame holds it, and 0 means no frame.
    return frameShape() == QFrame::NoFrame ? 0 : 1;
}

void FlexGrid::setBorderStyle(int style) {
    checkRange(style, 0, 1);
    setFrameStyle(style ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void FlexGrid::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A negative height means not known, so the next layout reads the new font's metrics. It
        // has to go before structureChanged, which would otherwise work with the old height. The
        // shaped texts need no clearing, as they are looked up by font.
        m_defaultRowHeightPx = -1;
        structureChanged();
    } else if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        repaintGrid();
}

// ---- painting --------------------------------------------------------------

bool FlexGrid::mergesUp(int row, int col) const {
    // Tells whether a cell joins the one directly above it. Both must lie in a merging column, on
    // the same side of the heading boundary, and hold the same text; empty cells do not join. With
    // one fixed row, row 1 stays apart from row 0 even if the texts are equal. Formats are not
    // compared.
    if (m_mergeCells == flexMergeNever || m_mergeCells == flexMergeRestrictColumns)
        return false;
    if (row <= 0 || !m_cols[std::size_t(col)].merge ||
        (row < m_fixedRows) != (row - 1 < m_fixedRows))
        return false;
    const Cell *cell = cellAt(row, col);
    const Cell *above = cellAt(row - 1, col);
    if (!cell || !above || cell->text.isEmpty() || cell->text != above->text)
        return false;
    // Restricted merging: a cell joins the one above only where the cells of
    // the merging column to its left have joined too, so that groups nest.
    if (m_mergeCells == flexMergeRestrictRows || m_mergeCells == flexMergeRestrictAll)
        return col == 0 || !m_cols[std::size_t(col - 1)].merge || mergesUp(row, col - 1);
    return true;
}

// What every cell of one paint shares, looked up once per paint.
struct FlexGrid::PaintContext {
    QPalette palette;
    QFont font;
    QRect range;
    bool focused = false;
    bool highlight = false;
    // What the painter holds now, so that a run of cells alike sets it once.
    bool plainFont = false; // the grid's own font
    QColor textColour;      // invalid: not known
    // Fills and grid lines gathered over the paint: a run of cells alike is
    // one fill, and a grid line one rectangle, instead of three per cell.
    struct Fill {
        QRect rect;
        QRgb colour;
    };
    std::vector<Fill> backgrounds;
    std::vector<Fill> columnLines; // the vertical ones
    std::vector<Fill> rowLines;    // the horizontal ones
    // The current cell's inner rectangle and its text colour, when it shows
    // a focus rectangle.
    std::optional<std::pair<QRect, QColor>> focus;

    // Adds a rectangle, joined to the last one when it continues it.
    static void add(std::vector<Fill> &fills, const QRect &rect, const QColor &colour) {
        // Cells arrive column by column from top to bottom, so looking at the last entry is enough
        // to join a run. Two cells of one colour with the same left and right edge, at 20 to 39
        // and 40 to 59, become one fill from 20 to 59.
        const QRgb rgb = colour.rgba();
        if (!fills.empty()) {
            Fill &last = fills.back();
            if (last.colour == rgb && last.rect.left() == rect.left() &&
                last.rect.right() == rect.right() && last.rect.bottom() + 1 == rect.top()) {
                last.rect.setBottom(rect.bottom());
                return;
            }
        }
        fills.push_back({rect, rgb});
    }
};

namespace {

// Joins horizontal lines that continue each other on one row: the cells
// were visited column by column, so a row's pieces are apart in the list.
template <class Fill> void joinRows(std::vector<Fill> &lines) {
    // Sorting by row and then from left to right brings the pieces of one line next to each other,
    // so one pass can join them: 0 to 63 and 64 to 127 on one row become 0 to 127. Heights are not
    // compared, which is right for lines that are all one pixel high.
    std::stable_sort(lines.begin(), lines.end(), [](const Fill &a, const Fill &b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top()
                                            : a.rect.left() < b.rect.left();
    });
    std::vector<Fill> joined;
    for (const Fill &f : lines) {
        if (!joined.empty()) {
            Fill &last = joined.back();
            if (last.colour == f.colour && last.rect.top() == f.rect.top() &&
                last.rect.right() + 1 == f.rect.left()) {
                last.rect.setRight(f.rect.right());
                continue;
            }
        }
        joined.push_back(f);
    }
    lines = std::move(joined);
}

} // namespace

void FlexGrid::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    const QRect exposed = event->rect();
    // Covers the space beyond the last row and column, and fills the exposed area that Qt was told
    // not to erase.
    painter.fillRect(exposed, fromOleColor(m_backColorBkg, palette()));

    PaintContext context;
    context.palette = palette();
    context.font = font();
    // The highlight takes the range as shown, so that selecting by row or column colours whole
    // rows or columns.
    context.range = selectedRange(true);
    context.focused = hasFocus();
    context.highlight = m_highLight == flexHighlightAlways ||
                        (m_highLight == flexHighlightWithFocus && context.focused);

    struct Span {
        int index, start, size;
    };
    // Lays out the columns in view: headings from 0, then on from m_leftCol until the viewport is
    // full. It has to stay in step with colX and colAt, and the rows below with rowY and rowAt, or
    // clicks would land in another cell than the one painted.
    std::vector<Span> cols;
    int x = 0;
    for (int c = 0; c < m_fixedCols; ++c) {
        cols.push_back({c, x, colWidthPx(c)});
        x += colWidthPx(c);
    }
    for (int c = m_leftCol; c < Cols() && x < area.width(); ++c) {
        cols.push_back({c, x, colWidthPx(c)});
        x += colWidthPx(c);
    }
    std::vector<Span> rows;
    int y = 0;
    for (int r = 0; r < m_fixedRows; ++r) {
        rows.push_back({r, y, rowHeightPx(r)});
        y += rowHeightPx(r);
    }
    for (int r = m_topRow; r < Rows() && y < area.height(); ++r) {
        rows.push_back({r, y, rowHeightPx(r)});
        y += rowHeightPx(r);
    }

    // The cells to paint, merged neighbours as one.
    struct Shown {
        int row, col;
        QRect rect;
    };
    std::vector<Shown> shown;
    shown.reserve(cols.size() * rows.size());
    // Columns on the outside, rows within, so that the fills and vertical lines of a column follow
    // each other and PaintContext::add can join them.
    for (const Span &col : cols) {
        if (col.size <= 0 || col.start > exposed.right() || col.start + col.size <= exposed.left())
            continue;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].size <= 0)
                continue;
            // Equal neighbours of a merging column paint as one cell.
            std::size_t last = i;
            // Rows must follow each other in the grid as well as on screen, so the last heading
            // does not join a scrolled m_topRow. The search begins at the first row in view: if
            // rows 3 to 6 are equal and m_topRow is 5, rows 5 and 6 paint as one cell with the
            // text and format of row 5, and the text stays readable.
            while (m_mergeCells != flexMergeNever && last + 1 < rows.size() &&
                   rows[last + 1].index == rows[last].index + 1 &&
                   mergesUp(rows[last + 1].index, col.index))
                ++last;
            const QRect rect(col.start, rows[i].start, col.size,
                             rows[last].start + rows[last].size - rows[i].start);
            if (rect.intersects(exposed))
                shown.push_back({rows[i].index, col.index, rect});
            // Skips the rows just merged; the loop's own step then goes on to the one after them.
            i = last;
        }
    }
    // Cells do not overlap, and what a cell draws stays inside its lines:
    // the backgrounds first, then the contents, then the lines over them
    // paint what cell after cell would.
    for (const Shown &cell : shown)
        PaintContext::add(
            context.backgrounds, cell.rect,
            fromOleColor(cellColours(context, cell.row, cell.col).first, context.palette));
    for (const PaintContext::Fill &fill : context.backgrounds)
        painter.fillRect(fill.rect, QColor::fromRgba(fill.colour));
    for (const Shown &cell : shown)
        paintCell(painter, context, cell.row, cell.col, cell.rect);
    // The vertical lines were joined while they were gathered, so only the horizontal ones need
    // this pass.
    joinRows(context.rowLines);
    for (const auto *lines : {&context.columnLines, &context.rowLines})
        for (const PaintContext::Fill &line : *lines)
            painter.fillRect(line.rect, QColor::fromRgba(line.colour));
    if (context.focus)
        paintFocus(painter, context.focus->first, context.focus->second);
}

// Gives the back and text colour of a cell. Selection colours win over the cell's own, the cell's
// own over the grid's, and headings are not highlighted. The background pass and paintCell both
// ask here, which keeps fill and text matched.
std::pair<std::int32_t, std::int32_t> FlexGrid::cellColours(const PaintContext &context, int row,
                                                            int col) const {
    const bool fixed = row < m_fixedRows || col < m_fixedCols;
    const CellFormat *format = formatAt(row, col);
    const bool current = row == m_row && col == m_col;
    // In free selection the current cell keeps its normal colours, so it stands out within the
    // highlighted range; when selecting by row or column it is coloured with the rest. The
    // rectangle has columns as x, hence column before row.
    const bool selected = !fixed && context.highlight && context.range.contains(col, row) &&
                          (!current || m_selectionMode != flexSelectionFree);
    if (selected)
        return {m_backColorSel, m_foreColorSel};
    std::int32_t back = fixed ? m_backColorFixed : m_backColor;
    std::int32_t fore = fixed ? m_foreColorFixed : m_foreColor;
    if (format && format->back)
        back = format->back;
    if (format && format->fore)
        fore = format->fore;
    return {back, fore};
}

// Draws a cell's picture, text and heading edge over the background that paintEvent has already
// filled. Grid lines and the focus rectangle are only noted in the context, because they have to
// go on top of all the cells.
void FlexGrid::paintCell(QPainter &painter, PaintContext &context, int row, int col,
                         const QRect &rect) {
    const bool fixed = row < m_fixedRows || col < m_fixedCols;
    const CellFormat *format = formatAt(row, col);
    const bool lines = fixed || m_gridLines != flexGridNone;
    // Leaves out the right and bottom pixel, where the lines will go. Headings have lines whatever
    // GridLines says.
    const QRect inner = lines ? rect.adjusted(0, 0, -1, -1) : rect;
    const bool current = row == m_row && col == m_col;
    const std::int32_t fore = cellColours(context, row, col).second;
    const QPalette &pal = context.palette;

    if (format && format->picture && !format->picture->isNull()) {
        const QPixmap pixmap = format->picture->pixmap();
        const int a = format->pictureAlignment;
        if (a == flexPicAlignStretch) {
            painter.drawPixmap(inner, pixmap);
        } else if (a == flexPicAlignTile) {
            painter.drawTiledPixmap(inner, pixmap);
        } else {
            const QSize size = pixmap.deviceIndependentSize().toSize();
            // The nine positions are coded as for text: 8 gives 8 / 3 = 2, right, and 8 % 3 = 2,
            // bottom. A picture larger than the cell gets a negative offset when centred and is
            // clipped, so that it does not spill into its neighbours.
            const int px = a / 3 == 0   ? inner.left()
                           : a / 3 == 1 ? inner.left() + (inner.width() - size.width()) / 2
                                        : inner.right() + 1 - size.width();
            const int py = a % 3 == 0   ? inner.top()
                           : a % 3 == 1 ? inner.top() + (inner.height() - size.height()) / 2
                                        : inner.bottom() + 1 - size.height();
            painter.save();
            painter.setClipRect(inner);
            painter.drawPixmap(px, py, pixmap);
            painter.restore();
        }
    }

    const Cell *cell = cellAt(row, col);
    if (cell && !cell->text.isEmpty()) {
        QFont font = context.font;
        if (format) {
            font.setBold(format->bold);
            font.setItalic(format->italic);
            font.setUnderline(format->underline);
            font.setStrikeOut(format->strike);
        }
        // A plain cell can skip setting the font when the cell before it was plain too. A
        // formatted cell sets its own font and clears the flag, so the next plain cell sets the
        // grid's font again. Other code that changes the painter's font or pen between cells must
        // undo it, or these notes go wrong.
        if (format || !context.plainFont) {
            painter.setFont(font);
            context.plainFont = !format;
        }
        const QColor textColour = fromOleColor(fore, pal);
        if (textColour != context.textColour) {
            painter.setPen(textColour);
            context.textColour = textColour;
        }
        // The cell's own alignment comes first, then the heading alignment for fixed cells, then
        // the column's. A heading left at general goes to the left instead of being judged by its
        // text, so a heading such as "2024" does not jump to the right.
        int alignment = format && format->alignment >= 0 ? format->alignment
                        : fixed                          ? FixedAlignment(col)
                                                         : m_cols[std::size_t(col)].alignment;
        if (fixed && alignment == flexAlignGeneral)
            alignment = flexAlignLeftCenter;
        drawCellText(painter, *cell, font, inner.adjusted(TextMarginPx, 0, -TextMarginPx, 0), inner,
                     alignmentFlags(alignment, cell->text));
    }

    if (lines) {
        // One-pixel lines as filled rectangles: the same pixels, at a fraction
        // of what the line rasterizer costs for each cell.
        const QColor line = fromOleColor(fixed ? m_gridColorFixed : m_gridColor, pal);
        PaintContext::add(context.columnLines, QRect(rect.right(), rect.top(), 1, rect.height()),
                          line);
        // Added without trying to join: in the column-by-column order the next piece lies a row
        // further down, not beside this one. joinRows puts them together after the last cell.
        context.rowLines.push_back(
            {QRect(rect.left(), rect.bottom(), rect.width(), 1), line.rgba()});
        // A light top and left edge makes headings look raised. Both stop one pixel short, where
        // the right and bottom lines run.
        if (fixed && m_gridLines != flexGridFlat) {
            const QColor light = pal.color(QPalette::Light);
            painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), light);
            painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), light);
        }
    }

    // The focus rectangle goes over the lines, once they are drawn.
    if (current && !fixed && context.focused && m_focusRect != flexFocusNone)
        context.focus = {inner, fromOleColor(fore, pal)};
}

// Changes the painter's pen without noting it in the paint context, so it has to come after the
// last cell. A one-pixel outline reaches one pixel beyond the rectangle's size, so that is taken
// off; the two-pixel pen lies across the edge and is moved in by one to stay within the cell.
void FlexGrid::paintFocus(QPainter &painter, const QRect &inner, const QColor &colour) const {
    QPen pen(colour);
    if (m_focusRect == flexFocusLight) {
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(inner.adjusted(0, 0, -1, -1));
    } else {
        pen.setWidth(2);
        painter.setPen(pen);
        painter.drawRect(inner.adjusted(1, 1, -1, -1));
    }
}

// A text as painting needs it: laid out on one line, and its extent.
struct FlexGrid::ShapedText {
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0; // the extent of the inked text
    qreal height = 0;
    qreal advance = 0; // where a following text would start
};

std::shared_ptr<const FlexGrid::ShapedText> FlexGrid::shapedText(const QString &text,
                                                                 const QFont &font) const {
    // A few fonts (the grid's, and its bold or italic cells'), a bounded
    // number of texts each.
    constexpr std::size_t MaxFonts = 4;
    constexpr qsizetype MaxTexts = 2048;
    auto set = std::find_if(m_shapedTexts.begin(), m_shapedTexts.end(),
                            [&](const ShapedTexts &s) { return s.font == font; });
    if (set == m_shapedTexts.end()) {
        // The set that was added first makes room for a new font. Cells that still use a shape
        // from it are not affected, since they share ownership of it.
        if (m_shapedTexts.size() >= MaxFonts)
            m_shapedTexts.erase(m_shapedTexts.begin());
        m_shapedTexts.push_back({font, {}});
        // Adding or removing a set may have moved the others, so the iterator is taken anew.
        set = m_shapedTexts.end() - 1;
    }
    if (const auto known = set->byText.constFind(text); known != set->byText.constEnd())
        return *known;
    // A full set is emptied as a whole rather than entry by entry; the texts still in use come
    // back as they are drawn.
    if (set->byText.size() >= MaxTexts)
        set->byText.clear();
    // One line: breaks show as spaces, as a single-line text draw shows them.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    auto layout = std::make_unique<QTextLayout>(line, font);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    // A width far beyond a normal cell keeps the text from wrapping, so the first line holds all
    // of it and can be measured and drawn alone.
    layout->createLine().setLineWidth(0x01000000);
    layout->endLayout();
    auto shaped = std::make_shared<ShapedText>();
    const QTextLine first = layout->lineAt(0);
    shaped->width = first.naturalTextWidth();
    shaped->height = first.height();
    shaped->advance = first.horizontalAdvance();
    shaped->layout = std::move(layout);
    // Stored under the original text with its breaks, as that is what the lookup above uses.
    set->byText.insert(text, shaped);
    return shaped;
}

// Tells what a cell shows on screen without painting it: the full text when it fits, otherwise the
// same '#' signs or shortened text that drawCellText would draw. Row and column are not checked,
// so they must be valid.
QString FlexGrid::ShownText(int row, int col) const {
    const Cell *cell = cellAt(row, col);
    if (!cell || cell->text.isEmpty())
        return {};
    const bool lines = row < m_fixedRows || col < m_fixedCols || m_gridLines != flexGridNone;
    // Must match the box paintCell hands to drawCellText. A column of 64 pixels with lines leaves
    // 64 - 1 - 4 = 59.
    const int room = colWidthPx(col) - (lines ? 1 : 0) - 2 * TextMarginPx;
    QFont font = this->font();
    if (const CellFormat *format = formatAt(row, col)) {
        font.setBold(format->bold);
        font.setItalic(format->italic);
    }
    if (shapedText(cell->text, font)->width <= room)
        return cell->text;
    return cutVisibly(cell->text, font, room);
}

void FlexGrid::drawCellText(QPainter &painter, const Cell &cell, const QFont &font,
                            const QRect &box, const QRect &inner, int flags) {
    // The cell keeps its shape, so that repeated paints skip even the lookup by text. Only the
    // font is compared here, so a change of the cell's text has to drop the shape along with it.
    if (!cell.shaped || cell.shapedFont != font) {
        cell.shaped = shapedText(cell.text, font);
        cell.shapedFont = font;
    }
    const ShapedText &text = *cell.shaped;
    // Placed as a plain text draw places it: the height and the cut by the
    // text's extent, the horizontal place by its advance.
    const qreal width = text.width;
    const qreal height = text.height;
    // A text wider than its box is never cut at the margin, where the part
    // left could read as another value: it shows that it goes on.
    if (width > box.width()) {
        painter.save();
        painter.setClipRect(box);
        // This path draws with the font and pen the painter holds, so paintCell must have set both
        // before the call.
        painter.drawText(box, flags | Qt::TextSingleLine, cutVisibly(cell.text, font, box.width()));
        painter.restore();
        return;
    }
    // Works out where the text's extent would lie, to see whether it stays in the box. The width
    // is known to fit by now, so it is the height that can fail: a 16 pixel text centred in 14
    // pixels starts at -1 and has to be clipped.
    qreal x = 0, y = 0;
    if (flags & Qt::AlignBottom)
        y = box.height() - height;
    else if (flags & Qt::AlignVCenter)
        y = (box.height() - height) / 2;
    if (flags & Qt::AlignRight)
        x = box.width() - width;
    else if (flags & Qt::AlignHCenter)
        x = (box.width() - width) / 2;
    // Text wider than its box is cut at the box's margin, else at the cell.
    const bool fits = QRectF(box).contains(QRectF(box.x() + x, box.y() + y, width, height));
    // A text that fits its box needs no clip: the clip costs more than the
    // text when a grid paints hundreds of short cells.
    if (!fits)
        painter.setClipRect(box);
    // The place is now worked out again from the advance, which is what the text is actually drawn
    // by.
    const qreal advance = text.advance;
    if (flags & Qt::AlignRight)
        x = box.width() - advance;
    else if (flags & Qt::AlignHCenter)
        x = (box.width() - advance) / 2;
    else
        x = 0;
    const QPointF at(box.x() + x, box.y() + y);
    text.layout->lineAt(0).draw(&painter, at);
    if (!fits)
        painter.setClipping(false);
}

// ---- mouse -----------------------------------------------------------------

std::int16_t FlexGrid::buttonOf(Qt::MouseButtons buttons) {
    // Left is 1, right 2 and middle 4, added up when several are held. Press and release pass the
    // one button that changed, moves pass those held down.
    return std::int16_t((buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
                        (buttons & Qt::MiddleButton ? 4 : 0));
}

std::int16_t FlexGrid::shiftOf(Qt::KeyboardModifiers modifiers) {
    // Shift is 1, Ctrl 2 and Alt 4. navigate tests the first two bits, so the values must stay as
    // they are.
    return std::int16_t((modifiers & Qt::ShiftModifier ? 1 : 0) |
                        (modifiers & Qt::ControlModifier ? 2 : 0) |
                        (modifiers & Qt::AltModifier ? 4 : 0));
}

// Runs before the mouse events are raised, so that their handlers already find the cell under the
// mouse. Outside the cells a value is -1.
void FlexGrid::trackMouse(const QPoint &pos) {
    m_mouseRow = rowAt(pos.y());
    m_mouseCol = colAt(pos.x());
}

int FlexGrid::resizeHandleCol(const QPoint &pos) const {
    // Columns can be grabbed in the heading rows alone, so a press in the body selects cells even
    // when it is next to an edge.
    if (!(m_allowUserResizing & flexResizeColumns) || rowAt(pos.y()) >= m_fixedRows ||
        rowAt(pos.y()) < 0)
        return -1;
    // The column whose right edge is under the mouse (the last of several
    // hidden ones, so that a hidden column can be pulled open).
    int found = -1;
    for (int c = 0; c < Cols(); ++c) {
        const int x = colX(c);
        if (x < 0)
            continue;
        // An edge at 128 is caught from 125 to 131. The search goes on after a hit, since a later
        // column may share the edge, and ends at a column starting beyond reach.
        if (std::abs(pos.x() - (x + colWidthPx(c))) <= ResizeGripPx)
            found = c;
        else if (x > pos.x() + ResizeGripPx)
            break;
    }
    return found;
}

int FlexGrid::resizeHandleRow(const QPoint &pos) const {
    if (!(m_allowUserResizing & flexResizeRows) || colAt(pos.x()) >= m_fixedCols ||
        colAt(pos.x()) < 0)
        return -1;
    int found = -1;
    for (int r = 0; r < Rows(); ++r) {
        const int y = rowY(r);
        if (y < 0) {
            // Rows between the headings and m_topRow have no place but others follow them, so they
            // are passed over. From m_topRow on, no place means below the viewport, and stopping
            // there spares a walk over the rest of a long grid.
            if (r >= m_topRow)
                break;
            continue;
        }
        if (std::abs(pos.y() - (y + rowHeightPx(r))) <= ResizeGripPx)
            found = r;
        else if (y > pos.y() + ResizeGripPx)
            break;
    }
    return found;
}

void FlexGrid::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    trackMouse(pos);
    std::int16_t button = buttonOf(event->button());
    std::int16_t shift = shiftOf(event->modifiers());
    float x = toTwipsX(pos.x());
    float y = toTwipsY(pos.y());
    // Raised for any button and before the grid acts on the press. Selecting and resizing below
    // are for the left button.
    MouseDown.raise(button, shift, x, y);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_doubleClicked = false;
    // A drag on an edge comes before selecting a heading. The field is -1 when no edge was hit,
    // which is how mouseMoveEvent knows that no resizing is under way.
    if ((m_resizingCol = resizeHandleCol(pos)) >= 0) {
        m_resizeOrigin = pos.x();
        m_resizeStart = colWidthPx(m_resizingCol);
        return;
    }
    if ((m_resizingRow = resizeHandleRow(pos)) >= 0) {
        m_resizeOrigin = pos.y();
        m_resizeStart = rowHeightPx(m_resizingRow);
        return;
    }
    const int row = m_mouseRow;
    const int col = m_mouseCol;
    if (row < 0 || col < 0 || Rows() <= m_fixedRows || Cols() <= m_fixedCols)
        return;
    if (row >= m_fixedRows && col >= m_fixedCols) {
        // Shift keeps the current cell and moves the other end of the selection to the clicked
        // one; a plain click makes that cell current and starts a new selection from it.
        if (event->modifiers() & Qt::ShiftModifier)
            moveTo(m_row, m_col, row, col, true, true);
        else
            moveTo(row, col, row, col, true);
        m_selecting = true;
    } else if (m_allowBigSelection) {
        // A heading selects its whole column or row; the corner selects all.
        if (row < m_fixedRows && col >= m_fixedCols)
            moveTo(m_fixedRows, col, Rows() - 1, col, false);
        else if (col < m_fixedCols && row >= m_fixedRows)
            moveTo(row, m_fixedCols, row, Cols() - 1, false);
        else
            moveTo(m_fixedRows, m_fixedCols, Rows() - 1, Cols() - 1, false);
    }
}

void FlexGrid::mouseMoveEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    trackMouse(pos);
    std::int16_t button = buttonOf(event->buttons());
    std::int16_t shift = shiftOf(event->modifiers());
    float x = toTwipsX(pos.x());
    float y = toTwipsY(pos.y());
    MouseMove.raise(button, shift, x, y);
    if (m_resizingCol >= 0) {
        // Measured from the position and size at the press, not from the last move, so rounding to
        // twips does not add up. Pressed at 128 on a 64 pixel column, the mouse at 148 gives 64 +
        // 20 = 84. Dragging past the left edge stops at 0, which hides the column.
        const int px = std::max(0, m_resizeStart + pos.x() - m_resizeOrigin);
        setColWidth(m_resizingCol, int(std::lround(pixelsToTwipsX(px))));
        return;
    }
    if (m_resizingRow >= 0) {
        const int px = std::max(0, m_resizeStart + pos.y() - m_resizeOrigin);
        setRowHeight(m_resizingRow, int(std::lround(pixelsToTwipsY(px))));
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        const int row = m_mouseRow;
        const int col = m_mouseCol;
        // Acts when the mouse reaches another cell, not on each pixel, and ignores headings and
        // the outside, where the tracked row or column is too low.
        if (row >= m_fixedRows && col >= m_fixedCols && (row != m_rowSel || col != m_colSel))
            moveTo(m_row, m_col, row, col, true, true);
        return;
    }
    if (resizeHandleCol(pos) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (resizeHandleRow(pos) >= 0)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    trackMouse(pos);
    // Decided before the state below is reset. A release counts as a click when the left button
    // was pressed here and no double click came in between, so the release that ends a double
    // click raises DblClick's counterpart MouseUp but no second Click.
    const bool click = event->button() == Qt::LeftButton && m_pressed && !m_doubleClicked;
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        m_selecting = false;
        // The drag state is cleared before MouseUp and Click are raised, so their handlers find
        // the grid at rest.
        m_resizingCol = m_resizingRow = -1;
        m_doubleClicked = false;
    }
    std::int16_t button = buttonOf(event->button());
    std::int16_t shift = shiftOf(event->modifiers());
    float x = toTwipsX(pos.x());
    float y = toTwipsY(pos.y());
    MouseUp.raise(button, shift, x, y);
    if (click)
        Click.raise();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    trackMouse(event->position().toPoint());
    if (event->button() != Qt::LeftButton)
        return;
    m_doubleClicked = true;
    DblClick.raise();
}

// ---- keyboard and focus ----------------------------------------------------

namespace {

// Key codes of the keys that are neither letters, digits nor function keys;
// the keypad's own codes where it has them. Shifted characters report the
// key they are on (a US layout: "+" is on the "=" key).
struct KeyCodeEntry {
    int key;
    std::int16_t code;
    std::int16_t keypadCode;
};

// Searched from the top by Qt key. The second number is used for the main keys and the third for
// the keypad: "-" gives 189 on the main keys and 109 on the keypad.
constexpr KeyCodeEntry KeyCodes[] = {
    {Qt::Key_Backspace, 8, 8},
    {Qt::Key_Tab, 9, 9},
    {Qt::Key_Backtab, 9, 9},
    {Qt::Key_Return, 13, 13},
    {Qt::Key_Enter, 13, 13},
    {Qt::Key_Shift, 16, 16},
    {Qt::Key_Control, 17, 17},
    {Qt::Key_Alt, 18, 18},
    {Qt::Key_Pause, 19, 19},
    {Qt::Key_CapsLock, 20, 20},
    {Qt::Key_Escape, 27, 27},
    {Qt::Key_Space, 32, 32},
    {Qt::Key_PageUp, 33, 33},
    {Qt::Key_PageDown, 34, 34},
    {Qt::Key_End, 35, 35},
    {Qt::Key_Home, 36, 36},
    {Qt::Key_Left, 37, 37},
    {Qt::Key_Up, 38, 38},
    {Qt::Key_Right, 39, 39},
    {Qt::Key_Down, 40, 40},
    {Qt::Key_Insert, 45, 45},
    {Qt::Key_Delete, 46, 46},
    {Qt::Key_NumLock, 144, 144},
    {Qt::Key_ScrollLock, 145, 145},
    {Qt::Key_ParenRight, 48, 48},
    {Qt::Key_Exclam, 49, 49},
    {Qt::Key_At, 50, 50},
    {Qt::Key_NumberSign, 51, 51},
    {Qt::Key_Dollar, 52, 52},
    {Qt::Key_Percent, 53, 53},
    {Qt::Key_AsciiCircum, 54, 54},
    {Qt::Key_Ampersand, 55, 55},
    {Qt::Key_Asterisk, 56, 106},
    {Qt::Key_ParenLeft, 57, 57},
    {Qt::Key_Plus, 187, 107},
    {Qt::Key_Equal, 187, 187},
    {Qt::Key_Minus, 189, 109},
    {Qt::Key_Underscore, 189, 189},
    {Qt::Key_Period, 190, 110},
    {Qt::Key_Greater, 190, 190},
    {Qt::Key_Slash, 191, 111},
    {Qt::Key_Question, 191, 191},
    {Qt::Key_Comma, 188, 188},
    {Qt::Key_Less, 188, 188},
    {Qt::Key_Semicolon, 186, 186},
    {Qt::Key_Colon, 186, 186},
    {Qt::Key_QuoteLeft, 192, 192},
    {Qt::Key_AsciiTilde, 192, 192},
    {Qt::Key_BracketLeft, 219, 219},
    {Qt::Key_BraceLeft, 219, 219},
    {Qt::Key_Backslash, 220, 220},
    {Qt::Key_Bar, 220, 220},
    {Qt::Key_BracketRight, 221, 221},
    {Qt::Key_BraceRight, 221, 221},
    {Qt::Key_Apostrophe, 222, 222},
    {Qt::Key_QuoteDbl, 222, 222},
};

} // namespace

// Letters and main digits have the same number in Qt, so they pass unchanged. Keypad digits start
// at 96, making its 5 a 101, and function keys at 112. A key found nowhere gives 0, for which
// KeyDown and KeyUp are not raised.
std::int16_t FlexGrid::keyCodeOf(const QKeyEvent *event) {
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::int16_t(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return std::int16_t(keypad ? 96 + (key - Qt::Key_0) : key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return std::int16_t(112 + (key - Qt::Key_F1));
    for (const KeyCodeEntry &entry : KeyCodes)
        if (entry.key == key)
            return keypad ? entry.keypadCode : entry.code;
    return 0;
}

// Goes to the next row that is not hidden: from 5 upwards with row 4 at height 0 it gives 3. With
// nothing left in that direction it returns its start. The start may lie just outside the grid, as
// Home and End use it, and in that case the result can be outside too.
int FlexGrid::stepRow(int from, int step) const {
    int row = from + step;
    while (row >= m_fixedRows && row < Rows() && rowHeightPx(row) == 0)
        row += step;
    return row >= m_fixedRows && row < Rows() ? row : from;
}

int FlexGrid::stepCol(int from, int step) const {
    int col = from + step;
    while (col >= m_fixedCols && col < Cols() && colWidthPx(col) == 0)
        col += step;
    return col >= m_fixedCols && col < Cols() ? col : from;
}

void FlexGrid::navigate(int keyCode, int shift) {
    if (Rows() <= m_fixedRows || Cols() <= m_fixedCols)
        return;
    // Extending goes on from the selection's moving end, otherwise the step starts at the current
    // cell.
    const bool extend = shift & 1;
    const bool control = shift & 2;
    // The current cell may stand on a heading when code put it there.
    const int baseRow = std::max(m_fixedRows, extend ? m_rowSel : m_row);
    const int baseCol = std::max(m_fixedCols, extend ? m_colSel : m_col);
    int row = baseRow;
    int col = baseCol;
    switch (keyCode) {
    case 38:
        row = stepRow(baseRow, -1);
        break;
    case 40:
        row = stepRow(baseRow, 1);
        break;
    case 37:
        col = stepCol(baseCol, -1);
        break;
    case 39:
        col = stepCol(baseCol, 1);
        break;
    case 33:
        // Pages are as many rows as fit whole at present, and stop at the first row below the
        // headings or at the last row instead of staying put.
        row = std::max(m_fixedRows, baseRow - pageRows());
        break;
    case 34:
        row = std::min(Rows() - 1, baseRow + pageRows());
        break;
    case 36:
        // Starts one before the first column that can scroll, so that the step lands on the first
        // one not hidden. End does the same from one past the last, and Ctrl adds the row.
        col = stepCol(m_fixedCols - 1, 1);
        if (control)
            row = stepRow(m_fixedRows - 1, 1);
        break;
    case 35:
        col = stepCol(Cols(), -1);
        if (control)
            row = stepRow(Rows(), -1);
        break;
    default:
        return;
    }
    // stepRow and stepCol give their start back when nothing is in that direction.
    if (row < m_fixedRows || row >= Rows())
        row = baseRow;
    if (col < m_fixedCols || col >= Cols())
        col = baseCol;
    // With Shift the current cell stays and the view follows the moving end; otherwise the
    // selection collapses onto the new cell.
    if (extend)
        moveTo(m_row, m_col, row, col, true, true);
    else
        moveTo(row, col, row, col, true);
}

void FlexGrid::keyPressEvent(QKeyEvent *event) {
    std::int16_t keyCode = keyCodeOf(event);
    std::int16_t shift = shiftOf(event->modifiers());
    if (keyCode != 0) {
        KeyDown.raise(keyCode, shift);
        // Tested again because a KeyDown handler can set the code to 0 to keep the grid from
        // moving, or to another key to make it move differently.
        if (keyCode != 0)
            navigate(keyCode, shift);
    }
    // Every character a key makes, control characters such as Enter, Escape
    // and Ctrl+letters included.
    const QString text = event->text();
    // One UTF-16 unit is reported, the first of the key's text. A key that makes no text, such as
    // an arrow, gives 0 and raises no KeyPress.
    const char16_t character = text.isEmpty() ? 0 : text.at(0).unicode();
    if (character != 0 && character != 0x7f && character != u'\t') {
        std::int16_t ascii = std::int16_t(character);
        KeyPress.raise(ascii);
    }
    event->accept();
}

void FlexGrid::keyReleaseEvent(QKeyEvent *event) {
    std::int16_t keyCode = keyCodeOf(event);
    std::int16_t shift = shiftOf(event->modifiers());
    if (keyCode != 0)
        KeyUp.raise(keyCode, shift);
    event->accept();
}

// The focus coming and going with the window's activation, or with a popup,
// is no move of the focus between controls.
static bool movesBetweenControls(const QFocusEvent *event) {
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

void FlexGrid::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    // The highlight and the focus rectangle may depend on the focus, so the grid repaints for any
    // change of focus, also when no event is raised for it.
    repaintGrid();
    if (movesBetweenControls(event))
        GotFocus.raise();
}

void FlexGrid::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    repaintGrid();
    if (movesBetweenControls(event))
        LostFocus.raise();
}

} // namespace forms
