/*
 * Wraps a FlexGrid so that data cells count from 1 whether or not a caption row or column is
 * shown, and lays one line edit over the current cell. Callers' indexes are shifted by rowOffset
 * and colOffset on their way to the inner grid. Grid events lead to ShowCellEditor, which first
 * commits the cell edited before through closeEditor and then opens on the new one. The property
 * bag methods save and restore the look, the size and the texts, and reading depends on the order
 * of its steps.
 */
#include "rok2/propertypages/grd.h"

#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/propertybag.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/propertypages/cellmoves.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <functional>

namespace rok2 {

grd::grd(QWidget *parent) : QWidget(parent) {
    m_grid = forms::FlexGrid::create(this);
    // Matches m_captionCol, which starts false: inner column 0 is then the first data column.
    m_grid->setFixedCols(0);
    m_grid->setCols(1);
    m_grid->setRows(3); // the caption row and two data rows
    m_editor = new QLineEdit(QStringLiteral("Text1"), this);
    m_editor->hide();
    m_editor->installEventFilter(this);
    // EnterCell moves the editor along with the current cell, and GotFocus hands the grid's focus
    // on to it.
    m_grid->EnterCell.connect([this] { vb::resumeNext([&] { ShowCellEditor(true); }); });
    m_grid->GotFocus.connect([this] { vb::resumeNext([&] { ShowCellEditor(true); }); });
    // Scrolling changes LeftCol or TopRow, so ShowCellEditor places the editor anew, or closes it
    // when the cell has left the view.
    m_grid->Scroll.connect([this] { vb::resumeNext([&] { ShowCellEditor(true); }); });
    m_grid->SelChange.connect([this] {
        // The page's own grid follows the form it is placed on, if any.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (const auto form = forms::Form::forWindow(w)) {
                // Only the nearest form up the parent chain is asked; in user mode the selection
                // stays as it is.
                if (!form->UserMode())
                    m_grid->takeHeadingsOfWholeSelection();
                return;
            }
    });
}

grd::~grd() = default;

void grd::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_grid->setGeometry(rect());
}

// The lower bounds of the result say whether captions are in it. With the caption row shown, two
// data rows and one column, Value(-2, -2) gives rows 0 to 2, each with cells 1 to 1; Value() gives
// rows 1 to 2.
vb::Variant grd::Value(std::int32_t row, std::int32_t col) const {
    if (row >= 0 || col >= 0)
        return m_grid->TextMatrix(row - rowOffset(), col - colOffset());
    const int firstRow = (row == -2 && m_captionRow) ? 0 : 1;
    const int firstCol = (col == -2 && m_captionCol) ? 0 : 1;
    // Without data rows Value() raises error 9, while Value(-2, -2) still returns the caption row
    // if one is shown and there is a column.
    if (Rows() < firstRow || Cols() < firstCol)
        vb::raiseError(9); // an empty array is never made
    std::vector<vb::Variant> rows;
    for (int r = firstRow; r <= Rows(); ++r) {
        std::vector<vb::Variant> cells;
        for (int c = firstCol; c <= Cols(); ++c)
            cells.emplace_back(m_grid->TextMatrix(r - rowOffset(), c - colOffset()));
        rows.push_back(vb::Variant::array(std::move(cells), firstCol));
    }
    return vb::Variant::array(std::move(rows), firstRow);
}

// An array is written cell by cell through a nested call, its own bounds serving as row and column
// numbers, so the result of Value goes back to the cells it came from. The row and col arguments
// count only for a single value.
void grd::setValue(const vb::Variant &value, std::int32_t row, std::int32_t col) {
    if (value.isArray()) {
        if (Rows() < value.uBound())
            setRows(value.uBound());
        for (std::int32_t i = value.lBound(); i <= value.uBound(); ++i) {
            const vb::Variant &cells = value.at(i);
            // Rows may differ in length; the grid ends up as wide as the longest.
            if (Cols() < cells.uBound())
                setCols(cells.uBound());
            for (std::int32_t j = cells.lBound(); j <= cells.uBound(); ++j)
                setValue(cells.at(j), i, j);
        }
        return;
    }
    m_grid->setTextMatrix(row - rowOffset(), col - colOffset(), vb::CStr(value));
}

// Counts data rows only. With the caption row shown, three inner rows are two here, and setRows(0)
// leaves one inner row.
std::int32_t grd::Rows() const {
    return m_grid->Rows() - (m_captionRow ? 1 : 0);
}
void grd::setRows(std::int32_t rows) {
    m_grid->setRows(rows + (m_captionRow ? 1 : 0));
}
std::int32_t grd::Cols() const {
    return m_grid->Cols() - (m_captionCol ? 1 : 0);
}
void grd::setCols(std::int32_t cols) {
    m_grid->setCols(cols + (m_captionCol ? 1 : 0));
}

// The inner row count does not change, so the number of data rows does: three inner rows are two
// data rows with the caption on and three with it off. Set the captions before the sizes.
void grd::setCaptionRow(bool on) {
    m_captionRow = on;
    m_grid->setFixedRows(on ? 1 : 0);
}

void grd::setCaptionCol(bool on) {
    m_captionCol = on;
    m_grid->setFixedCols(on ? 1 : 0);
}

// With the caption row hidden, inner row 0 is row 1; with it shown, inner row 1 is row 1.
std::int32_t grd::Row() const {
    return m_grid->Row() + rowOffset();
}
void grd::setRow(std::int32_t row) {
    m_grid->setRow(row - rowOffset());
}
std::int32_t grd::Col() const {
    return m_grid->Col() + colOffset();
}
void grd::setCol(std::int32_t col) {
    m_grid->setCol(col - colOffset());
}

namespace {

// The sizes of a grid's columns or rows as an array indexed by logical
// index, from `offset` (0 with the caption shown) to `last`.
vb::Variant sizesOf(int offset, int last, const std::function<int(int)> &inner) {
    std::vector<vb::Variant> sizes;
    for (int i = offset; i <= last; ++i)
        sizes.emplace_back(std::int32_t(inner(i - offset)));
    return vb::Variant::array(std::move(sizes), offset);
}

// Sets each size the array holds; anything but an array is ignored, and
// the first size refused ends the loop.
void setSizes(const vb::Variant &sizes, int offset, const std::function<void(int, int)> &inner) {
    if (!sizes.isArray())
        return;
    vb::resumeNext([&] {
        for (std::int32_t i = sizes.lBound(); i <= sizes.uBound(); ++i)
            inner(i - offset, vb::CLng(sizes.at(i)));
    });
}

} // namespace

vb::Variant grd::ColWidths() const {
    return sizesOf(colOffset(), Cols(), [&](int c) { return m_grid->ColWidth(c); });
}

void grd::setColWidths(const vb::Variant &widths) {
    setSizes(widths, colOffset(), [&](int c, int w) { m_grid->setColWidth(c, w); });
}

vb::Variant grd::RowWidths() const {
    return sizesOf(rowOffset(), Rows(), [&](int r) { return m_grid->RowHeight(r); });
}

void grd::setRowWidths(const vb::Variant &heights) {
    setSizes(heights, rowOffset(), [&](int r, int h) { m_grid->setRowHeight(r, h); });
}

std::int32_t grd::BackColor() const {
    return m_grid->BackColor();
}
void grd::setBackColor(std::int32_t color) {
    m_grid->setBackColor(color);
}
std::int32_t grd::ForeColor() const {
    return m_grid->ForeColor();
}
void grd::setForeColor(std::int32_t color) {
    m_grid->setForeColor(color);
}
bool grd::Enabled() const {
    return m_grid->isEnabled();
}
void grd::setEnabled(bool enabled) {
    m_grid->setEnabled(enabled);
}
QFont grd::Font() const {
    return m_grid->font();
}
void grd::setFont(const QFont &font) {
    m_grid->setFont(font);
    // The editor shares the grid's font, so a text looks the same while it is edited.
    m_editor->setFont(font);
}
std::int32_t grd::BorderStyle() const {
    return m_grid->BorderStyle();
}
void grd::setBorderStyle(std::int32_t style) {
    m_grid->setBorderStyle(style);
}
void grd::Refresh() {
    m_grid->Refresh();
}

namespace {

// In an OLE colour the high bit marks the low part as the index of a system colour, so these
// defaults follow the user's colour scheme.
constexpr std::int32_t WindowBackground = std::int32_t(0x80000005);
constexpr std::int32_t WindowText = std::int32_t(0x80000008);

} // namespace

void grd::WriteProperties(forms::PropertyBag &bag, const QFont &ambientFont) const {
    // Every write ignores its errors, so one refused value loses no other.
    const auto write = [&](const char *key, const std::function<vb::Variant()> &value,
                           const vb::Variant &fallback) {
        // The value is fetched inside the guarded call, so an error in a getter, such as Value on
        // a grid without columns, is ignored too.
        vb::resumeNext([&] { bag.WriteProperty(QString::fromLatin1(key), value(), fallback); });
    };
    const auto stored = [](vb::Variant a) { return rok2::valueUtility().ArrayToStored(a); };
    const vb::Variant null = vb::Variant(vb::Null);
    write(
        "BackColor", [&] { return vb::Variant(BackColor()); }, vb::Variant(WindowBackground));
    write(
        "ForeColor", [&] { return vb::Variant(ForeColor()); }, vb::Variant(WindowText));
    write(
        "Enabled", [&] { return vb::Variant(Enabled()); }, vb::Variant(true));
    write(
        "Font", [&] { return vb::Variant(Font().toString()); },
        vb::Variant(ambientFont.toString()));
    write(
        "BorderStyle", [&] { return vb::Variant(BorderStyle()); }, vb::Variant(std::int32_t(1)));
    write(
        "ColWidths", [&] { return stored(ColWidths()); }, null);
    write(
        "RowWidths", [&] { return stored(RowWidths()); }, null);
    write(
        "Value", [&] { return stored(Value(-2, -2)); }, null);
    // The defaults here must equal the fallbacks in ReadProperties: a value left out because it is
    // the default comes back as the fallback.
    write(
        "Rows", [&] { return vb::Variant(Rows()); }, vb::Variant(std::int32_t(2)));
    write(
        "Cols", [&] { return vb::Variant(Cols()); }, vb::Variant(std::int32_t(1)));
    write(
        "CaptionRow", [&] { return vb::Variant(CaptionRow()); }, vb::Variant(true));
    write(
        "CaptionCol", [&] { return vb::Variant(CaptionCol()); }, vb::Variant(false));
}

// The order matters. The captions come before Rows and Cols because setRows and setCols add the
// caption to the count; the sizes and texts follow once the cells exist. Each step ignores its own
// error, so a bad entry does not stop the later ones.
void grd::ReadProperties(const forms::PropertyBag &bag, const QFont &ambientFont) {
    const auto read = [&](const char *key, const vb::Variant &fallback) {
        return bag.ReadProperty(QString::fromLatin1(key), fallback);
    };
    const auto array = [&](const char *key) {
        vb::Variant stored = read(key, vb::Variant(vb::Null));
        return rok2::valueUtility().ArrayFromStored(stored);
    };
    vb::resumeNext([&] { setBackColor(vb::CLng(read("BackColor", WindowBackground))); });
    vb::resumeNext([&] { setForeColor(vb::CLng(read("ForeColor", WindowText))); });
    vb::resumeNext([&] { setEnabled(vb::CBool(read("Enabled", true))); });
    vb::resumeNext([&] {
        QFont font = ambientFont;
        font.fromString(vb::CStr(read("Font", ambientFont.toString())));
        setFont(font);
    });
    vb::resumeNext([&] { setBorderStyle(vb::CLng(read("BorderStyle", std::int32_t(1)))); });
    vb::resumeNext([&] { setCaptionRow(vb::CBool(read("CaptionRow", true))); });
    vb::resumeNext([&] { setCaptionCol(vb::CBool(read("CaptionCol", false))); });
    vb::resumeNext([&] { setRows(vb::CLng(read("Rows", std::int32_t(2)))); });
    vb::resumeNext([&] { setCols(vb::CLng(read("Cols", std::int32_t(1)))); });
    vb::resumeNext([&] { setColWidths(array("ColWidths")); });
    vb::resumeNext([&] { setRowWidths(array("RowWidths")); });
    vb::resumeNext([&] { setValue(array("Value")); });
}

void grd::ShowCellEditor(bool show) {
    if (m_busy)
        return;
    forms::FlexGrid &g = *m_grid;
    // An editor cannot stand over a cell scrolled out of view, so the request becomes a close,
    // which still commits the text.
    if (show && (!g.ColIsVisible(g.Col()) || !g.RowIsVisible(g.Row())))
        show = false;
    if (!show) {
        closeEditor();
        return;
    }
    // Already open on this cell at this scroll position. Going on would commit the text and raise
    // Change although nothing has moved.
    if (m_shown && m_edCol == g.Col() && m_edRow == g.Row() && m_edLeftCol == g.LeftCol() &&
        m_edTopRow == g.TopRow())
        return;
    // Must come before the position is overwritten, since closeEditor writes to m_edRow and
    // m_edCol.
    closeEditor();
    m_edCol = g.Col();
    m_edRow = g.Row();
    m_edLeftCol = g.LeftCol();
    m_edTopRow = g.TopRow();
    const QRect cell = g.cellRect(g.Row(), g.Col());
    // cellRect counts from the grid's viewport, while the editor is a child of this widget.
    const QPoint origin = g.viewport()->mapTo(this, cell.topLeft());
    m_editor->setGeometry(QRect(origin, cell.size()).adjusted(-1, -1, 0, 0));
    m_editor->setText(g.TextMatrix(g.Row(), g.Col()));
    m_editor->show();
    if (m_editor->isVisible())
        m_editor->setFocus();
    // Set even if the editor is not visible yet because its window is hidden, so that the text is
    // still committed later.
    m_shown = true;
}

void grd::closeEditor() {
    if (!m_shown)
        return;
    forms::FlexGrid &g = *m_grid;
    // By now the current cell has usually moved on. It is remembered, the edited cell is made
    // current for the handlers of Change, and the new position is restored afterwards.
    const int row = g.Row(), col = g.Col();
    m_busy = true;
    vb::resumeNext([&] {
        g.setRow(m_edRow);
        g.setCol(m_edCol);
        g.setTextMatrix(m_edRow, m_edCol, m_editor->text());
        Change.raise();
    });
    // Hiding takes the focus away. m_busy is still set, so the event filter does not start a
    // second commit.
    m_editor->hide();
    vb::resumeNext([&] {
        g.setRow(row);
        g.setCol(col);
    });
    m_busy = false;
    m_shown = false;
}

bool grd::editorKey(int key, Qt::KeyboardModifiers modifiers) {
    // The editor reopens on the new cell and keeps the focus; handing the
    // focus to the grid first would commit the new cell at once.
    return moveCellByKey(*m_grid, key, modifiers, false, [this] { ShowCellEditor(true); });
}

bool grd::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return editorKey(key->key(), key->modifiers());
            // Qt numbers Left, Up, Right and Down consecutively, so this range covers the four
            // arrow keys.
            if (key->key() >= Qt::Key_Left && key->key() <= Qt::Key_Down)
                return editorKey(key->key(), key->modifiers());
            break;
        }
        case QEvent::FocusOut:
            // A focus-out that leaves the editor as the focus widget, as when a popup menu opens,
            // does not end the edit.
            if (!m_busy && QApplication::focusWidget() != m_editor)
                vb::resumeNext([&] { ShowCellEditor(false); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace rok2
