/*
 * Edits which columns of a data table look their values up in another form, one grid row per
 * linked column. Selecting a table loads its linked columns into the grid. EditCell lays a line
 * edit, or a combo box for the field name, over the current cell and writes its text back when it
 * closes, while dropped text goes straight into the cells. ApplyChanges then clears the links of
 * the table's columns and sets them again from the rows. Since the grid holds the pending state,
 * an open editor has to be closed before rows are read, moved or reloaded.
 */
#include "rok2/propertypages/ppgforeigns.h"

#include "platform/forms/app.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/propertypages/cellmoves.h"
#include "rok2/propertypages/pagegeometry.h"

#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include <cmath>

namespace CorvaneVm2 {

namespace {

using rok2::pageRect;

// The number in a position cell, or nullopt for an empty or non-numeric one.
std::optional<int> positionIn(const QString &cell) {
    // Surrounding spaces are ignored and a fraction is rounded, with halves going to the even
    // number under the default rounding mode: " 3 " gives 3, "2.5" gives 2 and "3.5" gives 4.
    bool ok = false;
    const double v = cell.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return int(std::nearbyint(v));
}

} // namespace

ppgForeigns::ppgForeigns(QWidget *parent) : forms::PropertyPage(parent) {
    setCaption(QStringLiteral("Foreigns"));
    // Fifteen twips make one pixel here: 8310 / 15 = 554 and 3495 / 15 = 233.
    setDesignSize(QSize(554, 233)); // 8310 x 3495 twips
    m_grid = forms::FlexGrid::create(this);
    m_grid->setGeometry(pageRect(120, 480, 6615, 2775));
    m_grid->setFixedRows(0);
    m_grid->setFixedCols(1);
    m_grid->setCols(6);
    m_grid->setRows(1);
    m_append = new QPushButton(QStringLiteral("Append"), this);
    m_append->setGeometry(pageRect(4080, 120, 735, 315));
    m_insert = new QPushButton(QStringLiteral("Insert"), this);
    m_insert->setGeometry(pageRect(5040, 120, 735, 315));
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setGeometry(pageRect(6000, 120, 735, 315));
    rok2::fitButtonRow({m_append, m_insert, m_delete});
    m_edit = new QLineEdit(this);
    m_edit->hide();
    m_fieldName = new QComboBox(this);
    m_fieldName->setEditable(true);
    m_fieldName->setInsertPolicy(QComboBox::NoInsert);
    m_fieldName->hide();
    m_label = new QLabel(
        QStringLiteral("You may drag and drop forms and fields from the RokMaster Add-In"), this);
    rok2::styleAsTip(m_label);
    m_label->setGeometry(pageRect(6840, 480, 1215, 1400));
    // The tip grows downwards until its whole text shows in the user's font.
    m_label->resize(m_label->width(),
                    std::max(m_label->height(), m_label->heightForWidth(m_label->width())));

    m_edit->installEventFilter(this);
    m_fieldName->installEventFilter(this);
    // An editable combo box hands typing to its inner line edit, so key events arrive there and
    // that widget needs the filter as well.
    m_fieldName->lineEdit()->installEventFilter(this);
    // Qt sends drag and drop events only to a widget that accepts drops; without this the drag
    // branches of eventFilter would not run.
    m_grid->viewport()->setAcceptDrops(true);
    m_grid->viewport()->installEventFilter(this);

    // Entering a cell and focusing the grid can both ask for the same cell; EditCell ignores the
    // second request. Scrolling closes the editor because it is placed at fixed page coordinates
    // and would not follow its cell.
    m_grid->EnterCell.connect([this] { vb::resumeNext([&] { EditCell(true); }); });
    m_grid->GotFocus.connect([this] { vb::resumeNext([&] { EditCell(true); }); });
    m_grid->Scroll.connect([this] { vb::resumeNext([&] { EditCell(false); }); });
    // These signals fire for user input only, not for setText or setEditText, so filling an editor
    // as it opens does not mark the page as changed.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { setChanged(true); });
    connect(m_fieldName, &QComboBox::activated, this, [this] { setChanged(true); });
    connect(m_fieldName->lineEdit(), &QLineEdit::textEdited, this, [this] { setChanged(true); });

    // The editor closes before the rows shift. It writes back to the remembered row number, so
    // closing it afterwards would put the text into a neighbouring row. Append and Delete keep the
    // same order.
    connect(m_insert, &QPushButton::clicked, this, [this] {
        EditCell(false);
        vb::resumeNext([&] { m_grid->AddItem(QString(), m_grid->Row()); });
        setChanged(true);
    });
    connect(m_append, &QPushButton::clicked, this, [this] {
        EditCell(false);
        vb::resumeNext([&] { m_grid->AddItem(QString()); });
        setChanged(true);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        EditCell(false);
        try {
            m_grid->RemoveItem(m_grid->Row());
        } catch (const vb::VbError &e) {
            // The last data row stays, emptied.
            if (e.number() == 30015)
                for (int c = 0; c < 6; ++c)
                    m_grid->setTextMatrix(1, c, QString());
        }
        setChanged(true);
    });
}

// The filters on the editors and the grid reach the grid, which goes with
// the members before the child widgets do: take them off first, so that no
// event during teardown reaches a grid already destroyed.
ppgForeigns::~ppgForeigns() {
    const QList<QObject *> watched = {m_edit, m_fieldName, m_fieldName->lineEdit(),
                                      m_grid->viewport()};
    for (QObject *object : watched)
        object->removeEventFilter(this);
}

void ppgForeigns::Initialize() {
    // The constructor left one row and no fixed rows. The heading goes in at 0 and pushes that row
    // down to 1, and only then is row 0 made fixed. Field is column 4 and DisplayField column 5,
    // an order that loading, applying and dropping all depend on.
    m_grid->AddItem(QStringLiteral("Col\tFieldName\tForm\tdvw\tField\tDisplayField"), 0);
    m_grid->setFixedRows(1);
    const int widths[] = {500, 2000, 1200, 800, 1000, 1000};
    for (int c = 0; c < 6; ++c)
        m_grid->setColWidth(c, widths[c]);
}

void ppgForeigns::resetRows() {
    m_grid->setRows(2);
    for (int c = 0; c < 6; ++c)
        m_grid->setTextMatrix(1, c, QString());
}

void ppgForeigns::SelectionChanged() {
    const std::shared_ptr<dvw> table = SelectedControl<dvw>();
    // Selecting the table already shown must not reload it, as that would discard rows not yet
    // applied.
    if (!table || table == m_table.lock())
        return;
    // This has to come before m_table is replaced, since ApplyChanges writes to the table m_table
    // refers to.
    if (Changed())
        ApplyChanges();
    EditCell(false);
    m_table = table;
    // The combo box still lists the previous table's fields; clearing the flag makes
    // fillFieldNames rebuild it.
    table->setColumnListCurrent(false);
    resetRows();
    int row = 0;
    vb::resumeNext([&] {
        for (const ColumnPtr &c : table->Columns()->NewEnum()) {
            if (c->ForeignFormName().isEmpty())
                continue;
            ++row;
            // resetRows has already provided data row 1, so the grid grows only from the second
            // link on: row 2 needs 3 rows, counting the heading.
            if (row > 1)
                m_grid->setRows(row + 1);
            m_grid->setTextMatrix(row, 0, QString::number(c->Index()));
            m_grid->setTextMatrix(row, 1, c->FieldName());
            m_grid->setTextMatrix(row, 2, c->ForeignFormName());
            m_grid->setTextMatrix(row, 3, c->ForeignDvwName());
            m_grid->setTextMatrix(row, 5, c->ForeignDisplayFieldName());
            m_grid->setTextMatrix(row, 4, c->ForeignFieldName());
        }
    });
    fillFieldNames();
}

void ppgForeigns::fillFieldNames() {
    const std::shared_ptr<dvw> table = m_table.lock();
    // The flag lives on the table, and while it is set the list is left as it is. Code that
    // changes the columns has to clear it for new names to appear.
    if (!table || table->ColumnListCurrent())
        return;
    // clear() wipes both the selection and the typed text, so they are saved here and put back
    // after the refill.
    const int index = m_fieldName->currentIndex();
    const QString text = m_fieldName->currentText();
    m_fieldName->clear();
    // Every column is listed, linked or not, in collection order. EditCell relies on this: list
    // index i stands for column position i + 1.
    for (const ColumnPtr &c : table->Columns()->NewEnum())
        m_fieldName->addItem(c->FieldName());
    if (index < m_fieldName->count())
        m_fieldName->setCurrentIndex(index);
    m_fieldName->setEditText(text);
    table->setColumnListCurrent(true);
}

void ppgForeigns::ApplyChanges() {
    // Text still in an open editor is not in the grid yet; closing the editor first lets the loop
    // below read it.
    EditCell(false);
    setChanged(false);
    const std::shared_ptr<dvw> table = m_table.lock();
    if (!table)
        return;
    // All links are cleared first, so a column whose row was deleted loses its link. If two rows
    // name the same column, the lower row wins.
    vb::resumeNext([&] {
        for (const ColumnPtr &c : table->Columns()->NewEnum()) {
            c->setForeignFormName({});
            c->setForeignDvwName({});
            c->setForeignDisplayFieldName({});
            c->setForeignFieldName({});
        }
    });
    QList<int> unbound;
    for (int i = 1; i < m_grid->Rows(); ++i) {
        // The number in column 0 decides which column a row belongs to; the field name is not
        // looked up here. Positions run from 1 to Count, and a failed lookup leaves the column
        // null, which counts as unbound.
        const std::optional<int> position = positionIn(m_grid->TextMatrix(i, 0));
        const bool empty = m_grid->TextMatrix(i, 1).isEmpty() &&
                           m_grid->TextMatrix(i, 2).isEmpty() &&
                           m_grid->TextMatrix(i, 3).isEmpty() &&
                           m_grid->TextMatrix(i, 4).isEmpty() && m_grid->TextMatrix(i, 5).isEmpty();
        ColumnPtr column;
        if (position && *position > 0 && *position <= table->Columns()->Count())
            vb::resumeNext([&] { column = table->Columns()->Item(std::int32_t(*position)); });
        if (!column) {
            // A row that names no column of the table (a field name typed
            // that is not in the list among them) is reported, not dropped
            // silently; an untouched empty row is no edit.
            if (!(empty && !position))
                unbound << i;
            continue;
        }
        vb::resumeNext([&] {
            column->setForeignFormName(m_grid->TextMatrix(i, 2));
            column->setForeignDvwName(m_grid->TextMatrix(i, 3));
            column->setForeignDisplayFieldName(m_grid->TextMatrix(i, 5));
            column->setForeignFieldName(m_grid->TextMatrix(i, 4));
        });
    }
    for (int i : unbound)
        forms::MsgBox(QStringLiteral("Unbound Row  ") + QString::number(i) +
                          QStringLiteral(" ignored."),
                      forms::vbOKOnly, forms::App().Title());
    // The rows stay on the page, and so does the mark, until they are mended.
    if (!unbound.isEmpty())
        setChanged(true);
}

void ppgForeigns::EditCell(bool open) {
    if (open) {
        if (m_editing && m_grid->Col() == m_edCol && m_grid->Row() == m_edRow)
            return;
        // The previous cell is written back before m_edCol and m_edRow move on, because closing
        // uses them as its target.
        EditCell(false);
        m_edCol = m_grid->Col();
        m_edRow = m_grid->Row();
        if (m_edRow < 1 || m_edCol < 1)
            return;
        const QRect cell = m_grid->cellRect(m_edRow, m_edCol);
        if (cell.isEmpty())
            return;
        // The editor is a child of the page, not of the grid, so the cell's corner is converted
        // from viewport to page coordinates.
        const QRect place(m_grid->viewport()->mapTo(this, cell.topLeft()), cell.size());
        QWidget *editor = nullptr;
        if (m_edCol == 1) {
            fillFieldNames();
            m_fieldName->setGeometry(place.adjusted(-1, -1, 3, 1));
            // Selecting an entry also replaces the edit text, so the cell's own text is set
            // afterwards; a name that is not in the list therefore stays visible.
            if (const std::optional<int> p = positionIn(m_grid->TextMatrix(m_edRow, 0)))
                m_fieldName->setCurrentIndex(*p - 1);
            m_fieldName->setEditText(m_grid->TextMatrix(m_edRow, 1));
            editor = m_fieldName;
        } else {
            m_edit->setGeometry(place);
            m_edit->setText(m_grid->TextMatrix(m_edRow, m_edCol));
            editor = m_edit;
        }
        m_editing = true;
        editor->show();
        editor->raise();
        editor->setFocus();
        return;
    }
    if (!m_editing)
        return;
    // Cleared before the editor is hidden, so a nested request to close returns at once instead of
    // writing the cell again.
    m_editing = false;
    if (m_edCol == 1) {
        const QString text = m_fieldName->currentText();
        // The position follows from the name: the third entry has index 2 and gives 3. A name not
        // in the list gives -1 + 1 = 0, which ApplyChanges reports as an unbound row.
        const int found = m_fieldName->findText(text, Qt::MatchExactly);
        m_grid->setTextMatrix(m_edRow, 1, text);
        m_grid->setTextMatrix(m_edRow, 0, QString::number(found + 1));
        m_fieldName->hide();
    } else {
        m_grid->setTextMatrix(m_edRow, m_edCol, m_edit->text());
        m_edit->hide();
    }
}

void ppgForeigns::DropText(int row, int col, const QString &text) {
    if (row < 1 || row >= m_grid->Rows())
        return;
    if (col == 2 || col == 3) {
        // A drop on either the form or the dvw cell fills both, split at the first dot:
        // "Orders.dvwMain" gives "Orders" and "dvwMain". Text without a dot changes nothing.
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return;
        m_grid->setTextMatrix(row, 2, text.left(dot));
        m_grid->setTextMatrix(row, 3, text.mid(dot + 1));
        setChanged(true);
    } else if (col == 4 || col == 5) {
        m_grid->setTextMatrix(row, col, text);
        setChanged(true);
    }
}

bool ppgForeigns::eventFilter(QObject *watched, QEvent *event) {
    const bool inCombo = watched == m_fieldName || watched == m_fieldName->lineEdit();
    if (watched == m_edit || inCombo) {
        if (rok2::cellEditorEvent(*m_grid, m_edit, m_fieldName, event, inCombo,
                                  [this](bool open) { EditCell(open); }))
            return true;
    } else if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // An editor left open would overwrite the dropped text with its own when it closed
            // later.
            EditCell(false);
            const QPoint at = drag->position().toPoint();
            const int row = m_grid->rowAt(at.y()), col = m_grid->colAt(at.x());
            // Only text that may be copied is taken, and only over data rows in columns 2 to 5;
            // the position and field name cells refuse drops.
            const bool copy = (drag->possibleActions() & Qt::CopyAction) &&
                              drag->mimeData()->hasText() && row > 0 && col >= 2 && col <= 5;
            if (copy) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QPoint at = drop->position().toPoint();
            DropText(m_grid->rowAt(at.y()), m_grid->colAt(at.x()), drop->mimeData()->text());
            drop->acceptProposedAction();
            return true;
        }
    }
    return forms::PropertyPage::eventFilter(watched, event);
}

} // namespace CorvaneVm2
