// The data table's two views as a user meets them: the toolbar's view
// buttons, the form view's controls and how they paint, and lookup columns
// in both views. Everything is driven with mouse and key events on the
// visible widgets and read back from what they show.

#include "interfaces/rokdll2/rokdll2.h"
#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/extender.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/form.h"
#include "platform/forms/toolbar.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/regional.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/view/frmlstpopup.h"
#include "rok2/fields/cbo.h"
#include "rok2/foundation/bassubclassing.h"
#include "rok2/foundation/baszebgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "tests/support/dvwfixture.h"
#include "tests/support/tablefixture.h"
#include "tests/support/tablewaits.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace CorvaneVm2;
using vb::Variant;

namespace {

// Goes into an SQL literal through arg(), so it must not contain a single quote. It has to stay
// wider than its text box on the form, which the test of long texts asserts first.
const QString longNote = QStringLiteral(
    "Recorded in one night in a barn outside the town, with the doors open and the rain on "
    "the roof; the last take is the one on the record.");
// The longest of the artists' names, held by artist 3 and so shown by album 3. It is what forces
// the popup list to become wide, and like the note it must stay free of single quotes.
const QString longArtist = QStringLiteral("The Northern Lights Chamber Orchestra and Friends");

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The watched widget calls this object for its events until the counter is destroyed; Qt then
    // removes the filter by itself.
    explicit PaintCounter(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // Counts a request that reaches the widget, whatever it draws in answer.
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so that the widget still paints as it would without the
        // counter.
        return false;
    }
};

// Albums that name their artist by key; the album window looks the artist's
// name up in the artist window's table, as the program sets it up once the
// album table is open.
class ViewSwitch : public ::testing::Test {
protected:
    // Opens the artist window but leaves the album table closed. The tests open it through
    // openAlbums, which lets one of them place a control on the album form beforehand.
    void SetUp() override {
        testsupport::useServersIn(SERVER_FOLDER);
        con = testsupport::openNewDatabase(dir.filePath(QStringLiteral("music.sqlite")));
        con->Execute(QStringLiteral("CREATE TABLE Artist (ArtistId INTEGER PRIMARY KEY, "
                                    "Name VARCHAR(60), Founded INTEGER)"));
        con->Execute(QStringLiteral("INSERT INTO Artist VALUES (1, 'Ada', 1970), "
                                    "(2, 'Brontë Brothers', 1981), (3, '%1', 1999), "
                                    "(4, 'Cleo', 2004)")
                         .arg(longArtist));
        con->Execute(QStringLiteral("CREATE TABLE Album (AlbumId INTEGER PRIMARY KEY, "
                                    "Title VARCHAR(80), ArtistId INTEGER, Year INTEGER, "
                                    "Price DOUBLE, Note TEXT)"));
        // Album n names artist n in these rows, so a key can be read off the album number. Album 3
        // has a Null note, the case in which the note's box has to show an empty text.
        con->Execute(QStringLiteral("INSERT INTO Album VALUES "
                                    "(1, 'First Light', 1, 1971, 9.5, '%1'), "
                                    "(2, 'Harbour', 2, 1983, 12, 'short'), "
                                    "(3, 'Glass', 3, 2001, 7.25, NULL), "
                                    "(4, 'Orbit', 4, 2006, 15, 'the last')")
                         .arg(longNote));

        broker = basZebGrid::RokAppUtl()->GetRokCon(con);
        // Has to be connected before openAlbums defines the lookup, since frmArtist is found
        // through this signal. The lambda holds this, and TearDown disconnects it for that reason.
        handler = broker->GetForm.connect([this](QString &name, Variant &frm) {
            if (name == QLatin1String("frmArtist"))
                frm = Variant(artists.form);
        });
        ASSERT_TRUE(testsupport::showAndOpen(artists, con, QStringLiteral("Artist"),
                                             QStringLiteral("ArtistId")));
        albums.window.move(0, 0);
        albums.form->Controls().find(QStringLiteral("dvw1"))->setVisible(true);
    }
    void TearDown() override {
        broker->GetForm.disconnect(handler);
        rok2::basSubclassing::UnhookLstPopup();
    }

    // Opens the albums and then gives the artist column its lookup.
    void openAlbums(bool lookup = true) {
        // The assertions return from the enclosing function without a value, so this helper has to
        // stay void, as does clickTool.
        ASSERT_TRUE(testsupport::showAndOpen(albums, con, QStringLiteral("Album"),
                                             QStringLiteral("AlbumId")));
        if (lookup) {
            // The column is available once the table is open, so the lookup follows the opening.
            // The Refresh after it makes the displays take the looked up names in place of the
            // keys.
            testsupport::lookUpIn(column("ArtistId"), QStringLiteral("frmArtist"),
                                  QStringLiteral("ArtistId"), QStringLiteral("Name"));
            table().Refresh(3);
        }
        // Simulated keys depend on the focus, which needs the album window to be the active one;
        // the artist window was shown earlier and may hold the activation.
        QApplication::setActiveWindow(&albums.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&albums.window));
    }

    dvw &table() { return *albums.table; }
    ColumnPtr column(const char *name) { return table().Columns()->Item(QString::fromUtf8(name)); }
    forms::ButtonPtr toolButton(const char *key) {
        return table().ToolBar().Buttons().Item(Variant(QString::fromLatin1(key)));
    }
    void clickTool(const char *key) {
        // Goes from the key through the button's action to the widget that the toolbar made for
        // it. The click is then a real mouse event on that widget, so a button that is absent or
        // hidden fails the test instead of being triggered behind the user's back.
        QWidget *button = table().ToolBar().widgetForAction(toolButton(key)->action());
        ASSERT_TRUE(button) << key;
        ASSERT_TRUE(button->isVisible()) << key;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
    bool pressed(const char *key) {
        auto *button = qobject_cast<QToolButton *>(
            table().ToolBar().widgetForAction(toolButton(key)->action()));
        // A key without a tool button counts as not pressed, so this returns false instead of
        // following a null pointer.
        return button && button->isChecked();
    }

    // The field controls the form view shows, in their tab order.
    std::vector<QWidget *> shownControls() {
        // Takes the controls of the form that sit directly in the table's form area and are
        // visible. A widget inside a hidden parent is not visible either, so in the grid view the
        // result is empty even though the controls may still exist.
        std::vector<forms::ExtenderPtr> sites;
        for (const forms::ExtenderPtr &e : albums.form->Controls())
            if (e->widget() && e->widget()->parentWidget() == &table().FormArea() &&
                e->widget()->isVisible())
                sites.push_back(e);
        // The result must not depend on the order in which the controls were added to the form, so
        // they are sorted by tab index.
        std::sort(sites.begin(), sites.end(),
                  [](const auto &a, const auto &b) { return a->TabIndex() < b->TabIndex(); });
        std::vector<QWidget *> shown;
        for (const auto &e : sites)
            shown.push_back(e->widget());
        return shown;
    }
    // Clicks the record scroll bar's arrow, down or up.
    void clickRecordArrow(bool down) {
        // The arrows are taken to be squares as wide as the bar. With a bar 16 wide and 200 high,
        // the click down lands at y = 192 and the click up at y = 8, both in the middle of an
        // arrow.
        QScrollBar &bar = table().RecordScrollBar();
        const int w = bar.width();
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier,
                          QPoint(w / 2, down ? bar.height() - w / 2 : w / 2));
        // A save the move started has ended, and the move with it.
        testsupport::untilTablesSaved();
    }
    // What a field control shows: its label and its text.
    static std::pair<QString, QString> shownText(QWidget *control) {
        // Tries a single line box, then a multi-line one, then a combo box, and returns at the
        // first match. The boxes are looked up by the name Text1, so an edit inside some other
        // widget is not taken for the field's own. A missing label or box yields an empty text.
        QString label;
        if (auto *l = control->findChild<QLabel *>(QStringLiteral("lbl1")))
            label = l->text();
        if (auto *line = control->findChild<QLineEdit *>(QStringLiteral("Text1")))
            return {label, line->text()};
        if (auto *plain = control->findChild<QPlainTextEdit *>(QStringLiteral("Text1")))
            return {label, plain->toPlainText()};
        if (auto *box = control->findChild<QComboBox *>())
            return {label, box->currentText()};
        return {label, QString()};
    }
    // The stored text of a field of the album, or of its artist's name.
    QString stored(int albumId, const char *field) {
        // ArtistId is answered with the artist's name, because that is what a control with the
        // lookup shows; the other fields are read as they are stored. For album 2 it gives Brontë
        // Brothers and not 2.
        const QString sql =
            QString::fromLatin1(field) == QLatin1String("ArtistId")
                ? QStringLiteral("SELECT Artist.Name FROM Album JOIN Artist USING (ArtistId) "
                                 "WHERE AlbumId = %1")
                      .arg(albumId)
                : QStringLiteral("SELECT %1 FROM Album WHERE AlbumId = %2")
                      .arg(QString::fromLatin1(field))
                      .arg(albumId);
        auto rs = con->Execute(sql);
        const Variant v = rs->Fields()->Item(0)->Value();
        // A Null is turned into an empty text, which is also what an empty control shows, so the
        // two can be compared directly.
        return v.isNull() ? QString() : vb::CStr(v);
    }
    // The first field of each row a query gives, as text.
    QStringList texts(const QString &sql) {
        QStringList result;
        // Reads the first field of the result, so a query has to name the wanted column first and
        // should not yield Null there.
        for (auto rs = con->Execute(sql); !rs->EOF_(); rs->MoveNext())
            result << vb::CStr(rs->Fields()->Item(0)->Value());
        return result;
    }
    QStringList artistNames() {
        return texts(QStringLiteral("SELECT Name FROM Artist ORDER BY ArtistId"));
    }
    // Every album as stored, one line each.
    QStringList storedAlbums() {
        QStringList rows;
        // IFNULL writes the word null for a missing artist or note. An empty text written over a
        // Null would therefore change the line and be noticed when two lists are compared.
        auto rs = con->Execute(QStringLiteral(
            "SELECT AlbumId, Title, IFNULL(ArtistId, 'null'), Year, Price, IFNULL(Note, 'null') "
            "FROM Album ORDER BY AlbumId"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList fields;
            // The bound is the number of fields in the SELECT above; the two have to be changed
            // together.
            for (int i = 0; i < 6; ++i)
                fields << vb::CStr(rs->Fields()->Item(i)->Value());
            rows << fields.join(u'|');
        }
        return rows;
    }
    // Taken from the recordset and not from a control, so the checks of what is shown have an
    // independent idea of the current record.
    int currentAlbum() { return vb::CLng(table().Recordset()->Fields()->Item("AlbumId")->Value()); }

    // Grabs the album window, or another, in the test's output folder, for
    // a look.
    void grab(const QString &name, QWidget *window = nullptr) {
        // The pictures go to a folder below the working directory and are not read back by a test.
        // Grabbing also renders the window, a side effect that the paint test uses on purpose.
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("viewswitch"));
        QDir().mkpath(folder);
        (window ? window : &albums.window)
            ->grab()
            .save(folder + u'/' + name + QStringLiteral(".png"));
    }

    // Checks that the form view shows every visible column in a control of
    // its own, side by side or one under another, each whole inside the
    // form area, with the current album's values.
    void expectLaidOutForm() {
        const std::vector<QWidget *> shown = shownControls();
        // The table has six columns. The size is asserted first because the rest pairs these
        // controls with the columns.
        ASSERT_EQ(shown.size(), 6u) << "one control a column";
        const QRect area = table().FormArea().rect();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QRect r = shown[i]->geometry();
            EXPECT_TRUE(area.contains(r)) << i << " clipped";
            EXPECT_GT(r.width(), 20) << i;
            EXPECT_GT(r.height(), 10) << i;
            // Each control is compared with those before it, which covers each pair once and
            // leaves out the comparison of a control with itself.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(shown[j]->geometry())) << i << " over " << j;
        }
        const int id = currentAlbum();
        for (QWidget *control : shown) {
            // The control is assigned to its field by its label, which has to equal the caption of
            // one of the columns. The order of the controls therefore does not matter here; a
            // label that fits no column stops the check before the null field is used.
            const auto [label, text] = shownText(control);
            const char *field = nullptr;
            for (const char *f : {"AlbumId", "Title", "ArtistId", "Year", "Price", "Note"})
                if (label == column(f)->Caption())
                    field = f;
            ASSERT_TRUE(field) << label.toStdString();
            // Compared as numbers, because the form may write a price differently from the plain
            // text of the stored value, for example with a fixed number of decimals.
            if (QString::fromLatin1(field) == QLatin1String("Price"))
                EXPECT_EQ(vb::CDbl(Variant(text)), vb::CDbl(Variant(stored(id, field))));
            else
                EXPECT_EQ(text, stored(id, field)) << field;
        }
    }

    // The texts of numbers in the controls and the expected texts made by CStr are both produced
    // under these settings.
    vb::ScopedLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    QTemporaryDir dir;
    ado::ConnectionPtr con = std::make_shared<ado::Connection>();
    testsupport::HostForm artists{QStringLiteral("frmArtist"), QSize(500, 300), QSize(480, 280)};
    testsupport::HostForm albums{QStringLiteral("frmAlbum"), QSize(800, 600), QSize(800, 600)};
    CorvaneVmDll2::RokConPtr broker;
    int handler = 0;
};

} // namespace

TEST_F(ViewSwitch, TheViewButtonsAreOneSelector) {
    // The clicks are made in order after an initial click on Grid, and view is the view that must
    // remain. "Form twice" guards against a button that switches itself off again, and "Grid while
    // shown" does the same for the view already open.
    struct Case {
        const char *name;
        std::vector<const char *> clicks;
        std::int32_t view;
    };
    const Case cases[] = {
        {"Form", {"Form"}, FormView},
        {"Form then Grid", {"Form", "Grid"}, GridView},
        {"Form twice", {"Form", "Form"}, FormView},
        {"Grid while shown", {"Grid"}, GridView},
        {"Form, Grid, Form", {"Form", "Grid", "Form"}, FormView},
    };
    openAlbums();
    // Kept for the very last line of the test, where the file must still hold the same rows after
    // the view changes and record moves.
    const QStringList before = storedAlbums();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case the same start, whatever view the case before ended in.
        clickTool("Grid");
        for (const char *key : c.clicks)
            clickTool(key);
        EXPECT_EQ(table().View(), c.view);
        // The two buttons and the two areas are checked in both directions, so a state with both
        // shown or neither shown fails as well.
        EXPECT_EQ(pressed("Form"), c.view == FormView);
        EXPECT_EQ(pressed("Grid"), c.view == GridView);
        EXPECT_EQ(table().GridControl().isVisible(), c.view == GridView);
        EXPECT_EQ(table().FormArea().isVisible(), c.view == FormView);
        if (c.view == FormView) {
            grab(QStringLiteral("form"));
            expectLaidOutForm();
        } else
            EXPECT_TRUE(shownControls().empty());
        EXPECT_FALSE(table().Dirty()) << "switching is no edit";
    }
    // The lookup column's text box was replaced by a list box before it was
    // ever shown; its empty value must not have reached the record.
    clickTool("Form");
    // Moving to another record saves a changed one. If showing the form had written an empty value
    // into album 1, this move would carry it to the file; the Down key in the grid makes the same
    // check for album 2.
    clickRecordArrow(true);
    EXPECT_EQ(currentAlbum(), 2);
    clickTool("Grid");
    QTest::keyClick(&table().GridControl(), Qt::Key_Down);
    EXPECT_EQ(storedAlbums(), before);
}

TEST_F(ViewSwitch, TextBoxesPaintAfterTheTableWasGrabbedInTheGridView) {
    openAlbums();
    // A screenshot of the window renders the table while its form view is
    // hidden.
    grab(QStringLiteral("grid"));
    clickTool("Form");
    std::vector<QLineEdit *> boxes;
    for (QWidget *control : shownControls())
        if (auto *line = control->findChild<QLineEdit *>(QStringLiteral("Text1")))
            boxes.push_back(line);
    // Six columns less the artist, whose lookup gives it a list box instead of a text box.
    ASSERT_EQ(boxes.size(), 5u);
    // A QObject can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (QLineEdit *line : boxes) {
        // A widget whose updates are switched off gets no paint events, so this names the cause
        // before the wait below would report its effect.
        EXPECT_TRUE(line->updatesEnabled()) << line->text().toStdString();
        counters.push_back(std::make_unique<PaintCounter>(line));
    }
    // Going to album 2 and back puts new texts into the boxes twice, and with them a reason to
    // repaint.
    clickRecordArrow(true);
    clickRecordArrow(false);
    // Repainting happens in the event loop and not during the click, so up to a second is allowed
    // for each box.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_TRUE(QTest::qWaitFor([&] { return counters[i]->paints > 0; }, 1000))
            << boxes[i]->text().toStdString() << " never painted";
    grab(QStringLiteral("form-after-grid-grab"));
}

TEST_F(ViewSwitch, ALongTextShowsItsStart) {
    openAlbums();
    clickTool("Form");
    QLineEdit *note = nullptr;
    // The box is found by its label, as the note has no fixed place among the controls. It stays
    // null if no such label is shown or if the note has another kind of control.
    for (QWidget *control : shownControls())
        if (shownText(control).first == QLatin1String("Note"))
            note = control->findChild<QLineEdit *>(QStringLiteral("Text1"));
    ASSERT_TRUE(note);
    // The first pass looks at the text as the form view first put it in; the moves at its end load
    // it anew for the second pass, because a text set again could leave the cursor at its end.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "shown first" : "shown again after a move");
        ASSERT_EQ(note->text(), longNote);
        // Without this the rest would prove nothing: a text that fits is in sight wherever the
        // cursor stands.
        ASSERT_GT(note->fontMetrics().horizontalAdvance(longNote), note->width())
            << "the text is longer than its box";
        EXPECT_EQ(note->cursorPosition(), 0);
        // The position is an index into the text, while the rectangle is where the cursor appears
        // in the box. Near the left edge it shows that the box is not scrolled along the text.
        EXPECT_LT(note->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), note->width() / 4)
            << "the start is in sight";
        clickRecordArrow(true);
        clickRecordArrow(false);
    }
}

TEST_F(ViewSwitch, ALookupColumnStandsAsTheTextItShows) {
    struct Case {
        const char *name;
        QString form;         // the lookup's form; empty takes the lookup away
        QString displayField; // of the artists
        int alignment;        // 0 left, 6 right
        QString shown;        // what the grid shows, by the artist's key
    };
    // The cases run on one open table and each starts from the lookup of the one before. "no
    // lookup" thus tests that the lookup with its alignment goes away, and "names again" that it
    // can be restored. Names are texts and stand left; years and bare keys are numbers and stand
    // right.
    const Case cases[] = {
        {"names", QStringLiteral("frmArtist"), QStringLiteral("Name"), 0,
         QStringLiteral("SELECT Artist.Name FROM Album JOIN Artist USING (ArtistId) "
                        "ORDER BY AlbumId")},
        {"years", QStringLiteral("frmArtist"), QStringLiteral("Founded"), 6,
         QStringLiteral("SELECT Artist.Founded FROM Album JOIN Artist USING (ArtistId) "
                        "ORDER BY AlbumId")},
        {"no lookup", QString(), QStringLiteral("Name"), 6,
         QStringLiteral("SELECT ArtistId FROM Album ORDER BY AlbumId")},
        {"names again", QStringLiteral("frmArtist"), QStringLiteral("Name"), 0,
         QStringLiteral("SELECT Artist.Name FROM Album JOIN Artist USING (ArtistId) "
                        "ORDER BY AlbumId")},
    };
    // Opened without the lookup, so that the alignment of the bare key is seen first.
    openAlbums(false);
    forms::FlexGrid &grid = table().GridControl();
    const int col = column("ArtistId")->Index();
    EXPECT_EQ(grid.ColAlignment(col), 6) << "a key stands right";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::lookUpIn(column("ArtistId"), c.form, QStringLiteral("ArtistId"),
                              c.displayField);
        table().Refresh(3);
        EXPECT_EQ(grid.ColAlignment(col), c.alignment);
        QStringList shown;
        const QStringList expected = texts(c.shown);
        // Row 0 holds the headings, so row 1 is the first album. The expected texts are ordered by
        // AlbumId, the order in which the table was opened.
        for (int row = 1; row <= expected.size(); ++row)
            shown << grid.TextMatrix(row, col);
        EXPECT_EQ(shown, expected);
        // The toolbar's refresh opens the table again and keeps it so.
        clickTool("Refresh");
        // Opening the table again builds the columns' display anew, and the alignment must come
        // from the lookup again and not from the key's number type.
        EXPECT_EQ(grid.ColAlignment(col), c.alignment);
    }
    testsupport::lookUpIn(column("ArtistId"), QStringLiteral("frmArtist"),
                          QStringLiteral("ArtistId"), QStringLiteral("Name"));
    table().Refresh(3);
    grab(QStringLiteral("grid-lookup"));
}

TEST_F(ViewSwitch, TheListOfALookupCellIsWideEnoughForItsTexts) {
    struct Case {
        const char *name;
        bool nearRightEdge; // the window stands so that the cell is near the screen's edge
    };
    const Case cases[] = {{"room on the right", false}, {"at the screen's right edge", true}};
    openAlbums();
    const QRect room = albums.window.screen()->availableGeometry();
    forms::FlexGrid &grid = table().GridControl();
    const int col = column("ArtistId")->Index();
    const QStringList names = artistNames();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Row 3 is album 3 with the longest artist name. The rectangle is in coordinates of the
        // grid's viewport and has to be mapped before it is used for the window or the screen.
        const QRect cell = grid.cellRect(3, col);
        ASSERT_FALSE(cell.isEmpty());
        // Near the edge, the cell's right end is a few pixels inside the
        // screen, where the user can still click it.
        const int cellRight = grid.viewport()->mapTo(&albums.window, cell.topRight()).x();
        // Shifts the window so that the cell ends 4 pixels before the screen's right edge. With
        // room.right() at 1279 and the cell ending at 400 in the window, the window goes to 875
        // and the cell ends at 1275.
        albums.window.move(c.nearRightEdge ? room.right() - cellRight - 4 : room.left(),
                           room.top());
        albums.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&albums.window));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // The click makes the cell current; the key goes to whichever widget then has the focus,
        // as it would for a user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        auto *list = static_cast<frmLstPopup *>(table().ListPopup());
        ASSERT_TRUE(list && list->isVisible());
        QStringList lines;
        for (int i = 0; i < list->lst1->count(); ++i) {
            lines << list->lst1->item(i)->text();
            // An entry's rectangle can be wider than the part in sight, so the text is measured
            // against the narrower of the entry and the viewport.
            const QRect text = list->lst1->visualItemRect(list->lst1->item(i));
            EXPECT_LE(list->fontMetrics().horizontalAdvance(lines.last()),
                      std::min(text.width(), list->lst1->viewport()->width()))
                << lines.last().toStdString() << " is cut";
        }
        EXPECT_EQ(lines, names);
        grab(QStringLiteral("list-popup"), list);
        EXPECT_EQ(list->lst1->currentItem()->text(), longArtist) << "the cell's artist";
        // The list is at least as wide as its cell. The grid gives the width in twips, and one
        // pixel is allowed for rounding in the conversion.
        EXPECT_GE(list->lst1->width(), forms::twipsToPixelsX(grid.CellWidth()) - 1);
        EXPECT_TRUE(room.contains(list->geometry())) << "inside the screen";
        // At the screen's edge the wide list has to move left of its cell to stay inside, so its
        // position is compared with the cell's where there is room.
        if (!c.nearRightEdge) {
            EXPECT_NEAR(list->x(), grid.viewport()->mapToGlobal(cell.topLeft()).x(), 2)
                << "under the cell";
        }
        // Escape closes the list without a choice, so the key of album 3 must still be 3
        // afterwards.
        QTest::keyClick(list->lst1, Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(table().Columns()->Item("ArtistId")->Value(), Variant(3));
    }
}

TEST_F(ViewSwitch, AListBoxPlacedByHandFillsWhenItsColumnGetsALookupLater) {
    // Placed inside the table on the form, as a designer would.
    auto box = forms::makeControl<cbo>();
    // The last argument names the container, so the box belongs to dvw1 although it is kept among
    // the controls of the form.
    const forms::ExtenderPtr site = albums.form->Controls().Site(
        box, QStringLiteral("cboArtist"), albums.form->Controls().find(QStringLiteral("dvw1")));
    box->setDataField(QStringLiteral("ArtistId"));
    box->setCaption(QStringLiteral("Artist"));
    site->Move(600, 600, 3000, 315);
    site->setTabIndex(3);
    site->setVisible(true);
    // The order is the point here: the form view is shown once while ArtistId has no lookup, so
    // the box is bound without a list, and the lookup is defined afterwards.
    openAlbums(false);
    clickTool("Form");
    clickTool("Grid");
    // The program gives the column its lookup once the table is open.
    testsupport::lookUpIn(column("ArtistId"), QStringLiteral("frmArtist"),
                          QStringLiteral("ArtistId"), QStringLiteral("Name"));
    table().Refresh(3);
    clickTool("Form");
    QComboBox *inner = box->findChild<QComboBox *>();
    ASSERT_TRUE(inner);
    EXPECT_TRUE(box->isVisible());
    QStringList items;
    for (int i = 0; i < inner->count(); ++i)
        items << inner->itemText(i);
    const QStringList names = artistNames();
    // The list follows the artist table's own order by ArtistId, the order used in artistNames.
    EXPECT_EQ(items, names);
    // Each pass ends with a move, so the loop leaves the form on album 4. The click up after it
    // returns to album 3.
    for (int album = 1; album <= 3; ++album) {
        SCOPED_TRACE(album);
        EXPECT_EQ(currentAlbum(), album);
        EXPECT_EQ(inner->currentText(), stored(album, "ArtistId"));
        clickRecordArrow(true);
    }
    grab(QStringLiteral("form-cbo-by-hand"));
    // A choice of the user is the album's new artist.
    clickRecordArrow(false);
    // Album 3 shows the third entry, at index 2, so one Down chooses index 3, which is Cleo.
    QTest::keyClick(inner, Qt::Key_Down);
    EXPECT_EQ(inner->currentText(), names[3]);
    // The choice reaches the file with the save that leaving the record starts; clickRecordArrow
    // waits for that save before stored() reads the row.
    clickRecordArrow(false);
    EXPECT_EQ(stored(3, "ArtistId"), names[3]);
}
