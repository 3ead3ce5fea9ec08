// The editor's window: its boxes, grid and buttons, showing it for a table,
// and what the buttons do.
#include "tessary/designer/schemaini/frmschemaini.h"
#include "tessary/designer/schemaini/frmschemaini_p.h"

#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/errorboxes.h"
#include "tessary/model/general/hostedtextbox.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace tessary {

namespace {

// Builds the Schema.ini window, fills it for a table and carries out its buttons. EditSchemaIni
// takes the table selected in the tree, creates the window, whose constructor builds the controls,
// and calls Pop, which finds the file and section, reads them into the controls and keeps the
// result in m_shown. Apply collects the current values, writes the section, makes those values the
// new m_shown and has the table's window read again; OK does the same and then closes. A failure
// on the way to the file leaves m_shown alone, so the changes still count as unsaved.
const QString progIdTextBox = QStringLiteral("CorvaneVm2.txt");
const QString formCaption = QStringLiteral("Schema.ini");

// The layout is written in twips and converted per axis. At 96 dpi, where a pixel is 15 twips, a
// left edge of 120 becomes 8 pixels and a height of 315 becomes 21.
QRect twipsRect(int left, int top, int width, int height) {
    return {forms::twipsToPixelsX(left), forms::twipsToPixelsY(top), forms::twipsToPixelsX(width),
            forms::twipsToPixelsY(height)};
}

// A property of a sited text box, by name.
void let(const forms::ExtenderPtr &box, const char *member, const vb::Variant &value) {
    com::callByName(box, QString::fromLatin1(member), com::InvokePropertyPut, {value});
}

} // namespace

frmSchemaIni::frmSchemaIni(QWidget *parent)
    : QWidget(parent), d(std::make_unique<frmSchemaIniPrivate>(this)) {
    setObjectName(QStringLiteral("frmSchemaIni"));
    // Closing the window also destroys it and its private part, so a pointer to it must not be
    // kept past the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(formCaption);
    d->setupUi();
}

// Defined here, where frmSchemaIniPrivate is a complete type, because the unique_ptr has to delete
// it.
frmSchemaIni::~frmSchemaIni() = default;

QString frmSchemaIni::fileName() const {
    return d->mstrFile;
}
QString frmSchemaIni::sectionName() const {
    return d->mstrSection;
}
// The window goes on owning the grid; the pointer is good for as long as the window lives.
grd *frmSchemaIni::grd1() const {
    return d->grd1.get();
}

// Runs once, from the constructor, so that the boxes and the grid exist before Pop reads a section
// into them.
void frmSchemaIniPrivate::setupUi() {
    // The client area in twips: the boxes at the top left, the window's
    // buttons at the top right, the grid under them with its row buttons.
    q->setFixedSize(forms::twipsToPixelsX(6000), forms::twipsToPixelsY(5160));
    form = std::make_shared<forms::Form>(q);

    auto addBox = [&](const QString &name, const QString &objectName, const QString &caption,
                      const QRect &place) {
        forms::ExtenderPtr box = form->Controls().Add(progIdTextBox, name);
        box->widget()->setObjectName(objectName);
        let(box, "Caption", caption);
        // Move takes twips, so the pixel rectangle is converted back; the box thereby sits on
        // whole pixels, like the buttons and the grid.
        box->Move(forms::pixelsToTwipsX(place.x()), forms::pixelsToTwipsY(place.y()),
                  forms::pixelsToTwipsX(place.width()), forms::pixelsToTwipsY(place.height()));
        return box;
    };
    txtFormat = addBox(QStringLiteral("txtFormat"), QStringLiteral("txtFormat"),
                       QStringLiteral("Format"), twipsRect(120, 120, 3600, 315));
    // The list holds pairs of the text shown and the value behind it: choosing "Custom delimited"
    // gives "Delimited(*)", the value txtFormat_Change looks for.
    txtFormat->setDataFormat(OptionsFormat(QStringLiteral(
        "Options(\"Tab delimited\",\"TabDelimited\",\"CSV delimited\",\"CSVDelimited\","
        "\"Custom delimited\",\"Delimited(*)\",\"Fixed length\",\"FixedLength\")")));
    txtCustomDelimiter =
        addBox(QStringLiteral("txtCustomDelimiter"), QStringLiteral("txtCustomDelimiter"),
               QStringLiteral("with"), twipsRect(3840, 120, 840, 315));
    let(txtFormat, "LabelWidth", std::int32_t(1500));
    let(txtCustomDelimiter, "LabelWidth", std::int32_t(400));
    // The entries follow the order of SchemaIniBox. The index i picks both the caption and the key
    // put in the tag, so swapping two entries here alone would label a box with another key's
    // caption.
    const struct {
        const char *caption;
        int top, width, labelWidth;
    } boxes[] = {{"First row has", 540, 3600, 1500},
                 {"Character set", 960, 3600, 1500},
                 {"Decimal symbol", 1380, 2160, 1500}};
    for (std::size_t i = 0; i < txt1.size(); ++i) {
        txt1[i] = addBox(QStringLiteral("txt1") + QString::number(i),
                         QStringLiteral("txt1(%1)").arg(i), QString::fromLatin1(boxes[i].caption),
                         twipsRect(120, boxes[i].top, boxes[i].width, 315));
        let(txt1[i], "LabelWidth", std::int32_t(boxes[i].labelWidth));
        txt1[i]->setTag(boxKey(i));
    }
    txt1[boxHeader]->setDataFormat(
        OptionsFormat(QStringLiteral("Options(\"names\",\"True\",\"data\",\"False\")")));
    for (const forms::ExtenderPtr &box :
         {txtFormat, txtCustomDelimiter, txt1[0], txt1[1], txt1[2]}) {
        // Refresh comes after the formats and label widths are set, and a box whose Refresh fails
        // is still made visible.
        vb::resumeNext([&] { com::callByName(box, QStringLiteral("Refresh"), com::InvokeMethod); });
        box->setVisible(true);
    }
    txtFormat->PropertyChanged.connect([this](QString &) { txtFormat_Change(); });

    auto button = [&](const char *name, const QString &caption, const QString &tip,
                      const QRect &place) {
        auto *b = new QPushButton(caption, q);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        // With autoDefault on, a focused button would take Enter as its own click. With it off,
        // Enter passes up to keyPressEvent, which presses OK.
        b->setAutoDefault(false);
        b->setGeometry(place);
        return b;
    };
    cmdOK = button("cmdOK", QStringLiteral("OK"), QString(), twipsRect(4800, 120, 1080, 375));
    // This window is no QDialog, so the flag does not bring Enter here from the other controls;
    // keyPressEvent does that.
    cmdOK->setDefault(true);
    cmdCancel =
        button("cmdCancel", QStringLiteral("Cancel"), QString(), twipsRect(4800, 540, 1080, 375));
    cmdApply =
        button("cmdApply", QStringLiteral("Apply"), QString(), twipsRect(4800, 960, 1080, 375));

    grd1 = forms::makeControl<grd>(q);
    grd1->setObjectName(QStringLiteral("grd1"));
    // There is no property bag to read from here, so the grid gets its starting state from
    // InitProperties instead of ReadProperties.
    grd1->InitProperties();
    grd1->setGeometry(twipsRect(120, 1860, 5760, 2700));
    setupGrid();

    cmdAppend = button("cmdAppend", QStringLiteral("Append"),
                       QStringLiteral("Append a column to the end of the list"),
                       twipsRect(120, 4680, 1080, 375));
    cmdInsert = button("cmdInsert", QStringLiteral("Insert"),
                       QStringLiteral("Insert a column at the current position of the list"),
                       twipsRect(1320, 4680, 1080, 375));
    cmdDelete =
        button("cmdDelete", QStringLiteral("Delete"), QStringLiteral("Delete the marked column"),
               twipsRect(2520, 4680, 1080, 375));
    cmdUpDown[0] =
        button("cmdUpDown(0)", QString(), QStringLiteral("Move the marked column one line up"),
               twipsRect(4440, 4680, 420, 375));
    cmdUpDown[0]->setIcon(q->style()->standardIcon(QStyle::SP_ArrowUp));
    cmdUpDown[2] =
        button("cmdUpDown(2)", QString(), QStringLiteral("Move the marked column one line down"),
               twipsRect(4920, 4680, 420, 375));
    cmdUpDown[2]->setIcon(q->style()->standardIcon(QStyle::SP_ArrowDown));

    QObject::connect(cmdOK, &QPushButton::clicked, q, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, q, [this] { unload(); });
    QObject::connect(cmdApply, &QPushButton::clicked, q, [this] { cmdApply_Click(); });
    QObject::connect(cmdAppend, &QPushButton::clicked, q,
                     [this] { vb::resumeNext([&] { grd1->AppendRow(); }); });
    QObject::connect(cmdInsert, &QPushButton::clicked, q,
                     [this] { vb::resumeNext([&] { grd1->InsertRow(); }); });
    QObject::connect(cmdDelete, &QPushButton::clicked, q, [this] {
        // The grid keeps at least one row of its own: the
        // last column goes by emptying the list.
        vb::resumeNext([&] {
            if (grd1->Rows() <= 1)
                grd1->setRows(0);
            else
                grd1->DeleteRow();
        });
    });
    // Slots 0 and 2 hold buttons; slot 1 stays null and must be left out of the loop.
    for (int index : {0, 2})
        QObject::connect(cmdUpDown[std::size_t(index)], &QPushButton::clicked, q,
                         [this, index] { cmdUpDown_Click(index); });
    // Drops an error that one of the resumeNext blocks may have left, so that later code does not
    // take it for its own.
    vb::Err().Clear();
}

// The caption row and the three columns must be there before the caption texts go into row 0, and
// the rows are emptied last, so the grid starts as a list without entries.
void frmSchemaIniPrivate::setupGrid() {
    vb::resumeNext([&] {
        grd1->setCaptionRow(true);
        grd1->setCols(3);
        grd1->setText(0, colColumnName, QStringLiteral("ColumnName"));
        grd1->setText(0, colColumnType, QStringLiteral("Type"));
        grd1->setText(0, colColumnWidth, QStringLiteral("Width"));
        // One width per column in the order of SchemaIniColumn; together they take 5430 of the
        // grid's 5760 twips.
        grd1->setColWidths(vb::Variant::array({3030, 1650, 750}, 1));
    });
    // The list's first character separates its entries; the first entry is
    // empty, so that a column without a type shows none (and the letters
    // typed there are the whole type, not added to the first one's). The
    // 64-bit and exact numbers and the times of the other engines come last,
    // so that the letters that chose the others choose them still.
    vb::resumeNext([&] {
        grd1->setDataFormat(
            colColumnType,
            OptionsFormat(QStringLiteral(
                "Options(\",,Bit,Byte,Short,Long,Currency,Single,Double,DateTime,Text,Memo,Char,"
                "Float,Integer,LongChar,Date,Date(yy-mm-dd),Date(mm/dd/yy),Date(dd.mm.yy),"
                "BigInt,Decimal(38,10),Time\")")));
    });
    // Widths are held as Integer, VB's 16-bit type, which ends at 32767; the other two columns
    // keep the type grdColumn starts with.
    vb::resumeNext([&] { grd1->setVarType(colColumnWidth, vb::vbInteger); });
    vb::resumeNext([&] { grd1->setRows(0); });
}

// For a box with a list this is the value behind the entry and not the text shown, "TabDelimited"
// and not "Tab delimited".
vb::Variant frmSchemaIniPrivate::boxValue(const forms::ExtenderPtr &box) const {
    return com::callByName(box, QStringLiteral("Value"), com::InvokePropertyGet);
}

void frmSchemaIniPrivate::setBoxValue(const forms::ExtenderPtr &box,
                                      const vb::Variant &value) const {
    let(box, "Value", value);
}

void frmSchemaIniPrivate::tellUser(const QString &text) const {
    forms::MsgBox(text, forms::vbExclamation, formCaption);
}

// When this returns false the window has not been shown, and disposing of it is left to the
// caller.
bool frmSchemaIni::Pop(const CTable &table) {
    d->mTable = table;
    QString dataSource;
    // A failure at any link of this chain, as with a table that is nothing, leaves dataSource
    // empty, and the test below then ends the call.
    vb::resumeNext([&] {
        dataSource = vb::CStr(table.Connection()
                                  .AdoConnection()
                                  ->Properties()
                                  ->Item(QStringLiteral("Data Source"))
                                  ->Value());
    });
    vb::Err().Clear();
    if (table.isNothing() || dataSource.isEmpty())
        return false;
    d->mstrFile = frmSchemaIniPrivate::fileOfDataSource(dataSource);
    d->mstrSection = frmSchemaIniPrivate::sectionOfTable(table.DbTableName());
    setWindowTitle(formCaption + QStringLiteral(" [") + d->mstrSection + QLatin1Char(']'));

    QString why;
    try {
        // There are two ways to fail: a value that cannot be read returns false with its reason in
        // why, while an exception goes to the error box.
        if (!d->readSection(why)) {
            d->tellUser(why);
            return false;
        }
    } catch (...) {
        vb::takeCurrentException();
        Global::ShowErrorBox(QStringLiteral("Schema.ini"));
        return false;
    }
    d->txtFormat_Change();
    // The baseline for Apply, taken after the controls are filled. A fault that currentValues
    // reports here is not shown; Apply asks again and then tells the user.
    d->m_shown = d->currentValues(why);

    // Only a window without a parent is added, so one that already sits in a sub-window is not
    // wrapped a second time. addSubWindow makes the new sub-window its parent, which the next step
    // relies on.
    if (MainWindowHost *main = gMainWindow(); main && main->mdiArea() && !parentWidget())
        main->mdiArea()->addSubWindow(this, Qt::SubWindow | Qt::CustomizeWindowHint |
                                                Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                Qt::MSWindowsFixedSizeDialogHint);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        sub->adjustSize();
        sub->setFixedSize(sub->size());
        // A window of fixed size is never maximized, also when the table
        // windows around it are (the area maximizes the window it
        // activates then): it shows with its frame and caption.
        QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                         [sub](Qt::WindowStates, Qt::WindowStates now) {
                             // The restore waits for the event loop, so that it does not change
                             // the state again while the current change is still being announced.
                             // With sub as context the timer is dropped if the sub-window goes
                             // first.
                             if (now & Qt::WindowMaximized)
                                 QTimer::singleShot(0, sub, [sub] { sub->showNormal(); });
                         });
        sub->showNormal();
    }
    show();
    activateWindow();
    return true;
}

// Lets the delimiter box be used just for the custom format. If the value cannot be read, custom
// stays false and the box is disabled. Pop calls this as well, to match the format it has read.
void frmSchemaIniPrivate::txtFormat_Change() {
    bool custom = false;
    vb::resumeNext(
        [&] { custom = vb::CStr(boxValue(txtFormat)) == QLatin1String("Delimited(*)"); });
    vb::resumeNext([&] { txtCustomDelimiter->setEnabled(custom); });
    vb::Err().Clear();
}

// The button's index less one is the direction: 0 gives -1, a line up, and 2 gives +1, a line
// down. When the grid refuses the move, it only beeps.
void frmSchemaIniPrivate::cmdUpDown_Click(int index) {
    try {
        if (!grd1->MoveCurrentRow(index - 1))
            forms::Beep();
    } catch (...) {
        vb::takeCurrentException();
        Global::ShowErrorBox(QStringLiteral("Move column"));
    }
}

bool frmSchemaIniPrivate::cmdApply_Click() {
    // The open cell editor and a box being typed in hand their text over
    // when they lose the focus, as a click on the button takes it.
    cmdApply->setFocus(Qt::OtherFocusReason);
    QString why;
    // Must come after the focus has moved, or text still being typed would be missing. The move is
    // made in code because click(), which the Esc and Enter keys use, leaves the focus where it
    // was.
    const SchemaIniValues values = currentValues(why);
    // A fault in the values ends the call before the file is touched, and the window keeps what
    // was entered.
    if (!why.isEmpty()) {
        tellUser(why);
        return false;
    }
    try {
        writeSection(values);
    } catch (...) {
        vb::takeCurrentException();
        Global::ShowErrorBox(QStringLiteral("Apply Schema.ini"));
        return false;
    }
    // Compared before m_shown is replaced. If nothing was changed, the guessed format stays marked
    // as such, to be written with a later change.
    if (values != m_shown)
        m_formatGuessed = false; // written with the section
    m_shown = values;
    refreshTableWindow();
    return true;
}

// The steps run in separate blocks: failing to select the node does not keep the table from being
// opened, nor its window from being refreshed.
void frmSchemaIniPrivate::refreshTableWindow() {
    // The provider reads the changed layout when the table is read again.
    CTree *tree = gTree();
    if (!tree || !mTable.Node)
        return;
    vb::resumeNext([&] { tree->SelectNode(vb::Variant(mTable.Node->Key())); });
    vb::resumeNext([&] { mTable.OpenNode(); });
    vb::resumeNext([&] {
        // Null when the table has no window, and then there is nothing to refresh.
        if (frmTab *window = FindTabForm(mTable.Node))
            com::callByName(window->dvw1(), QStringLiteral("Refresh"), com::InvokeMethod,
                            {vb::Variant(std::int32_t(1))});
    });
    vb::Err().Clear();
}

// The window closes only when Apply has succeeded; otherwise it stays open with the user's
// entries.
void frmSchemaIniPrivate::cmdOK_Click() {
    if (cmdApply_Click())
        unload();
}

void frmSchemaIniPrivate::unload() {
    // Inside the main window the surrounding sub-window has to be closed, since closing q alone
    // would not close the frame around it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(q->parentWidget()))
        sub->close();
    else
        q->close();
}

void frmSchemaIni::keyPressEvent(QKeyEvent *event) {
    // Esc presses Apply (the window's cancel button), Enter presses OK;
    // but Enter in a cell of the grid ends that cell and goes on to the
    // next one, as Tab does: a column is entered cell by cell, and only
    // OK itself writes it.
    switch (event->key()) {
    case Qt::Key_Escape:
        d->cmdApply->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QWidget *focus = QApplication::focusWidget(); focus && d->grd1->isAncestorOf(focus)) {
            // The Tab goes straight to the focused widget, which handles it before sendEvent
            // returns, so the event can live on the stack.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(focus, &tab);
            return;
        }
        d->cmdOK->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

frmSchemaIni *EditSchemaIni() {
    CTree *tree = gTree();
    if (!tree)
        return nullptr;
    CTable table;
    // If there is no active table or asking for it fails, table stays nothing and no window is
    // made.
    vb::resumeNext([&] { table = tree->ActiveTable(); });
    vb::Err().Clear();
    if (table.isNothing())
        return nullptr;
    auto *window = new frmSchemaIni;
    if (!window->Pop(table)) {
        // A window that was never shown is never closed either, so WA_DeleteOnClose would not free
        // it and it is deleted here.
        delete window;
        return nullptr;
    }
    // The caller does not own the window, which deletes itself when closed.
    return window;
}

} // namespace tessary
