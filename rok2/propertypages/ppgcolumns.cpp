/*
 * Edits the columns of a dvw as rows of a grid. SelectionChanged copies the table's columns into
 * the grid and their data formats into m_formats, which is indexed by grid row with entry 0
 * standing for the captions. EditCell lays a line edit, a field-name combo box or the format panel
 * over the page for the current cell and stores the result in the row when it closes. The edits
 * reach the table's columns only in ApplyChanges, which matches rows to columns by position.
 * Whatever inserts, deletes or swaps rows must therefore close the editor first and treat the grid
 * and m_formats alike.
 */
#include "rok2/propertypages/ppgcolumns.h"

#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/app.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/propertypages/cellmoves.h"
#include "rok2/propertypages/dataformatpanel.h"
#include "rok2/propertypages/fieldnames.h"
#include "rok2/propertypages/pagegeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace CorvaneVm2 {

namespace {

using rok2::pageRect;

// Grid column numbers, in the same order as the captions and widths in Initialize. ColNo is the
// fixed column, and ColFormat must stay last because markRow selects up to it.
enum GridCol { ColNo = 0, ColField, ColDisplay, ColCaption, ColWidth, ColReadOnly, ColFormat };

// Copies the settings and not the object: the page edits its own formats without touching the
// table's, and ApplyChanges fills the format object a column already has.
void copyFormat(const com::StdDataFormat &from, com::StdDataFormat &to) {
    to.setFalseValue(from.FalseValue());
    to.setFirstDayOfWeek(from.FirstDayOfWeek());
    to.setFirstWeekOfYear(from.FirstWeekOfYear());
    to.setFormat(from.Format());
    to.setNullValue(from.NullValue());
    to.setTrueValue(from.TrueValue());
    to.setType(from.Type());
}

QPushButton *button(QWidget *page, const char *caption, const char *tip, QRect place) {
    // Read as UTF-8 because the two arrow captions lie outside Latin-1.
    auto *b = new QPushButton(QString::fromUtf8(caption), page);
    b->setToolTip(QString::fromUtf8(tip));
    b->setGeometry(place);
    return b;
}

} // namespace

ppgColumns::ppgColumns(QWidget *parent) : forms::PropertyPage(parent) {
    setCaption(QStringLiteral("Columns"));
    setDesignSize(QSize(738, 233)); // 11070 x 3495 twips
    m_grid = forms::FlexGrid::create(this);
    m_grid->setGeometry(pageRect(120, 480, 10815, 2775));
    m_displayAll = new QCheckBox(QStringLiteral("Display all"), this);
    m_displayAll->setToolTip(
        QStringLiteral("Display all columns of the recordset, not only the ones defined below"));
    m_displayAll->setGeometry(pageRect(4200, 120, 1335, 255));
    m_complete = button(this, "Complete", "Append all columns to the list which are not there yet",
                        pageRect(5640, 120, 855, 315));
    m_append = button(this, "Append", "Append a column to the end of the list",
                      pageRect(6600, 120, 735, 315));
    m_insert = button(this, "Insert", "Insert a column at the current position of the list",
                      pageRect(7440, 120, 735, 315));
    m_delete = button(this, "Delete", "Delete the marked column", pageRect(8280, 120, 735, 315));
    m_upDown[0] =
        button(this, "\u25b2", "Move the marked column one line up", pageRect(9120, 120, 255, 255));
    m_upDown[1] = button(this, "\u25bc", "Move the marked column one line down",
                         pageRect(9480, 120, 255, 255));
    m_copyEnum = button(this, "Copy Enum", "Copy a column enum to the clipboard",
                        pageRect(9840, 120, 1095, 315));
    // The buttons must be listed from left to right, because a widened one pushes those after it.
    // Complete starts at pixel 376; if its caption needs 70 pixels instead of 57, it ends at 446
    // and Append moves from 440 to 450.
    rok2::fitButtonRow(
        {m_complete, m_append, m_insert, m_delete, m_upDown[0], m_upDown[1], m_copyEnum});
    m_edit = new QLineEdit(this);
    m_edit->hide();
    m_fieldName = new QComboBox(this);
    m_fieldName->setEditable(true);
    // A typed name stays the cell's text and does not join the list, from which
    // NextUnusedFieldName takes its proposals.
    m_fieldName->setInsertPolicy(QComboBox::NoInsert);
    m_fieldName->hide();
    m_panel = new rok2::DataFormatPanel(this);
    m_panel->move(pageRect(3960, 240, 0, 0).topLeft());
    m_panel->hide();
    // A child of the panel, so it shows and hides with it.
    m_panelClose = new QPushButton(QStringLiteral("\u00d7"), m_panel);
    m_panelClose->setGeometry(pageRect(3840, 0, 195, 165).adjusted(-2, 0, 0, 2));
    connect(m_panelClose, &QPushButton::clicked, this, [this] { EditCell(false); });
    m_edit->installEventFilter(this);
    m_fieldName->installEventFilter(this);
    // In an editable combo box the inner line edit has the keyboard focus and gets events of its
    // own, so it is watched as well.
    m_fieldName->lineEdit()->installEventFilter(this);

    m_grid->EnterCell.connect([this] {
        // Row 0 is current when there are no data rows, and the captions are not edited.
        if (m_grid->Row() != 0)
            vb::resumeNext([&] { EditCell(true); });
    });
    m_grid->GotFocus.connect([this] {
        if (m_grid->Row() != 0)
            vb::resumeNext([&] { EditCell(true); });
    });
    // Makes the editor follow its cell, or closes it once the cell is out of view.
    m_grid->Scroll.connect([this] { vb::resumeNext([&] { EditCell(true); }); });
    m_grid->LeaveCell.connect([this] {
        vb::resumeNext([&] {
            if (m_grid->Row() > 0)
                m_grid->setTextMatrix(m_grid->Row(), ColNo, QString::number(m_grid->Row()));
        });
    });
    // textEdited, activated and clicked report the user's actions only. Texts that EditCell or the
    // load set from code do not mark the page as changed.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { setChanged(true); });
    connect(m_fieldName, &QComboBox::activated, this, [this] { setChanged(true); });
    connect(m_fieldName->lineEdit(), &QLineEdit::textEdited, this, [this] { setChanged(true); });
    connect(m_displayAll, &QCheckBox::clicked, this, [this] { setChanged(true); });
    // With only the caption row present Row() is 0, and the new row goes to position 1.
    connect(m_insert, &QPushButton::clicked, this,
            [this] { vb::resumeNext([&] { InsertColumnRow(std::max(1, m_grid->Row())); }); });
    connect(m_append, &QPushButton::clicked, this,
            [this] { vb::resumeNext([&] { InsertColumnRow(m_grid->Rows()); }); });
    connect(m_complete, &QPushButton::clicked, this, [this] {
        vb::resumeNext([&] {
            // Each new row takes an unused name, which makes that name used, so the loop ends when
            // the list has no more to offer. An empty list adds nothing.
            while (!NextUnusedFieldName().isEmpty())
                InsertColumnRow(m_grid->Rows());
        });
    });
    connect(m_delete, &QPushButton::clicked, this,
            [this] { vb::resumeNext([&] { deleteRow(); }); });
    connect(m_upDown[0], &QPushButton::clicked, this,
            [this] { SwapRows(m_grid->Row(), m_grid->Row() - 1); });
    connect(m_upDown[1], &QPushButton::clicked, this,
            [this] { SwapRows(m_grid->Row(), m_grid->Row() + 1); });
    connect(m_copyEnum, &QPushButton::clicked, this, [this] { copyEnum(); });
}

ppgColumns::~ppgColumns() = default;

void ppgColumns::Initialize() {
    m_grid->setCols(7);
    m_grid->setRows(1);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(1);
    const char *captions[] = {"Col",   "Field",    "DisplayField", "Caption",
                              "Width", "ReadOnly", "Format"};
    const int widths[] = {500, 2000, 2000, 2000, 1000, 1000, 2000};
    for (int c = 0; c < 7; ++c) {
        m_grid->setTextMatrix(0, c, QString::fromLatin1(captions[c]));
        m_grid->setColWidth(c, widths[c]);
    }
    // Entry 0 belongs to the caption row and stays null, so a grid row number is also the index of
    // its format.
    m_formats.assign(1, nullptr);
}

// Returns the page's own format object for the row and not a fresh copy, so changes made through
// it stay. The caption row and rows out of range give null.
std::shared_ptr<com::StdDataFormat> ppgColumns::FormatCopy(int row) const {
    return row > 0 && row < int(m_formats.size()) ? m_formats[std::size_t(row)] : nullptr;
}

// Makes the kind of a value visible in the summary: the text 1 appears in quotes, the number 1
// without, and a date stands between # signs. The result is for display and is not read back on
// this page.
QString ppgColumns::FormatLiteral(const vb::Variant &value) {
    if (value.isEmpty())
        return QStringLiteral("Empty");
    if (value.isNull())
        return QStringLiteral("Null");
    if (value.varType() == vb::vbDate)
        return QLatin1Char('#') + vb::CStr(value) + QLatin1Char('#');
    if (value.isString())
        return QLatin1Char('"') + value.stringRef() + QLatin1Char('"');
    return vb::CStr(value);
}

QString ppgColumns::FormatSummary(const com::StdDataFormat &f) {
    switch (f.Type()) {
    case 0:
        return QStringLiteral("None");
    case 1:
        // The usual case stays short: the format 0.00 appears as 0.00 when both settings are zero,
        // and as "0.00", 2, 1 when they are 2 and 1.
        if (f.FirstDayOfWeek() == 0 && f.FirstWeekOfYear() == 0)
            return f.Format();
        return QStringLiteral("\"%1\", %2, %3")
            .arg(f.Format())
            .arg(f.FirstDayOfWeek())
            .arg(f.FirstWeekOfYear());
    // These types are described by their three values, in the order true, false, null.
    case 4:
    case 5:
        return QStringLiteral("Chk(%1, %2, %3)")
            .arg(FormatLiteral(f.TrueValue()), FormatLiteral(f.FalseValue()),
                 FormatLiteral(f.NullValue()));
    default:
        return QStringLiteral("?");
    }
}

// Takes English, German and French words, 0, 1 and -1, and the words CStr yields for a Boolean, so
// texts the page wrote itself can be read again. Case does not matter but blanks do: "ja" gives
// true, "n" gives false, while "maybe", " yes" and an empty text give no answer.
std::optional<bool> ppgColumns::ReadBoolean(const QString &text) {
    const QString t = text.toUpper();
    const QStringList no{"FALSE", "FALSCH", "F",
                         "NEIN",  "N",      "NO",
                         "NON",   "0",      vb::CStr(vb::Variant(false)).toUpper()};
    const QStringList yes{"TRUE",
                          "WAHR",
                          "T",
                          "W",
                          "JA",
                          "J",
                          "YES",
                          "OUI",
                          "-1",
                          "1",
                          vb::CStr(vb::Variant(true)).toUpper()};
    if (no.contains(t))
        return false;
    if (yes.contains(t))
        return true;
    return std::nullopt;
}

void ppgColumns::SelectionChanged() {
    const std::shared_ptr<dvw> table = SelectedControl<dvw>();
    // Choosing the same table again keeps the rows as they are, with edits not yet applied.
    if (!table || table == m_table.lock())
        return;
    // Each step reports its error with the table's connection: Abort ends
    // the load, Retry repeats the step, Ignore goes on with the next one.
    const auto report = basZebGrid::ReportingHandler(table->Connection(), {});
    const auto step = [&](const std::function<void()> &f) {
        return vb::runStep(f, report) != vb::StepResult::Leave;
    };
    // The table shown before goes back to its form view; the new one is put into grid view below.
    if (const std::shared_ptr<dvw> previous = m_table.lock()) {
        EditCell(false);
        vb::resumeNext([&] { previous->ShowView(FormView); });
    }
    m_table = table;
    m_loading = true;
    const auto load = [&] {
        // The view the toolbar shows now, not the one the table starts in.
        if (!step([&] {
                if (table->CurrentView() != GridView)
                    table->ShowView(GridView);
            }))
            return false;
        std::vector<ColumnPtr> columns;
        if (!step([&] { columns = table->Columns()->NewEnum(); }))
            return false;
        // One row more than there are columns, for the captions: three columns make four rows and,
        // below, four format entries.
        m_grid->setRows(int(columns.size()) + 1);
        for (int i = 1; i < m_grid->Rows(); ++i)
            m_grid->setTextMatrix(i, ColNo, QString::number(i));
        m_displayAll->setTristate(false);
        if (!step([&] { m_displayAll->setChecked(table->DisplayAll()); }))
            return false;
        m_formats.assign(columns.size() + 1, nullptr);
        for (const ColumnPtr &c : columns) {
            if (!step([&] {
                    // The row comes from the column's own index and not from the loop. The indexes
                    // must run from 1 to the number of columns, because m_formats is accessed
                    // without a range check.
                    const int r = c->Index();
                    m_grid->setTextMatrix(r, ColField, c->FieldName());
                    // An empty cell stands for "same as the field name". ApplyChanges follows the
                    // same rule when it writes.
                    m_grid->setTextMatrix(r, ColDisplay,
                                          c->DisplayFieldName() == c->FieldName()
                                              ? QString()
                                              : c->DisplayFieldName());
                    m_grid->setTextMatrix(
                        r, ColCaption, c->Caption() == c->FieldName() ? QString() : c->Caption());
                    m_grid->setTextMatrix(r, ColWidth, QString::number(c->Width()));
                    m_grid->setTextMatrix(r, ColReadOnly, vb::CStr(vb::Variant(c->ReadOnly())));
                    // A column without a data format gets a default one here, so every loaded row
                    // has a format to summarize and edit.
                    auto copy = std::make_shared<com::StdDataFormat>();
                    if (c->DataFormat())
                        copyFormat(*c->DataFormat(), *copy);
                    m_formats[std::size_t(r)] = copy;
                    m_grid->setTextMatrix(r, ColFormat, FormatSummary(*copy));
                }))
                return false;
        }
        return step([&] { m_grid->setRow(m_grid->Rows() > 1 ? 1 : 0); });
    };
    const bool loaded = load();
    m_loading = false;
    // The rows just loaded count as unchanged, also when the load was broken off.
    setChanged(false);
    if (!loaded)
        return;
    m_fieldName->hide();
    fillFieldNames();
    // The editor opens only after the field names are filled in, because refilling the combo box
    // can replace the text in its edit line.
    vb::resumeNext([&] {
        if (m_grid->Row() != 0)
            EditCell(true);
    });
}

void ppgColumns::fillFieldNames() {
    const std::shared_ptr<dvw> table = m_table.lock();
    if (!table)
        return;
    // The names are listed again only when the data member or the record source differs from the
    // last time.
    if (m_listed && table->DataMember() == m_listedMember &&
        table->RecordSource() == m_listedSource)
        return;
    // Noted before the attempt, so a failed listing does not show its message again until the
    // member or source changes.
    m_listed = true;
    m_listedMember = table->DataMember();
    m_listedSource = table->RecordSource();
    m_fieldName->clear();
    // The fields of the table's data member; a table bound through its
    // record source offers the fields of its open recordset, which the
    // lister reads like a data source of one member.
    com::ObjectPtr source = table->DataSource();
    if (m_listedMember.isEmpty()) {
        source = table->Recordset();
        if (!source) {
            forms::MsgBox(
                QStringLiteral("Choosing field names from the combo box is currently not "
                               "supported when using RecordSource property. To use the combo box "
                               "in dvw's property pages, please define your recordset using the "
                               "dvw.DataMember property."),
                forms::vbInformation, forms::App().Title());
            // The combo box stays empty, but names can still be typed into it.
            return;
        }
    }
    QStringList names;
    // resumeNext gives false when the call raised; the error is then shown and the list stays
    // empty.
    if (!vb::resumeNext([&] { names = rok2::listFieldNames(m_listedMember, source); })) {
        basZebGrid::ShowError(table->Connection(), 0, {});
        return;
    }
    m_fieldName->addItems(names);
}

void ppgColumns::ApplyChanges() {
    // Brings the text of an open editor into the grid, from which the rows are read below.
    EditCell(false);
    setChanged(false);
    const std::shared_ptr<dvw> table = m_table.lock();
    if (!table)
        return;
    const auto report = basZebGrid::ReportingHandler(table->Connection(), {});
    const auto step = [&](const std::function<void()> &f) {
        return vb::runStep(f, report) != vb::StepResult::Leave;
    };
    if (!step([&] { table->setDisplayAll(m_displayAll->isChecked()); }))
        return;
    // Row i is written to column i whatever that column held before. After a swap of rows 1 and 2
    // the two column objects keep their places and exchange their settings.
    for (int i = 1; i < m_grid->Rows(); ++i) {
        ColumnPtr column;
        // A position the table has no column for is a new column, not an
        // error to report.
        vb::resumeNext([&] { column = table->Columns()->Item(std::int32_t(i)); });
        // Rows are taken in ascending order, so missing columns are added at the end one after the
        // other.
        if (!column && !step([&] {
                column = std::make_shared<Column>();
                table->Columns()->Add(column);
            }))
            return;
        // Reached when creating the column failed and the user chose to go on; the row is skipped.
        if (!column)
            continue;
        const QString field = m_grid->TextMatrix(i, ColField);
        const QString display = m_grid->TextMatrix(i, ColDisplay);
        const QString caption = m_grid->TextMatrix(i, ColCaption);
        const QString width = m_grid->TextMatrix(i, ColWidth);
        const QString readOnly = m_grid->TextMatrix(i, ColReadOnly);
        // One step for each setting, so Retry repeats just the write that failed and Ignore gives
        // up that one alone.
        const std::function<void()> writes[] = {
            [&] { column->setFieldName(field); },
            [&] { column->setDisplayFieldName(display == field ? QString() : display); },
            [&] { column->setCaption(caption == field ? QString() : caption); },
            [&] {
                // An empty width is written as -1. Otherwise Val reads the leading number, and a
                // half is rounded to the even neighbour in the default rounding mode: 12.5 gives
                // 12, 13.5 gives 14.
                column->setWidth(width.isEmpty() ? -1
                                                 : std::int32_t(std::nearbyint(vb::Val(width))));
            },
            [&] {
                // A row that was just inserted has no text here and counts as not read-only. A
                // text CBool cannot convert raises an error, which the step reports.
                column->setReadOnly(readOnly.isEmpty() ? false : vb::CBool(vb::Variant(readOnly)));
            },
            [&] {
                // Fills the format object the column already has; a column without one is left as
                // it is.
                if (const auto copy = FormatCopy(i); copy && column->DataFormat())
                    copyFormat(*copy, *column->DataFormat());
            },
        };
        for (const auto &write : writes)
            if (!step(write))
                return;
    }
    if (!step([&] {
            // Removes from the end so that the remaining indexes stay valid. With five columns and
            // three data rows, Rows() is 4 and columns 5 and 4 go.
            for (std::int32_t i = table->Columns()->Count(); i >= m_grid->Rows(); --i)
                table->Columns()->Remove(i);
        }))
        return;
    table->setColumnListCurrent(false);
    if (!step([&] { table->Refresh(Redraw); }))
        return;
    if (m_editing)
        setChanged(true); // the open format panel still holds a refused edit
}

void ppgColumns::Terminate() {
    // Ends the edit on the page only; the table's columns are not written here. The table then
    // returns to its form view.
    EditCell(false);
    if (const std::shared_ptr<dvw> table = m_table.lock())
        vb::resumeNext([&] { table->ShowView(FormView); });
}

void ppgColumns::Paint() {
    vb::resumeNext([&] { m_grid->Refresh(); });
}

// With false, stores the open edit in its row and hides the editor. With true, does that first and
// then opens the editor that suits the current cell. The edit's place is kept in the m_ed fields,
// because the grid's current cell has often moved on by the time the edit is closed.
void ppgColumns::EditCell(bool open) {
    forms::FlexGrid &g = *m_grid;
    // A cell scrolled out of view cannot carry an editor, so the request becomes a close.
    if (open && (!g.ColIsVisible(g.Col()) || !g.RowIsVisible(g.Row())))
        open = false;
    if (!open) {
        if (!m_editing)
            return;
        // Cleared before anything is written or hidden: hiding an editor moves the focus, and a
        // nested close request then returns at once.
        m_editing = false;
        vb::resumeNext([&] {
            if (m_edCol == ColFormat) {
                if (const auto copy = FormatCopy(m_edRow)) {
                    const auto closed = m_panel->Close(*copy);
                    if (closed == rok2::DataFormatPanel::Closed::Refused) {
                        // The panel stays open on its row with what was typed.
                        m_editing = true;
                        setChanged(true);
                        return;
                    }
                    if (closed == rok2::DataFormatPanel::Closed::Changed)
                        setChanged(true);
                    // The cell shows a summary only; the settings themselves are in the row's
                    // format.
                    g.setTextMatrix(m_edRow, ColFormat, FormatSummary(*copy));
                }
                m_panel->hide();
                g.setFocusRect(2);
                return;
            }
            if (m_edCol == ColField || m_edCol == ColDisplay) {
                // Both columns share the combo box, and its current text may be typed or chosen
                // from the list.
                g.setTextMatrix(m_edRow, m_edCol, m_fieldName->currentText());
                m_fieldName->hide();
                return;
            }
            if (m_edCol == ColReadOnly) {
                std::optional<bool> value = ReadBoolean(m_edit->text());
                // A text that is no known word, an empty one included, is settled by a question,
                // where any answer but Yes means false. The cell thus ends up with the standard
                // word, which CBool can read in ApplyChanges.
                if (!value) {
                    const QString yes = vb::CStr(vb::Variant(true));
                    const QString no = vb::CStr(vb::Variant(false));
                    value =
                        forms::MsgBox(QStringLiteral("Press [Yes] for ") + yes +
                                          QStringLiteral(" or [No] for ") + no,
                                      forms::vbYesNo, g.TextMatrix(0, ColReadOnly)) == forms::vbYes;
                }
                m_edit->setText(vb::CStr(vb::Variant(*value)));
            }
            g.setTextMatrix(m_edRow, m_edCol, m_edit->text());
            m_edit->hide();
        });
        return;
    }
    // The same cell is already open at the same scroll position, so what is being typed is left
    // alone.
    if (m_editing && m_edCol == g.Col() && m_edRow == g.Row() && m_edLeftCol == g.LeftCol() &&
        m_edTopRow == g.TopRow())
        return;
    EditCell(false);
    if (m_editing)
        return; // a refused format panel keeps the edit open
    m_edCol = g.Col();
    m_edRow = g.Row();
    m_edLeftCol = g.LeftCol();
    m_edTopRow = g.TopRow();
    // Row numbers and captions are not editable. The previous edit is closed by now, so nothing is
    // open after this.
    if (m_edCol == ColNo || m_edRow < 1)
        return;
    if (m_edCol == ColFormat) {
        // The format is edited on the panel, in the row's format copy.
        if (const auto copy = FormatCopy(m_edRow)) {
            m_panel->Open(*copy);
            g.setFocusRect(0);
            m_editing = true;
        }
        return;
    }
    const QRect cell = g.cellRect(m_edRow, m_edCol);
    // cellRect counts from the grid's viewport, while the editors are children of the page.
    const QRect place(g.viewport()->mapTo(this, cell.topLeft()), cell.size());
    QWidget *editor = nullptr;
    if (m_edCol == ColField || m_edCol == ColDisplay) {
        m_fieldName->setGeometry(place.adjusted(-1, -1, 3, 1));
        // Sets the text without choosing an entry, so a name missing from the list is shown too.
        m_fieldName->setEditText(g.TextMatrix(m_edRow, m_edCol));
        editor = m_fieldName;
    } else {
        m_edit->setGeometry(place);
        m_edit->setText(g.TextMatrix(m_edRow, m_edCol));
        editor = m_edit;
    }
    // Set before the focus moves, so that a request raised on the way finds this cell already open
    // and returns.
    m_editing = true;
    editor->show();
    editor->raise();
    editor->setFocus();
}

void ppgColumns::renumber() {
    for (int i = 1; i < m_grid->Rows(); ++i)
        m_grid->setTextMatrix(i, ColNo, QString::number(i));
}

// Selects the whole row. Making the number column current first also leaves no cell editor open,
// since EditCell opens none there.
void ppgColumns::markRow() {
    m_grid->setCol(ColNo);
    m_grid->setColSel(ColFormat);
}

// Puts an empty row at position r, from 1 to Rows(), and moves the rows from there on down by one.
void ppgColumns::InsertColumnRow(int r) {
    // Must come before the rows shift, or the open text would be stored in whichever row then has
    // its old number.
    EditCell(false);
    m_grid->AddItem(QString::number(r), r);
    // Same position as in the grid, so the formats of the rows below keep matching.
    m_formats.insert(m_formats.begin() + r, std::make_shared<com::StdDataFormat>());
    m_formats.resize(std::size_t(m_grid->Rows()));
    renumber();
    m_grid->setTextMatrix(r, ColFormat, FormatSummary(*m_formats[std::size_t(r)]));
    // NextUnusedFieldName looks at the row above the current one, so the new row has to be current
    // before it is asked.
    m_grid->setRow(r);
    // Moving to the row can open an editor on the still empty cell. If left open, it would
    // overwrite the field name set next when it closes.
    EditCell(false);
    m_grid->setTextMatrix(r, ColField, NextUnusedFieldName());
    markRow();
    setChanged(true);
}

QString ppgColumns::NextUnusedFieldName() const {
    QStringList used;
    for (int i = 1; i < m_grid->Rows(); ++i)
        used << m_grid->TextMatrix(i, ColField);
    // The search starts behind the field used in the row above, so new columns follow the order of
    // the list. If that name is not in the list, or there is no row above, it starts at the top.
    int start = 0;
    if (m_grid->Row() > 1) {
        const int at = m_fieldName->findText(m_grid->TextMatrix(m_grid->Row() - 1, ColField),
                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
        start = at < 0 ? 0 : at + 1;
    }
    const int n = m_fieldName->count();
    // Runs from start to the end of the list and then again from the top. With four names and
    // start 2 it tries 2, 3, 0, 1 and so on. An empty list never enters the loop, so there is no
    // division by zero.
    for (int k = 0; k < 2 * n; ++k) {
        const int i = k < n - start ? start + k : (k - (n - start)) % n;
        const QString name = m_fieldName->itemText(i);
        if (!name.isEmpty() && !used.contains(name))
            return name;
    }
    return {};
}

void ppgColumns::deleteRow() {
    EditCell(false);
    if (m_grid->Rows() < 2) {
        setChanged(true);
        return;
    }
    // The only data row goes by shrinking the grid to its caption row.
    if (m_grid->Rows() == 2) {
        m_grid->setRows(1);
        m_formats.resize(1);
    } else {
        // With the caption row current, the first data row is the one deleted.
        const int row = std::max(1, m_grid->Row());
        m_formats.erase(m_formats.begin() + row);
        m_grid->RemoveItem(row);
        m_formats.resize(std::size_t(m_grid->Rows()));
        renumber();
    }
    vb::resumeNext([&] { markRow(); });
    setChanged(true);
}

void ppgColumns::SwapRows(int from, int to) {
    // Moving the first row up gives 0 and moving the last one down gives Rows(); both only beep.
    if (to < 1 || to > m_grid->Rows() - 1 || from < 1) {
        QApplication::beep();
        return;
    }
    // Stores an open edit first, so that its text moves along with the row.
    EditCell(false);
    // Starts at 1 because column 0 holds the row's number, which belongs to the position and not
    // to the content.
    for (int c = 1; c < m_grid->Cols(); ++c) {
        const QString t = m_grid->TextMatrix(from, c);
        m_grid->setTextMatrix(from, c, m_grid->TextMatrix(to, c));
        m_grid->setTextMatrix(to, c, t);
    }
    std::swap(m_formats[std::size_t(from)], m_formats[std::size_t(to)]);
    // The moved row stays current, so pressing the button again carries it further.
    m_grid->setRow(to);
}

void ppgColumns::copyEnum() {
    // The enum is read from the table, so edits still waiting on the page are applied first.
    if (Changed())
        ApplyChanges();
    const std::shared_ptr<dvw> table = m_table.lock();
    if (!table)
        return;
    // Builds a Visual Basic enum with one line for each column: a field Name at index 1 becomes
    // the line Name = 1.
    QString text = QStringLiteral("Private Enum eCol\n");
    for (const ColumnPtr &c : table->Columns()->NewEnum())
        text += QStringLiteral("\t%1 = %2\n").arg(c->FieldName()).arg(c->Index());
    text += QStringLiteral("End enum\n");
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
    forms::MsgBox(QStringLiteral("Enum code for this dvw has been copied to the clipboard. You may "
                                 "paste it into your code."),
                  forms::vbOKOnly, forms::App().Title());
}

bool ppgColumns::eventFilter(QObject *watched, QEvent *event) {
    // Events of the combo box may arrive at the box or at its inner line edit, and both count as
    // the same editor.
    const bool inCombo = watched == m_fieldName || watched == m_fieldName->lineEdit();
    if (watched == m_edit || inCombo) {
        // True means that the event was used up as a cell move or an end of the edit; others go on
        // to the base class.
        if (rok2::cellEditorEvent(*m_grid, m_edit, m_fieldName, event, inCombo,
                                  [this](bool open) { EditCell(open); }))
            return true;
    }
    return forms::PropertyPage::eventFilter(watched, event);
}

} // namespace CorvaneVm2
