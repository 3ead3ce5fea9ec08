// The grid's cells, counts, current cell and per-column settings, and the
// conversion of cell texts to typed values and back.
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/grd/grd_p.h"

#include "platform/com/classfactory.h"
#include "platform/com/dispatch.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QApplication>
#include <QPainter>

namespace tessary {

namespace {

// The 11 x 11 check-box pictures: a black frame around a white box with a
// check mark, an empty white box, and a box filled light grey.
forms::StdPicturePtr checkPicture(int kind) {
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.fillRect(1, 1, 9, 9, kind == 2 ? QColor(192, 192, 192) : QColor(Qt::white));
    if (kind == 0) {
        painter.setPen(Qt::black);
        for (int i = 0; i < 3; ++i) {
            painter.drawLine(2, 4 + i, 4, 6 + i);
            painter.drawLine(4, 6 + i, 8, 2 + i);
        }
    }
    painter.end();
    return std::make_shared<forms::StdPicture>(pixmap);
}

} // namespace

grd::grd(QWidget *parent) : forms::UserControl(parent), d(std::make_unique<grdPrivate>(this)) {
    d->grid = forms::FlexGrid::create(this);
    d->grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    d->grid->setFixedCols(0);
    d->grid->setFixedRows(1);
    d->grid->setCols(1);
    d->grid->setRows(3); // the caption row and two data rows
    d->columns.resize(1);
    for (int i = 0; i < 3; ++i)
        d->checkPictures[i] = checkPicture(i);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    if (d->txt1.make(this, QStringLiteral("txt1")))
        d->txt1.widget->setFont(font);
    if (d->txtEdi.make(this, QStringLiteral("txtEdi"))) {
        d->txtEdi.widget->setFont(font);
        vb::resumeNext([&] {
            d->txtEdi.put(u"LabelWidth", 0);
            d->txtEdi.put(u"BorderStyle", 0);
            d->txtEdi.put(u"Appearance", 0);
            d->txtEdi.put(u"StandardSize", false);
        });
        d->txtEdi.site->PropertyChanged.connect([this](QString &name) {
            if (name == QLatin1String("Text"))
                vb::resumeNext([&] { d->editorCommitted(); });
        });
        // The editor's keys are seen before the text box's own preview and
        // its edit areas, which it may make late.
        qApp->installEventFilter(this);
    }
    forms::FlexGrid &g = *d->grid;
    auto ask = [this] {
        if (!d->selecting && Row() > 0)
            vb::resumeNext([&] { d->ShowCellEditor(true); });
    };
    g.EnterCell.connect(ask);
    g.GotFocus.connect(ask);
    g.Scroll.connect([this] { vb::resumeNext([&] { d->ShowCellEditor(true); }); });
    g.SelChange.connect([this] {
        if (!Ambient().UserMode())
            d->grid->takeHeadingsOfWholeSelection();
    });
    g.Click.connect([this] {
        // A click on the cell that is already current, with no edit open,
        // edits it all the same.
        if (!d->edit.shown && !d->selecting && Row() > 0)
            vb::resumeNext([&] { d->ShowCellEditor(true); });
        vb::resumeNext([&] { d->gridClick(); });
    });
}

grd::~grd() {
    qApp->removeEventFilter(this);
}

forms::FlexGrid *grd::MSFlexGrid1() const {
    return d->grid.get();
}
QWidget *grd::txtEdi() const {
    return d->txtEdi.widget;
}
bool grd::EditorShown() const {
    return d->edit.shown;
}

void grd::resizeEvent(QResizeEvent *event) {
    forms::UserControl::resizeEvent(event);
    vb::resumeNext([&] { d->grid->setGeometry(rect()); });
}

std::int32_t grd::BackColor() const {
    return d->grid->BackColor();
}
void grd::setBackColor(std::int32_t color) {
    d->grid->setBackColor(color);
    PropertyChanged(QStringLiteral("BackColor"));
}
std::int32_t grd::ForeColor() const {
    return d->grid->ForeColor();
}
void grd::setForeColor(std::int32_t color) {
    d->grid->setForeColor(color);
    PropertyChanged(QStringLiteral("ForeColor"));
}
bool grd::Enabled() const {
    return d->grid->Enabled();
}
void grd::setEnabled(bool on) {
    d->grid->setEnabled(on);
    PropertyChanged(QStringLiteral("Enabled"));
}
int grd::BorderStyle() const {
    return d->grid->BorderStyle();
}
void grd::setBorderStyle(int style) {
    d->grid->setBorderStyle(style);
    PropertyChanged(QStringLiteral("BorderStyle"));
}
QFont grd::Font() const {
    return d->grid->font();
}
void grd::setFont(const QFont &font) {
    d->grid->setFont(font);
    PropertyChanged(QStringLiteral("Font"));
}
void grd::Refresh() {
    d->grid->Refresh();
}

const grdColumn &grdPrivate::column(std::int32_t col) const {
    if (col < 1 || col > std::int32_t(columns.size()))
        vb::raiseError(9);
    return columns[col - 1];
}
grdColumn &grdPrivate::column(std::int32_t col) {
    return const_cast<grdColumn &>(std::as_const(*this).column(col));
}

void grdPrivate::SelectCell(std::int32_t row, std::int32_t col) {
    if (row >= 0) {
        edit.savedCol = grid->Col();
        edit.savedRow = grid->Row();
        edit.savedSelecting = selecting;
        selecting = true;
        grid->setRow(row - rowOffset());
        grid->setCol(col - colOffset());
    } else {
        grid->setCol(edit.savedCol);
        grid->setRow(edit.savedRow);
        selecting = edit.savedSelecting;
    }
}

vb::Variant grdPrivate::cellValue(std::int32_t row, std::int32_t col) {
    if (row == 0 || col == 0)
        return grid->TextMatrix(row - rowOffset(), col - colOffset());
    const grdColumn &c = column(col);
    const QString text = grid->TextMatrix(row - rowOffset(), col - colOffset());
    if (c.varType == vb::vbBoolean) {
        vb::Variant value = c.nullAllowed ? vb::Variant(vb::Null) : vb::Variant(false);
        vb::resumeNext([&] {
            SelectCell(row, col);
            const forms::StdPicturePtr picture = grid->CellPicture();
            if (picture && picture == checkPictures[0])
                value = true;
            else if (picture && picture == checkPictures[1])
                value = false;
        });
        vb::resumeNext([&] { SelectCell(-1); });
        return value;
    }
    // An empty cell is Null or Empty by the column's rule, whatever its type.
    if (text.isEmpty())
        return c.nullAllowed ? vb::Variant(vb::Null) : vb::Variant();
    // No converter, or a text column without a format: the text as it
    // stands. (The converter, left in a list's mode by a column with an
    // option list, would give that list's last value for a plain text.)
    if (!txt1.object || (!c.dataFormat && c.varType == vb::vbString))
        return text;
    // Each read stands alone: the column's format first, then an Empty
    // value, which settles the converter in this column's mode (a list or
    // plain text) before the text is given, so that nothing of the column
    // converted before (its list, its value) reads this text.
    txt1.site->setDataFormat(c.dataFormat);
    txt1.put(u"Value", vb::Variant());
    txt1.put(u"VarType", c.varType);
    txt1.put(u"NullAllowed", c.nullAllowed);
    txt1.put(u"Text", text);
    return txt1.get(u"Value");
}

void grdPrivate::setCellValue(std::int32_t row, std::int32_t col, const vb::Variant &value) {
    if (row < 0 || col < 0)
        vb::raiseError(9);
    if (row == 0 || col == 0) {
        grid->setTextMatrix(row - rowOffset(), col - colOffset(), vb::CStr(value));
        return;
    }
    const grdColumn &c = column(col);
    grid->TextMatrix(row - rowOffset(), col - colOffset()); // raises outside the grid
    if (c.varType == vb::vbBoolean) {
        vb::resumeNext([&] {
            SelectCell(row, col);
            grid->setCellPictureAlignment(forms::flexAlignCenterCenter);
            const bool isBool = value.varType() == vb::vbBoolean;
            grid->setCellPicture(checkPictures[!isBool ? 2 : value.boolean() ? 0 : 1]);
        });
        vb::resumeNext([&] { SelectCell(-1); });
        return;
    }
    QString text;
    if (!txt1.object) {
        text = value.isNull() || value.isEmpty() ? QString() : vb::CStr(value);
    } else {
        txt1.site->setDataFormat(c.dataFormat);
        txt1.put(u"Text", QString());
        txt1.put(u"VarType", c.varType);
        txt1.put(u"NullAllowed", c.nullAllowed);
        txt1.put(u"Value", value);
        text = vb::CStr(txt1.get(u"Text"));
    }
    grid->setTextMatrix(row - rowOffset(), col - colOffset(), text);
}

vb::Variant grdPrivate::wholeGrid(std::int32_t row, std::int32_t col) {
    const std::int32_t firstRow = (row == -2 && captionRow) ? 0 : 1;
    const std::int32_t firstCol = (col == -2 && captionCol) ? 0 : 1;
    if (q->Rows() < firstRow || q->Cols() < firstCol)
        vb::raiseError(9); // an empty array is never made
    std::vector<vb::Variant> rows;
    for (std::int32_t r = firstRow; r <= q->Rows(); ++r) {
        std::vector<vb::Variant> cells;
        for (std::int32_t c = firstCol; c <= q->Cols(); ++c)
            cells.push_back(cellValue(r, c));
        rows.push_back(vb::Variant::array(std::move(cells), firstCol));
    }
    return vb::Variant::array(std::move(rows), firstRow);
}

void grdPrivate::setWholeGrid(const vb::Variant &rows) {
    if (q->Rows() < rows.uBound())
        q->setRows(rows.uBound());
    for (std::int32_t i = rows.lBound(); i <= rows.uBound(); ++i) {
        const vb::Variant &cells = rows.at(i);
        if (q->Cols() < cells.uBound())
            q->setCols(cells.uBound());
        for (std::int32_t j = cells.lBound(); j <= cells.uBound(); ++j)
            setCellValue(i, j, cells.at(j));
    }
}

vb::Variant grd::Value(std::int32_t row, std::int32_t col) {
    if (row < 0 && col < 0)
        return d->wholeGrid(row, col);
    return d->cellValue(row, col);
}

void grd::setValue(const vb::Variant &value, std::int32_t row, std::int32_t col) {
    if (value.isArray())
        d->setWholeGrid(value);
    else
        d->setCellValue(row, col, value);
    PropertyChanged(QStringLiteral("Value"));
}

QString grd::Text(std::int32_t row, std::int32_t col) const {
    return d->grid->TextMatrix(row - d->rowOffset(), col - d->colOffset());
}
void grd::setText(std::int32_t row, std::int32_t col, const QString &text) {
    d->grid->setTextMatrix(row - d->rowOffset(), col - d->colOffset(), text);
}

std::int32_t grd::Rows() const {
    return d->grid->Rows() - (d->captionRow ? 1 : 0);
}

void grd::setRows(std::int32_t rows) {
    vb::resumeNext([&] { d->ShowCellEditor(false); });
    vb::resumeNext([&] { d->grid->setRows(rows + (d->captionRow ? 1 : 0)); });
    // New rows take their column's empty content: the Null or False box in
    // Boolean columns, the text of an empty value elsewhere.
    vb::resumeNext([&] { d->setWholeGrid(d->wholeGrid(-1, -1)); });
    PropertyChanged(QStringLiteral("Rows"));
}

std::int32_t grd::Cols() const {
    return d->grid->Cols() - (d->captionCol ? 1 : 0);
}

void grd::setCols(std::int32_t cols) {
    if (cols < 0)
        vb::raiseError(380);
    d->grid->setCols(cols + (d->captionCol ? 1 : 0));
    d->columns.resize(std::size_t(cols));
    PropertyChanged(QStringLiteral("Cols"));
}

bool grd::CaptionRow() const {
    return d->captionRow;
}
void grd::setCaptionRow(bool on) {
    d->captionRow = on;
    d->grid->setFixedRows(on ? 1 : 0);
    PropertyChanged(QStringLiteral("CaptionRow"));
}
bool grd::CaptionCol() const {
    return d->captionCol;
}
void grd::setCaptionCol(bool on) {
    d->captionCol = on;
    d->grid->setFixedCols(on ? 1 : 0);
    // The inner columns now count one data column more or less.
    d->columns.resize(std::size_t(std::max(0, Cols())));
    PropertyChanged(QStringLiteral("CaptionCol"));
}

std::int32_t grd::col() const {
    return d->grid->Col() + d->colOffset();
}
void grd::setCol(std::int32_t col) {
    d->grid->setCol(col - d->colOffset());
}
std::int32_t grd::Row() const {
    return d->grid->Row() + d->rowOffset();
}
void grd::setRow(std::int32_t row) {
    d->grid->setRow(row - d->rowOffset());
}

namespace {

vb::Variant sizes(int first, int last, int offset, const std::function<int(int)> &size) {
    std::vector<vb::Variant> items;
    for (int i = first; i <= last; ++i)
        items.emplace_back(std::int32_t(size(i - offset)));
    return vb::Variant::array(std::move(items), first);
}

void setSizes(const vb::Variant &items, int offset, const std::function<void(int, int)> &set) {
    if (!items.isArray())
        return;
    vb::resumeNext([&] {
        for (std::int32_t i = items.lBound(); i <= items.uBound(); ++i)
            set(i - offset, vb::CLng(items.at(i)));
    });
}

} // namespace

vb::Variant grd::ColWidths() const {
    return sizes(d->colOffset(), Cols(), d->colOffset(),
                 [this](int c) { return d->grid->ColWidth(c); });
}
void grd::setColWidths(const vb::Variant &widths) {
    setSizes(widths, d->colOffset(), [this](int c, int w) { d->grid->setColWidth(c, w); });
}
vb::Variant grd::RowWidths() const {
    return sizes(d->rowOffset(), Rows(), d->rowOffset(),
                 [this](int r) { return d->grid->RowHeight(r); });
}
void grd::setRowWidths(const vb::Variant &heights) {
    setSizes(heights, d->rowOffset(), [this](int r, int h) { d->grid->setRowHeight(r, h); });
}

void grd::DeleteRow() {
    // The open editor writes into its own row before the rows below move up.
    vb::resumeNext([&] { d->ShowCellEditor(false); });
    d->grid->RemoveItem(d->grid->Row());
    vb::resumeNext([&] { d->ShowCellEditor(true); });
}

void grd::AppendRow() {
    vb::resumeNext([&] { d->grid->AddItem(QString()); });
    vb::resumeNext([&] { setRow(Rows()); });
    vb::resumeNext([&] { setCol(1); });
    vb::resumeNext([&] { AfterAddNew.raise(); });
}

void grd::InsertRow() {
    if (Row() <= 0) {
        AppendRow();
        return;
    }
    // The open editor writes into its own row before that row moves down,
    // and opens again over the new row with the new row's text.
    vb::resumeNext([&] { d->ShowCellEditor(false); });
    vb::resumeNext([&] { d->grid->AddItem(QString(), d->grid->Row()); });
    vb::resumeNext([&] { setCol(1); });
    vb::resumeNext([&] { AfterAddNew.raise(); });
    vb::resumeNext([&] { d->ShowCellEditor(true); });
}

bool grd::MoveCurrentRow(std::int32_t step) {
    const std::int32_t row = Row();
    const std::int32_t target = row + step;
    if (row < 1 || target < 1 || target > Rows())
        return false;
    for (std::int32_t c = 1; c <= Cols(); ++c) {
        // A Boolean cell holds its value in its picture, every other its text.
        if (d->column(c).varType == vb::vbBoolean) {
            const vb::Variant mine = Value(row, c);
            setValue(Value(target, c), row, c);
            setValue(mine, target, c);
        } else {
            const QString mine = Text(row, c);
            setText(row, c, Text(target, c));
            setText(target, c, mine);
        }
    }
    setRow(target);
    return true;
}

com::ObjectPtr grd::DataFormat(std::int32_t col) const {
    return d->column(col).dataFormat;
}
void grd::setDataFormat(std::int32_t col, const com::ObjectPtr &format) {
    d->column(col).dataFormat = format;
}
std::int32_t grd::VarType(std::int32_t col) const {
    return d->column(col).varType;
}
void grd::setVarType(std::int32_t col, std::int32_t type) {
    d->column(col).varType = type == 0 ? vb::vbString : type;
}
bool grd::NullAllowed(std::int32_t col) const {
    return d->column(col).nullAllowed;
}
void grd::setNullAllowed(std::int32_t col, bool on) {
    d->column(col).nullAllowed = on;
}
bool grd::ReadOnly(std::int32_t col) const {
    return d->column(col).readOnly;
}
void grd::setReadOnly(std::int32_t col, bool on) {
    d->column(col).readOnly = on;
}
std::int16_t grd::ColAlignment(std::int32_t col) const {
    return std::int16_t(d->grid->ColAlignment(col - d->colOffset()));
}
void grd::setColAlignment(std::int32_t col, std::int16_t alignment) {
    d->grid->setColAlignment(col - d->colOffset(), alignment);
}

void grd::SetMergingColumns(std::int32_t lngColumnCount) {
    d->grid->setMergeCells(forms::flexMergeRestrictRows);
    for (int i = 0; i < d->grid->Cols(); ++i)
        d->grid->setMergeCol(i, i < lngColumnCount);
}

void grd::Clear() {
    d->grid->Clear();
}

} // namespace tessary
