// The designer's window: its grid and buttons, loading it for one of its
// modes, and the grid's events (the caption mark, the size and scale cells
// that follow the type, new rows, moving rows).
#include "tessary/designer/struct/frmstruct.h"
#include "tessary/designer/struct/frmstruct_p.h"

#include "platform/com/stddataformat.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/runtime.h"
#include "platform/forms/visibletext.h"
#include "platform/vb/conversions.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/designer/struct/designericon.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/hostedtextbox.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/general/mdiplacement.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/model/scribble/cscribbleblock.h"
#include "tessary/model/tree/ctree.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace tessary {

namespace {

// Sizes here are given in twips, 1440 to the inch, which at 96 dots per inch makes 15 to the
// pixel: 7710 by 4200 twips become 514 by 280 pixels.
constexpr int twipsPerPixel = 15;

// Holds the one callback in a local static, created on first use, so it exists whichever of the
// setter or the caller comes first.
Global::EditRejectedStatementFn &editRejectedStatement() {
    static Global::EditRejectedStatementFn fn;
    return fn;
}

} // namespace

void Global::setEditRejectedStatement(EditRejectedStatementFn fn) {
    editRejectedStatement() = std::move(fn);
}

// With no callback set the result is an empty string.
QString Global::EditRejectedStatement(const QString &sql, const QString &error) {
    return editRejectedStatement() ? editRejectedStatement()(sql, error) : QString();
}

frmStruct::frmStruct(QWidget *parent)
    : QWidget(parent), d(std::make_unique<frmStructPrivate>(this)) {
    setObjectName(QStringLiteral("frmStruct"));
    // Closing the window deletes this object, so a pointer to it is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(DesignerIcon());
    // The order matters: Form_Load writes to the grid that setupUi creates.
    d->setupUi();
    d->Form_Load();
}

frmStruct::~frmStruct() = default;

grd *frmStruct::grd1() const {
    return d->grd1.get();
}

void frmStructPrivate::setupUi() {
    auto *layout = new QVBoxLayout(q);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    grd1 = forms::makeControl<grd>(q);
    grd1->setObjectName(QStringLiteral("grd1"));
    grd1->InitProperties();
    layout->addWidget(grd1.get(), 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 0, 6, 0);
    Picture1 = new QWidget(q);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto *buttons = new QHBoxLayout(Picture1);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto button = [&](QWidget *parent, const char *name, const QString &caption,
                      const QString &tip) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    cmdAppend =
        button(Picture1, "cmdAppend", QStringLiteral("Append"), QStringLiteral("Appends a column"));
    cmdInsert = button(Picture1, "cmdInsert", QStringLiteral("Insert"),
                       QStringLiteral("Inserts a column before the current one"));
    cmdDelete = button(Picture1, "cmdDelete", QStringLiteral("Delete"),
                       QStringLiteral("Removes the current column"));
    cmdUpDown[0] = button(Picture1, "cmdUpDown(0)", QStringLiteral("Up"),
                          QStringLiteral("Moves the current column up"));
    cmdUpDown[2] = button(Picture1, "cmdUpDown(2)", QStringLiteral("Down"),
                          QStringLiteral("Moves the current column down"));
    for (QPushButton *b : {cmdAppend, cmdInsert, cmdDelete, cmdUpDown[0], cmdUpDown[2]})
        buttons->addWidget(b);
    bar->addWidget(Picture1);
    bar->addStretch(1);
    cmdAlterTable = button(q, "cmdAlterTable", QStringLiteral("Alter Table"),
                           QStringLiteral("Changes the table to match the rows"));
    cmdCreateTable = button(q, "cmdCreateTable", QStringLiteral("Create Table"),
                            QStringLiteral("Creates a new table from the rows"));
    // Shown while the designer defines the destination of a record copy:
    // the way back without creating anything.
    cmdCancel = button(q, "cmdCancel", QStringLiteral("Cancel"),
                       QStringLiteral("Abandons the export; no table is created"));
    cmdCancel->hide();
    bar->addWidget(cmdAlterTable);
    bar->addWidget(cmdCreateTable);
    bar->addWidget(cmdCancel);
    layout->addLayout(bar);
    StatusBar1 = new QStatusBar(q);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // Wraps a click handler so that no exception leaves the slot: the exception is taken over and
    // shown in an error box under the handler's name. The title and the step are copied into the
    // returned lambda, since it outlives this call.
    auto guarded = [](const QString &title, auto step) {
        return [title, step] {
            try {
                step();
            } catch (...) {
                vb::takeCurrentException();
                Global::ShowErrorBox(title);
            }
        };
    };
    QObject::connect(cmdAppend, &QPushButton::clicked, q,
                     guarded(QStringLiteral("cmdAppend_Click"), [this] { grd1->AppendRow(); }));
    QObject::connect(cmdInsert, &QPushButton::clicked, q,
                     guarded(QStringLiteral("cmdInsert_Click"), [this] { grd1->InsertRow(); }));
    QObject::connect(cmdDelete, &QPushButton::clicked, q,
                     guarded(QStringLiteral("cmdDelete_Click"), [this] {
                         // grd1_Change is called here directly, so that a deletion marks the
                         // caption and enables Alter Table as an edited cell does.
                         grd1->DeleteRow();
                         grd1_Change();
                     }));
    for (int index : {0, 2})
        QObject::connect(
            cmdUpDown[index], &QPushButton::clicked, q,
            guarded(QStringLiteral("cmdUpDown_Click"), [this, index] { cmdUpDown_Click(index); }));
    QObject::connect(cmdCreateTable, &QPushButton::clicked, q, [this] { cmdCreateTable_Click(); });
    QObject::connect(cmdAlterTable, &QPushButton::clicked, q, [this] { cmdAlterTable_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, q, [this] { closeDesigner(q); });
    grd1->Change.connect([this] { vb::resumeNext([&] { grd1_Change(); }); });
    grd1->AfterAddNew.connect([this] { vb::resumeNext([&] { grd1_AfterAddNew(); }); });
    grd1->BeforeCellEditorEnter.connect(
        [this](bool &fCancel) { vb::resumeNext([&] { grd1_BeforeCellEditorEnter(fCancel); }); });
}

// Sets up what is the same in all modes: size, captions, widths and cell formats. Pop relies on it
// and later adapts the columns to its mode. The settings stand in separate resumeNext blocks, so
// each group is attempted on its own.
void frmStructPrivate::Form_Load() {
    q->resize(7710 / twipsPerPixel, 4200 / twipsPerPixel);
    vb::resumeNext([&] {
        grd1->setCaptionRow(true);
        // All nine columns are made here; Pop cuts them to eight when there is no record source to
        // import from.
        grd1->setCols(9);
        const char *captions[] = {"Name",   "Type",    "Size", "Scale",      "Nullable",
                                  "Unique", "Foreign", "",     "Import from"};
        for (std::int32_t c = 1; c <= 9; ++c)
            grd1->setText(0, c, QString::fromLatin1(captions[c - 1]));
        // Wide enough for the captions of the size and scale columns, and
        // for the Unique list with its arrow.
        grd1->setColWidths(
            vb::Variant::array({1515, 1230, 615, 615, 960, 1080, 1680, 15, 1335}, 1));
    });
    for (std::int32_t c : {colType, colSize, colScale})
        vb::resumeNext([&] { grd1->setVarType(c, 3); });
    for (std::int32_t c : {colSize, colScale})
        vb::resumeNext([&] {
            grd1->setNullAllowed(c, true);
            grd1->setColAlignment(c, 6);
        });
    vb::resumeNext([&] {
        grd1->setDataFormat(colNullable,
                            OptionsFormat(QStringLiteral(R"(Options("-",False,"Nullable",True))")));
        grd1->setVarType(colNullable, 11);
        grd1->setColAlignment(colNullable, 1);
    });
    // What the cell holds differs from what it shows: False shows "-", True "Unique", 1 "Primary"
    // and 2 "Index". Code reading this column must expect booleans and numbers side by side.
    vb::resumeNext([&] {
        grd1->setDataFormat(colUnique,
                            OptionsFormat(QStringLiteral(
                                R"(Options("-",False,"Unique",True,"Primary",1,"Index",2))")));
        grd1->setVarType(colUnique, 12);
        grd1->setColAlignment(colUnique, 1);
    });
    setCaption(QStringLiteral("Table Structure"));
}

// Keeps the caption as given in m_caption, while the title bar gets the text visibleText makes of
// it. The change mark is looked for in m_caption, so a caption set past this method would not be
// seen by HasUnappliedChanges.
void frmStructPrivate::setCaption(const QString &caption) {
    m_caption = caption;
    q->setWindowTitle(forms::visibleText(caption));
}

// The text goes to the main window's status bar, not to StatusBar1; without a main window it is
// dropped.
void frmStructPrivate::setStatusText(const QString &text) const {
    if (MainWindowHost *main = gMainWindow())
        main->setStatusText(text);
}

// Loads the designer and shows it. The two arguments choose the mode: no table and no source is a
// new table, a table alone is a redesign, a source alone exports to a new table, and both together
// append to an existing one. It returns false, with nothing shown by this call, when the
// connection is busy or the table cannot be read; the caller then still has the form to dispose
// of.
bool frmStruct::Pop(const CTable &table, const QString &name, const ado::RecordsetPtr &source) {
    // Nothing of the table can be read, nor a table made, while work holds
    // its connection: the user is told so, instead of a design without
    // columns.
    if (CTree *tree = gTree()) {
        CConnection owner;
        vb::resumeNext([&] {
            owner = table.isNothing() ? tree->ActiveCNode().ConnectionNode() : table.Connection();
        });
        // Failing to find the owner is no reason to stop: its error is cleared, and the busy check
        // is passed over when owner has no node.
        vb::Err().Clear();
        if (owner.Node && owner.BusyWithStatement(true))
            return false;
    }
    // Loaded again for another purpose, the designer no longer defines the
    // destination of the record copy it was loaded for.
    if (d->mrsSource && d->mrsSource != source) {
        d->mrsSource.reset();
        // The callback is moved out, and the source and the other callbacks are emptied, before it
        // is called. It therefore runs once, and finds the designer already free of the old copy.
        const auto cancelled = std::exchange(copyCancelled, {});
        copyDestinationReady = {};
        copyBeginning = {};
        if (cancelled)
            cancelled();
    }
    d->mfAppend = false;
    CConnection connection;
    if (CTree *tree = gTree())
        vb::resumeNext([&] { connection = tree->ActiveConnection(); });
    // Cleared first, so that a failed lookup leaves no connection rather than the one of an
    // earlier load.
    d->mConnection = nullptr;
    vb::resumeNext([&] { d->mConnection = connection.AdoConnection(); });
    d->m_providerKey.clear();
    vb::resumeNext([&] { d->m_providerKey = ProviderKey(d->mConnection); });
    vb::resumeNext([&] {
        // Going through zero rows drops those of an earlier load before one blank row is made.
        d->grd1->setRows(0);
        d->grd1->setRows(1);
    });
    d->LoadTypeList();
    vb::resumeNext([&] { d->LoadForeignTargets(table); });

    if (table.isNothing()) {
        d->cmdAlterTable->hide();
        d->mfCanAlter = false;
        if (!source) {
            vb::resumeNext([&] {
                d->grd1->setValue(QString(), 1, colName);
                d->setNewColumnType(1);
                d->grd1->setValue(false, 1, colNullable);
                d->grd1->setValue(false, 1, colUnique);
            });
        } else {
            vb::resumeNext([&] { d->FillFromFields(source); });
        }
    } else {
        d->cmdAlterTable->show();
        // Alter Table is visible but disabled until the first change. grd1_Change enables it then,
        // and only if mfCanAlter is set.
        d->cmdAlterTable->setEnabled(false);
        d->mfCanAlter = table.IsOriginalTable();
        d->mstrNodeKey = table.Node ? table.Node->Key() : QString();
        // Appending means an existing table plus a source. The flag also locks the name to
        // nullable cells in grd1_BeforeCellEditorEnter.
        d->mfAppend = bool(source);
        d->setCaption(QStringLiteral("Design: ") + table.Caption());
        if (d->mConnection) {
            if (!d->ReadTable(table))
                return false;
        } else {
            // Without an ADO connection the columns come from the fields of the recordset that
            // ScribbleBlock opens for the table.
            vb::resumeNext(
                [&] { d->FillFromFields(ScribbleBlock().OpenTable(table.DbTableName())); });
        }
    }

    if (source) {
        if (d->mfAppend) {
            d->setCaption(QStringLiteral("Append to ") + name);
            d->Picture1->hide();
        } else {
            d->setCaption(QStringLiteral("Export to new table ") + name);
        }
        resize(9045 / twipsPerPixel, height());
        d->cmdCreateTable->setText(QStringLiteral("OK"));
        d->cmdCreateTable->setToolTip(QStringLiteral("Starts the export"));
        d->cmdCancel->show();
        vb::resumeNext([&] {
            // Builds the list of source fields, each name paired with its zero-based index. Fields
            // id and name give Options("(No import)",Empty,"id",0,"name",1). Quotes inside a name
            // are doubled, or they would end the string early.
            QString list = QStringLiteral("Options(\"(No import)\",Empty");
            const std::int32_t fields = source->Fields()->Count();
            for (std::int32_t i = 0; i < fields; ++i)
                list += QStringLiteral(",\"") +
                        source->Fields()
                            ->Item(vb::Variant(i))
                            ->Name()
                            .replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                        QStringLiteral("\",") + QString::number(i);
            d->grd1->setDataFormat(colImportFrom, OptionsFormat(list + QLatin1Char(')')));
            d->grd1->setVarType(colImportFrom, 12);
            for (std::int32_t i = 1; i <= d->grd1->Rows(); ++i) {
                // The column's own name is tried first, to pick the source field called the same.
                // If the value is still empty, the row falls back on position: row 3 takes field
                // index 2 when the source has at least three fields, and Empty otherwise.
                d->grd1->setText(i, colImportFrom, d->grd1->Text(i, colName));
                // A row that imports nothing says so, rather than showing
                // its own name as if it were a source field.
                if (d->grd1->Value(i, colImportFrom).isEmpty())
                    d->grd1->setValue(fields >= i ? vb::Variant(i - 1) : vb::Variant(), i,
                                      colImportFrom);
            }
        });
    } else {
        d->cmdCancel->hide();
        vb::resumeNext([&] { d->grd1->setCols(8); });
    }
    // Numbers the loaded rows 1, 2, 3 and so on. Rows added later get -1 from grd1_AfterAddNew,
    // which tells them from rows that were there at loading.
    vb::resumeNext([&] {
        d->grd1->setVarType(colLoadPosition, 2);
        for (std::int32_t i = 1; i <= d->grd1->Rows(); ++i)
            d->grd1->setValue(std::int16_t(i), i, colLoadPosition);
    });
    // Taken after the rows and their load positions are filled in, so the snapshot is the state
    // before any edit. Its type cells are replaced by a pair, the value and the text shown for it.
    vb::resumeNext([&] {
        vb::Variant snapshot = d->grd1->Value();
        for (std::int32_t i = 1; i <= d->grd1->Rows(); ++i)
            snapshot.at(i).at(colType) =
                vb::Variant::array({d->grd1->Value(i, colType), d->grd1->Text(i, colType)});
        d->mvarSnapshot = snapshot;
        d->m_goneColumns.clear();
    });
    // Zero width keeps the load positions out of sight while their values stay in the grid.
    vb::resumeNext([&] {
        vb::Variant widths = d->grd1->ColWidths();
        widths.at(colLoadPosition) = 0;
        d->grd1->setColWidths(widths);
    });
    // Set only when loading has succeeded. From here on a held mrsSource marks the designer as
    // defining a record copy, which changes how closeEvent and HasUnappliedChanges behave.
    d->mstrName = name;
    d->mrsSource = source;
    d->mTable = table;
    // A designer that already has a parent, as when it is loaded again, keeps its window instead
    // of getting a second one.
    if (MainWindowHost *main = gMainWindow(); main && main->mdiArea() && !parentWidget()) {
        // The child window around the designer takes the designer's size,
        // its title bar and frame added: the grid and buttons all show.
        const QSize designed = size();
        QMdiSubWindow *frame = main->mdiArea()->addSubWindow(this);
        if (QLayout *layout = frame->layout())
            layout->activate();
        // The difference of the two sizes is what the frame adds, which is why the layout is
        // activated first. If a frame of 220 by 150 holds a designer of 208 by 120, it adds 12 by
        // 30, and a 514 by 280 design gets a frame of 526 by 310.
        frame->resize(designed + (frame->size() - size()));
    }
    if (parentWidget())
        parentWidget()->show();
    show();
    // Placed by the area beside the windows already open, it may stand
    // partly below the area's edge.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        keepInsideArea(frame);
    return true;
}

// Does two jobs: the first change puts the mark on the caption, and a change in the type column
// brings the size and scale cells of that row into line with the type.
void frmStructPrivate::grd1_Change() {
    if (!m_caption.endsWith(QLatin1Char('*'))) {
        setCaption(m_caption + QStringLiteral(" *"));
        if (mfCanAlter)
            cmdAlterTable->setEnabled(true);
    }
    if (grd1->col() != colType)
        return;
    const std::int32_t row = grd1->Row();
    if (row < 1)
        return;
    // The memory serves one row at a time. Coming to another row resets it to size 20 and scale 0,
    // which are then the values given to a type that needs them when the cells are null.
    if (row != m_typeMemory.row)
        m_typeMemory = {row, std::int32_t(20), std::int32_t(0)};
    // The number of parameters the type takes decides what follows: two for size and scale, one
    // for size alone, none for neither. It stays 0 if the count cannot be made.
    std::int32_t n = 0;
    vb::resumeNext(
        [&] { n = TypeParamCount(grd1->Value(row, colType), grd1->Text(row, colType)); });
    const vb::Variant size = grd1->Value(row, colSize);
    const vb::Variant scale = grd1->Value(row, colScale);
    // A size the new type cannot take becomes the largest it takes.
    auto keepFitting = [&] {
        // A null from FittingSize, or a null size, leaves the cell alone. The two are compared as
        // doubles, so the same number held in different variant types is not written again.
        const vb::Variant now = grd1->Value(row, colSize);
        const vb::Variant fitting = FittingSize(grd1->Text(row, colType), now);
        if (!fitting.isNull() && !now.isNull() && vb::CDbl(fitting) != vb::CDbl(now))
            grd1->setValue(fitting, row, colSize);
    };
    // A type change keeps the size and scale the new type takes; one that
    // was cleared by a type that takes none comes back.
    if (n >= 2) {
        if (size.isNull())
            grd1->setValue(m_typeMemory.size, row, colSize);
        if (scale.isNull())
            grd1->setValue(m_typeMemory.scale, row, colScale);
        keepFitting();
        return;
    }
    // With fewer than two parameters the scale goes, but it is remembered before the cell is
    // cleared.
    if (!scale.isNull() && !scale.isEmpty())
        m_typeMemory.scale = scale;
    grd1->setValue(vb::Null, row, colScale);
    if (n == 1) {
        if (size.isNull())
            grd1->setValue(m_typeMemory.size, row, colSize);
        keepFitting();
    } else {
        // Remembered before clearing, so a passing choice loses nothing: a size of 50 is kept when
        // the user picks a type without a size, and returns when the next type in that row takes
        // one.
        if (!size.isNull() && !size.isEmpty())
            m_typeMemory.size = size;
        grd1->setValue(vb::Null, row, colSize);
    }
}

// Gives an added row the same start as the first row of a new table: the default text type, not
// nullable, not unique.
void frmStructPrivate::grd1_AfterAddNew() {
    const std::int32_t row = grd1->Row();
    setNewColumnType(row);
    grd1->setValue(false, row, colNullable);
    grd1->setValue(false, row, colUnique);
    grd1->setValue(std::int16_t(-1), row, colLoadPosition);
}

// A new column starts as the type most columns are: text, of a size that
// holds a name or a short note.
void frmStructPrivate::setNewColumnType(std::int32_t row) {
    grd1->setValue(mlngTextType, row, colType);
    grd1->setValue(std::int32_t(50), row, colSize);
    grd1->setValue(vb::Null, row, colScale);
}

void frmStructPrivate::grd1_BeforeCellEditorEnter(bool &fCancel) {
    // The type list is not built again here: a new list under an opening
    // editor leaves the editor on the old one.
    if (mfAppend) {
        // The table appended to already exists, so its column definitions are not open to editing;
        // the Import from cells are not stopped here.
        if (grd1->col() >= colName && grd1->col() <= colNullable)
            fCancel = true;
        return;
    }
}

// The button index less one is the step: 0 gives -1, one row up, and 2 gives 1, one row down. A
// beep answers a move the grid refuses.
void frmStructPrivate::cmdUpDown_Click(int index) {
    if (!grd1->MoveCurrentRow(index - 1))
        forms::Beep();
}

bool frmStruct::HasUnappliedChanges() const {
    // A designer that defines a record copy's destination has its own
    // Cancel: closing it only returns the copy to choosing one.
    return !d->mrsSource && d->m_caption.endsWith(QLatin1Char('*'));
}

// True means the window may close, either because nothing is pending or because the user agreed to
// discard it.
bool frmStruct::AskToClose() {
    if (!HasUnappliedChanges())
        return true;
    // The designer's rows are all there is of the changes: they go with it.
    return forms::MsgBox(QStringLiteral("The changes of the design are not applied to the "
                                        "table.\n\nDo you want to discard them?"),
                         forms::vbQuestion | forms::vbYesNo, windowTitle()) == forms::vbYes;
}

// For a caller that has already put the question: the flag keeps closeEvent from asking again.
// Inside the main window it is the surrounding child window that is closed, so that no empty frame
// remains.
void frmStruct::CloseAnswered() {
    d->m_closeAnswered = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

ado::ConnectionPtr frmStruct::Connection() const {
    return d->mConnection;
}

void frmStruct::closeEvent(QCloseEvent *event) {
    if (!d->m_closeAnswered && !AskToClose()) {
        // A refused close leaves everything as it was, including the source and the callbacks of a
        // waiting copy.
        event->ignore();
        return;
    }
    // A record copy waiting for its destination goes back to choosing one.
    const bool copying = bool(d->mrsSource);
    // Whether a copy was waiting is noted before the source is released. As in Pop, the callbacks
    // are emptied before the cancel callback runs, so it cannot be called twice.
    d->mrsSource.reset();
    copyDestinationReady = {};
    copyBeginning = {};
    const auto cancelled = std::exchange(copyCancelled, {});
    if (copying && cancelled)
        cancelled();
    QWidget::closeEvent(event);
}

// Opens a designer for a new table or for the tree's active one. It returns null when no table is
// active or Pop refuses; the form can be deleted outright there, as it has not yet been shown or
// put in a child window. A returned form deletes itself on closing, so the caller must not own it.
frmStruct *DesignTable(bool newTable) {
    auto *form = new frmStruct;
    CTable table;
    if (!newTable)
        if (CTree *tree = gTree())
            table = tree->ActiveTable();
    if (!newTable && table.isNothing()) {
        delete form;
        return nullptr;
    }
    if (!form->Pop(table, QString(), nullptr)) {
        delete form;
        return nullptr;
    }
    return form;
}

} // namespace tessary
