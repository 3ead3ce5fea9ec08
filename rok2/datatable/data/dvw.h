#pragma once

#include "platform/ado/connection.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/forms/usercontrol.h"
#include "platform/vb/err.h"
#include "platform/vb/variant.h"
#include "rok2/datatable/data/celledit.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace ado {
class Recordset;
struct Reach;
} // namespace ado
namespace forms {
class FlexGrid;
class ImageList;
class Toolbar;
} // namespace forms

class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;

namespace rok2 {
class tbt;
}
namespace basZebGrid {
struct ReportSubject;
}

namespace CorvaneVm2 {

class ColumnDescriptions;

inline constexpr char TypeLibName[] = "CorvaneVm2";
inline constexpr char ClsidDvw[] = "{E98593A5-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char IidDvw[] = "{2591F3CF-EA47-429A-B3E9-29A2F8FD0538}";
inline constexpr char IidDvwEvents[] = "{39EC328B-5FE1-4E5A-B6F0-6D0836962069}";
inline constexpr char ProgIdDvw[] = "CorvaneVm2.dvw";

enum eAxes : int { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };
enum eRefresh : int { Redraw = 0, WithRecordSource = 1, DataOfRow = 2 };
enum eView : int { GridView = 1, FormView = 2 };
enum eViews : int { GridOnly = 1, FormOnly = 2, BothViews = 3 };
enum eUpdatability : int {
    ReadOnlyUpd = 0,
    ChangeUpd = 1,
    DeleteUpd = 2,
    NoInsertUpd = 3,
    InsertUpd = 4,
    NoDeleteUpd = 5,
    NoChangeUpd = 6,
    AllUpd = 7,
};
enum eSpecialCols : int { ActCol = -1, AllCols = -2 };

class Columns;
class Column;
class RefreshRun;
class SaveWait;
class txt;
using ColumnsPtr = std::shared_ptr<Columns>;
using ColumnPtr = std::shared_ptr<Column>;
using RecordsetPtr = std::shared_ptr<ado::Recordset>;

// The data table control: a table, view or any SQL source bound to a
// recordset, shown as a grid or as a form of bound controls. Its code is
// spread over source files by concern (state, record source, columns,
// record operations, grid view, form view); this header holds the one object
// they all work on.
class dvw : public forms::UserControl {
    Q_OBJECT

public:
    explicit dvw(QWidget *parent = nullptr);
    ~dvw() override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("dvw"); }

    // Record source (each let converts identifier placeholders with the
    // quote characters of the connection in use and recomposes the source).
    QString SqlSelect() const { return mstrSqlSelect; }
    void setSqlSelect(const QString &strSelect);
    QString SqlFrom() const { return mstrSqlFrom; }
    void setSqlFrom(const QString &strFrom);
    QString SqlWhere() const { return mstrSqlWhere; }
    void setSqlWhere(const QString &strWhere);
    QString SqlOrderBy() const { return mstrSqlOrderBy; }
    void setSqlOrderBy(const QString &strOrderBy);
    QString OrderBy() const { return mstrOrderBy; }
    void setOrderBy(const QString &strOrderBy);
    QString Filter() const { return mstrFilter; }
    void setFilter(const QString &strFilter);
    QString RecordSource() const { return mstrRecordSource; }
    void setRecordSource(const QString &strRecordSource);
    // Whether every open of the record source (not only a sorted or
    // filtered one) runs in the background, as Refresh opens a source that
    // may be slow to give its first rows: the program goes on meanwhile,
    // and Escape cancels the open.
    bool OpenInBackground() const { return mfOpenInBackground; }
    void setOpenInBackground(bool background) { mfOpenInBackground = background; }
    // Whether each open of the record source reads all its records in its
    // work (a table a lookup of another table searches): going through them
    // afterwards reads nothing, also on a clone of the recordset, which
    // shares them.
    bool ReadsAllRows() const { return mfReadsAllRows; }
    void setReadsAllRows(bool all) { mfReadsAllRows = all; }
    // A table whose lookup waits for this one's refresh to end: Escape in
    // its window stops the refresh of a table not shown, and so does the
    // close of the last such window.
    void LookupWaiting(dvw &asker);
    // The records a lookup of a column searches have come (or could not be
    // read): the cells, the current record and the columns' alignment are
    // shown again, once the event loop turns.
    void LookupsArrived();
    // f runs once the refresh under way has ended (ok: the table opened),
    // after the host heard of it; never when the table is gone by then.
    void WhenRefreshEnds(std::function<void(bool ok)> f);
    // What the host reads from the engine for what the table shows, run by
    // each refresh as part of its work (IDataTableEvents::setShowReading).
    using ShowReading = std::function<std::function<void()>()>;
    void setShowReading(ShowReading prepare) { m_showReading = std::move(prepare); }

    ColumnsPtr Columns() const { return mColumns; }
    bool ReadOnly() const;
    // The source takes new records but no changes to those it holds (the
    // rows of a text file).
    bool AppendOnly() const;
    // A key typed into a locked box or cell of this table: refused when the
    // table's records cannot be changed (a database opened read-only, a
    // source that takes new records only), and the user is told why once,
    // until `told` is cleared. False when the lock is the box's own.
    bool RefuseTyping(bool &told);
    // The record being added may be filled in although the source allows
    // no changes: it takes new records only.
    bool FillingAppendedRecord() const;
    std::int32_t Updatability() const { return mlngUpdatability; }
    std::int32_t DesignedUpdatability() const { return m_designedUpdatability; }
    void setUpdatability(std::int32_t value);

    ado::ConnectionPtr Connection() const { return mConnection; }
    void setConnection(const ado::ConnectionPtr &connection);
    RecordsetPtr Recordset() const { return mrec; }
    void setRecordset(const RecordsetPtr &recordset);

    // 0 repaints, 1 requeries, 2 re-reads the current row, 3 redisplays.
    // A requery that runs in the background (a sorted or filtered source,
    // or OpenInBackground) returns once it has started: its end comes as
    // AfterRequery and RefreshEnded, and a failure is said there, never
    // raised to the caller. One that needs no job raises as it always did.
    void Refresh(std::int32_t mode = WithRecordSource);
    // Refresh(WithRecordSource) with its end as a continuation: `then` gets
    // the failure (number 0 when the table opened) once the open has ended,
    // at once when it needed no job, never when the table is gone by then.
    // Nothing is raised to the caller.
    using RefreshDone = std::function<void(const vb::ErrInfo &)>;
    void RefreshThen(RefreshDone then);
    // A refresh from the record source has not ended yet.
    bool Refreshing() const { return m_refresh != nullptr || m_refreshQueued; }
    void Sync(const vb::Variant &id = vb::Variant::missing(), const QString &strColumn = {});

    // The record count, an estimate while rows are still arriving. Setting
    // an array headed "dvwDotnet" or "rokConDotnet" installs a host hook.
    vb::Variant RecordCount();
    void setRecordCount(const vb::Variant &value);
    // Binding to a data source object (late bound: "Connections", and
    // "object" with "Recordsets" by data member).
    com::ObjectPtr DataSource() const { return mDataSource; }
    void setDataSource(const com::ObjectPtr &source);
    QString DataMember() const { return mstrDataMember; }
    void setDataMember(const QString &member);
    // Layout and behaviour.
    ColumnPtr ActiveColumn() const { return mActiveColumn; }
    void setActiveColumn(const ColumnPtr &column);
    std::int32_t AllowCellResizing() const { return mlngAllowCellResizing; }
    void setAllowCellResizing(std::int32_t axes);
    std::int32_t AutoResize() const { return mlngAutoResize; }
    void setAutoResize(std::int32_t axes);
    float Right() const;
    void setRight(float right);
    float Bottom() const;
    void setBottom(float bottom);
    std::int32_t SizeParent(bool fSizeNow = false);
    void setSizeParent(std::int32_t axes);
    std::int32_t FormLayout() const { return mlngFormLayout; }
    void setFormLayout(std::int32_t flags) { mlngFormLayout = flags; }
    void SetActiveColumn(const QString &text, std::int16_t column);
    com::ObjectPtr ParentForm() const;
    bool ColumnListCurrent() const { return m_columnListCurrent; }
    void setColumnListCurrent(bool current) { m_columnListCurrent = current; }
    bool DisplayAll() const { return mfDisplayAll; }
    void setDisplayAll(bool value);
    bool Dirty();
    // False drops the record's changes, text typed and not yet taken among
    // them. True takes that text into its columns, as leaving the cell or
    // the record would, so that Dirty answers for everything the user
    // typed; text that cannot be read raises and stays where it is.
    void setDirty(bool value);
    // The number of data rows of the grid's window; the last may be cut off
    // at the bottom. The let sizes the window and refills it.
    std::int32_t VisibleLines() const { return m_visibleLines; }
    void setVisibleLines(std::int32_t lines);

    // Internal operations offered to the other concerns of the control.
    forms::FlexGrid &GridControl() const { return *fgd1; }
    forms::Toolbar &ToolBar() const { return *tbr1; }
    QScrollBar &RecordScrollBar() const { return *vsc; }
    // The form view's area, its horizontal scroll bar and the record mark.
    QWidget &FormArea() const { return *picForm; }
    QScrollBar &FormScrollBar() const { return *hsc; }
    QFrame &MainArea() const { return *picMain; }
    rok2::tbt &RecordMark() const { return *cmdRsMark; }
    rok2::tbt &SizeGrip() const { return *tbtGrip; }
    QLabel &DesignHint() const { return *lblTip; }

    // Refresh and attach.
    void AttachRecordset(RecordsetPtr recordset, bool fromProperty);
    void FinishAttach();

    // Record operations.
    // Saves the edited record as leaving it does. True once it is written
    // at once (nothing to save, nothing but memory to write to); false when
    // it failed (said) and while its job runs (Saving): AfterUpdate follows
    // with how it ended.
    bool SaveRecord();
    // A save of the edited record runs (its job on the engine).
    bool Saving() const { return m_saveWait != nullptr; }
    // The note the window shows while it waits for a save, a delete or the
    // records a move needs; empty when it waits for none.
    QString WaitText() const;
    // Saves the edited record, then runs `next` once it is written: the
    // result when the save ended at once, else nothing (`next` follows, or
    // not when it fails or is stopped).
    std::optional<bool> saveBefore(std::function<void()> next);
    void AddNewRecord();
    // AddNewRecord for the user's own New command.
    void AddNewRecordAtFirstCell();
    // Deletes the current record; `then` follows once it has ended (false:
    // the user stopped the wait and the record stays). A failure is left
    // pending for the caller to say.
    void DeleteCurrentRecord(std::function<void(bool)> then = {});
    void GotoGridRow(std::int16_t row);
    void RaiseValidateValue(std::int16_t intCol, bool &fOk) { ValidateValue.raise(intCol, fOk); }
    void CancelEdit();
    void ShowCurrentRecord();
    // Shows the current record again; readAgain reads it from the engine
    // first (the refresh of a row), else it shows the values as read.
    void RefreshRow(bool readAgain = true);
    void RefreshDisplayValues();
    // Every write of a column value goes through here.
    void SetColumnValue(const ColumnPtr &column, const vb::Variant &v);
    void FormatDisplayValue(const ColumnPtr &column, vb::Variant &v, RecordsetPtr &rec);
    static bool ArrayToDisplayText(vb::Variant &v);

    // Record count and position.
    std::int32_t CountRecords(const RecordsetPtr &rs);
    vb::Variant RecordPosition(const RecordsetPtr &rs);
    std::int32_t RecordEditMode() const;
    std::int32_t TryEditMode() const;
    bool IsServerCursor() const;
    vb::Variant CurrentBookmark(const RecordsetPtr &rs) const;
    void GotoBookmark(const RecordsetPtr &rs, const vb::Variant &bookmark);
    vb::Variant HostConnectionBroker() const { return mHostBroker; }
    com::ObjectPtr HostCallback() const { return mHostCallback; }

    // Grid view.
    std::int16_t CurrentGridRow() const { return mintCurrentGridRow; }
    // How FillGrid places the window: around the current record (and the
    // scroll bar follows), from where the scroll bar put the navigation
    // recordset, or from where it stands without filling backwards.
    enum FillMode : int { FillRedisplay = 0, FillSync = 1, FillScroll = 2 };
    void FillGrid(int mode);
    void StartGrid();
    void ComputeVisibleLines();
    void PaintGridRow(std::int16_t &row);
    void WriteGridCell(std::int16_t row, std::int32_t col, const vb::Variant &value);
    // The same for the column at col, when the caller holds it already.
    // Whether the column's field holds dates or times.
    static bool isDateColumn(const Column &column);
    void WriteGridCell(std::int16_t row, Column *column, std::int32_t col,
                       const vb::Variant &value);
    void SetRowMark(std::int16_t row, std::int32_t mark);
    void RemoveGridRow(std::int16_t row);
    void InsertGridRow(std::int16_t position, const vb::Variant &bookmark);
    // The current cell's place and size in the container's units.
    float CellLeft();
    float CellTop();
    float CellWidth();
    float CellHeight();
    void KeepLeftCol(bool hold);
    void GotoCurrentRow();
    static bool IsRowMark(const vb::Variant &value);
    bool IsEmptyRecordset(const RecordsetPtr &rs);
    // A column that shows its own field's value: no display field and no
    // lookup form (asking may look the form up).
    bool IsPlainColumn(Column &column);
    // Walks the navigation recordset, growing the record-count estimate as
    // it passes it.
    void MoveNavBy(std::int32_t n);
    void MoveNavNext();
    void SelectGridColumn(std::int16_t col);
    bool CellEditorActive() const { return mfCellEditorActive; }
    void SwitchCellEditor(bool on);
    void AnimateRefreshButton(std::int32_t step);
    int RefreshButtonFrame() const { return m_refreshFrame; }
    void SaveRestoreView(std::int32_t step);
    bool Painted() const { return mfPainted; }
    void ToolButtonClicked(const QString &key);
    // The record commands: the two-step delete, the field-by-field undo and
    // the record mark's click.
    void DeleteCommand(bool &fDelete);
    // Escape and Undo: the text typed into the current cell since it was
    // entered, and once there is none, the whole record.
    void UndoCommand();
    // The user's Refresh (the button, F5): an edited record is saved or
    // dropped as the user answers, or the refresh does not happen. The
    // button reports what fails itself; F5 leaves it to the host.
    void UserRefresh(bool report);
    void RecordMarkClicked();
    void SkipNextEnterFocus() { mfSkipEnterFocus = true; }
    bool DeletePending() const { return m_deletePending; }
    void RecordScrollBarChanged();
    // While another window's work holds the connection, a move that may
    // need records not read yet is refused: said at once in the table's
    // words (true), nothing of the window changed.
    bool refusedWhileBusy();
    // Records a move or a scroll needs that are not read yet: read first as
    // a job when the engine may keep the window waiting (a server), the
    // window staying where it is and saying so ("Reading the records… Esc
    // stops the wait"); `again` then makes the move, and `back` undoes what
    // the caller showed of it when the read failed (said) or was stopped.
    // True while that read runs; false when nothing is read that way, and
    // the caller moves at once.
    bool readRowsFirst(std::int32_t first, std::int32_t count, std::function<void()> again,
                       std::function<void()> back);
    // Records are read first for a move (readRowsFirst).
    bool ReadingRows() const { return m_rowReadWait != nullptr; }
    // A record key of the form view moves the record; false for other keys.
    bool FormViewRecordKey(std::int32_t code);
    bool FormViewTabKey(bool back);
    // Makes the record at that position of the records current, from the
    // window the scroll bar shows: a drag of the thumb and a record number
    // typed go to a record, not only to a view of it.
    void GotoWindowRecord(std::int32_t position);
    // The record-number box beside the record scroll bar's thumb.
    void ShowRecordNumberBox();
    void GotoRecordNumber(bool &fMove);
    void RecordScrollFocus();
    void RecordScrollBarScrolled();
    QWidget *RecordNumberBox() const { return mfrmVscPos; }
    bool IsActiveControl() const;
    // The cell editor's popups under the active cell: the list of a foreign-key
    // column's records and the zoom of a long text, each made on first use and
    // kept. The editor's list and zoom buttons toggle them.
    void OpenListPopup();
    // Zooms the editor's value; nothing unless it is a text.
    void OpenTextZoom(const vb::Variant &value);
    void CloseListPopup();
    // The entry chosen from the list into the active column; the cell shows
    // it in place of whatever was typed there.
    void ChooseListValue(const vb::Variant &key);
    void CloseTextZoom();
    void ListButtonClicked();
    void ZoomButtonClicked(const vb::Variant &value);
    QWidget *ListPopup() const { return mfrmLstPopup; }
    QWidget *TextZoom() const { return mfrmTxtZoom; }
    // The "..." button that the open list puts beside the cell: it opens the
    // active column's foreign form.
    rok2::tbt &EtcButton();
    // Unloads the list popup and releases its recordset (the control ends).
    void UnloadListPopup();

private:
    std::shared_ptr<rok2::tbt> cmdEtc;

public:
    // The in-cell editor: a bound text box laid over the current grid cell,
    // with a list button on lookup columns and a zoom button for text that
    // does not fit. Check-box cells get no editor; click and Space toggle
    // them. Leaving raises when the typed text cannot be taken: the editor
    // then stays open.
    void EnterCellEditor();
    // Where the editor stands over the current cell, in the main area: the
    // part of the cell the grid shows, scrolled into view first when asked.
    QRect CellEditorPlace(bool scrollIntoView);
    // The open editor and its button follow their cell, its column widened
    // or narrowed.
    void PlaceCellEditor();
    void ExitCellEditor(bool fCancel);
    // The editor and its buttons; nullptr before the first use.
    txt *CellEditor() const { return mEditor.get(); }
    rok2::tbt *ListButton() const { return cmdButton.get(); }
    rok2::tbt *ZoomButton() const { return cmdZoom.get(); }

private:
    // The grid's events.
    void ConnectGridEvents();
    void GridClick();
    void GridEnterCell();
    void GridGotFocus();
    void GridKeyDown(std::int16_t keyCode, std::int16_t shift);
    void GridLeaveCell();
    void GridMouseMove();
    void GridScroll();
    // PlaceCellEditor once the grid's own handling of the mouse is over.
    void FollowCellWithEditor();
    void GridSelChange();
    // The selection spans a whole record (a click on the record-mark column).
    bool WholeRecordSelected() const;
    void SelectWholeRecord();
    // Holds the cell whose value was refused (true) or goes back to it.
    void SaveRestoreGridCursor(bool fSave);
    void CreateCellEditor();
    rok2::tbt &MakeCellButton(std::shared_ptr<rok2::tbt> &button, const char *name);
    vb::Variant TakeEditorValue();
    // Refuses text typed into a lookup cell that names no entry of its list:
    // says so, in words about the field, once for each text, and raises, so
    // that the cell keeps the caret and the text.
    void RefuseUnlistedValue(const vb::Variant &typed);
    // The typed text names an entry of the lookup's list (an empty one
    // clears the lookup).
    bool Listed(Column &column, const vb::Variant &typed);
    // A value of the cell editor into the active column, as the editor
    // edits it: its display value on a lookup.
    void StoreEditorValue(const vb::Variant &value);
    void WriteEditorValue();
    // The cell editor's text, or in the form view the bound controls'
    // values, into their columns.
    void TakeTypedText();
    void EditorKeyUp(std::int16_t keyCode);
    // Text typed in the open cell editor that it has not yet taken.
    bool TypedInCell() const;
    // The current row shows the edited-record mark.
    void MarkRowTyped();
    // Typing into a cell of a record that cannot be changed says so, once
    // for each time the editor opens.
    void EditorKeyPress(std::int16_t &keyAscii);
    void CellButtonClicked(bool list);
    void WatchCellButtonPresses();
    // Takes back the text typed into the current cell since its editor
    // opened; false when there is none.
    bool TakeBackField();

    std::shared_ptr<txt> mEditor;
    std::shared_ptr<forms::Extender> mEditorSite;
    std::shared_ptr<rok2::tbt> cmdButton;
    std::shared_ptr<rok2::tbt> cmdZoom;
    QObject *m_buttonPressWatch = nullptr;
    QString mstrTypeAhead;
    // The column's display value as the editor last took or gave it.
    vb::Variant m_editorShows;
    // The text the editor showed when it opened or was last set: a cell left
    // with it unchanged writes nothing, so that a value the column's type
    // would round or cannot hold (a stored 1.23456 in a currency column)
    // stays as stored.
    QString m_editorText;
    // The cell the editor stands on and the column it writes into.
    CellEdit m_cellEdit;
    std::int16_t mintHeldRow = 0;
    std::int16_t mintHeldCol = 0;
    int m_editorRow = -1;
    int m_editorCol = -1;
    bool m_editorFollowQueued = false;
    bool mfCellHeld = false;
    bool mfEditorEntered = false;
    bool m_readOnlyTold = false;
    bool mfPlacingEditor = false;
    bool mfSelChanging = false;
    bool mfGridStarted = false;
    bool mfComputingLines = false;
    bool mfAddingRow = false;
    bool m_gridEventsConnected = false;
    // A press on a list or zoom button that closed its popup: the click
    // that follows must not open it again.
    bool m_pressClosedPopup = false;
    // The key the handler took last, and the grid cell it was pressed on:
    // Home or End leaves the cell only when pressed again on the same cell.
    std::int32_t m_lastKeyCode = 0;
    std::int32_t m_lastKeyRow = -1;
    std::int32_t m_lastKeyCol = -1;
    // Where Tab, Shift+Tab or Enter past the row's end goes (the column and
    // the record step), decided on the record it left: the key acts again
    // once that record is saved, when its cells may take no typing any more.
    std::optional<std::pair<std::int32_t, std::int64_t>> m_wrapDecided;

public:
    // Services for a designer host that embeds the control: v(0) selects
    // the service, the elements after it are its arguments. Never raises,
    // and leaves the caller's pending error as it was.
    vb::Variant Aux(const vb::Variant &v);
    // What the size-grip service stored (the layout places the grip by them).
    std::int32_t GripMode() const { return mlngGripMode; }
    std::int32_t DesignerWindow() const { return mhwndDesigner; }
    std::int16_t DesignedColumns() const { return mintDesignedColumns; }
    // The window handle that stands for the control: the host callback's
    // "Handle" when a callback is set and answers, else the control's own.
    std::int32_t HostHandle() const;
    // One key press on the control, its grid or its cell editor: moves the
    // cell and the record, runs the record commands of the keyboard. A key
    // the handler used comes back as 0, one left to the text as it was.
    void KeyDownHandler(std::int16_t &keyCode, std::int16_t shift);
    bool PreviewKeyDown(QKeyEvent *event) override;

private:
    // True while the cell editor is shown over the current cell.
    bool CellEditorShown() const;
    // Hands a key that types text on from the grid to the cell editor that
    // has the focus now; false when it is no such key.
    bool TypedIntoEditorFromGrid(QKeyEvent *event, const QWidget *target);

public:
    std::int32_t ViewsAllowed() const { return mlngViewsAllowed; }
    void setViewsAllowed(std::int32_t views);
    std::int32_t View() const;
    void setView(std::int32_t view);
    void ShowView(std::int32_t view);
    std::int32_t CurrentView() const;
    // Places the form view's controls in columns inside its area; width and
    // height in twips, the room right of the record mark and the main
    // area's inner height.
    void FlowLayout(float width, float height);
    // The form view's bound controls: registration with their columns, and
    // the values pushed into them and pulled back.
    void RegisterControl(const com::ObjectPtr &ctl);
    void BindFormControls();
    void PushControls();
    void PullControls();
    // Creates (or, with replace, recreates) the form-view control of a column;
    // true when it was made and set up.
    bool CreateAutoControl(const ColumnPtr &column, bool replace);
    // Makes the control's window a child of the form view's area.
    void PlaceInFormArea(const std::shared_ptr<forms::Extender> &ctl);
    QString ExtenderName() const;
    // The control's site on its form; raises 91 while it has none.
    forms::Extender &Site() const;
    std::vector<com::ObjectPtr> BoundControls() const { return mBoundControls; }
    // The stand-ins U+0001 and U+0002 of the parts' texts (SqlFrom,
    // SqlSelect, SqlWhere, Filter, OrderBy) around a name, written as the
    // provider's quotes; a quoted name, a literal or a comment keeps them.
    QString QuoteIdentifiers(const QString &text) const;
    static QString ReplaceNamePlaceholders(const QString &text, const QString &openQuote,
                                           const QString &closeQuote);
    // A name as a criterion or an order of this table reads it: in the
    // provider's quotes, or in brackets for the recordset's own filter.
    QString QuotedName(const QString &name) const;
    void ComposeRecordSource();
    QString WhereClause() const;
    void SplitRecordSource();
    void SetDataLocked(bool locked);
    bool IsDataLocked() const { return mfDataLocked; }
    bool UserMode() const;
    // The value of `field` in the first row of schema rowset `schema` whose
    // first field equals `key`; Empty when there is none or anything fails.
    vb::Variant SchemaValue(std::int32_t schema, const QString &key, const QString &field) const;
    // Toolbar state and the find dialog, kept by the grid view.
    void SetToolButtonValue(const QString &key, int value);
    int ToolButtonValue(const QString &key) const;
    void SetToolButtonEnabled(const QString &key, bool enabled);
    void ClearFindCriterion();
    // The find and the filter-and-order dialogs: made on first use, kept
    // hidden between uses, unloaded when the control ends.
    void ShowFindDialog();
    void ShowFilterOrderDialog();
    void UnloadDialogs();
    QWidget *FindDialog() const { return mfrmFind; }
    QWidget *FilterOrderDialog() const { return mfrmFilterOrder; }
    // Reports the pending error and the connection's errors (the library's
    // error convention: 4 retry, 5 go on, 3 leave), titled with the table's
    // window and the action.
    std::int32_t ReportError(const QString &action = {});
    // What a report of this table is about: its window and the action, and
    // with `record`, the table and fields of the current record, so that a
    // refusal of the record is said in their names.
    basZebGrid::ReportSubject Subject(const QString &action, bool record = false) const;
    bool ErrorPending() const;
    // Sets the bound recordset's Filter (the filter of a dvw without connection).
    void ApplyRecordsetFilter(const QString &filter);

    // Events (by-reference arguments; handlers may change them).
    com::Event<bool &> BeforeUpdate;  // fCancel
    com::Event<bool &> AfterUpdate;   // fUpdateWasOk
    com::Event<bool &> BeforeAddNew;  // fCancel
    com::Event<bool &> AfterAddNew;   // fAddNewWasOk
    com::Event<bool &> BeforeRequery; // fCancel
    com::Event<bool &> AfterRequery;  // fRequeryWasOk
    // A Refresh that went on in the background has ended: the number and
    // description of its failure, 0 when it opened.
    com::Event<std::int32_t &, QString &> RefreshEnded;
    com::Event<bool &> BeforeDeleteRecord;    // fCancel
    com::Event<bool &> AfterDeleteRecord;     // fDeleteRecordWasOk
    com::Event<bool &> BeforeCellEditorEnter; // fCancel
    com::Event<> AfterCellEditorExit;
    com::Event<std::int16_t &, bool &> ValidateValue;                      // intCol, fOk
    com::Event<std::int16_t &, vb::Variant &, RecordsetPtr &> FormatValue; // intCol, varValue, rec
    com::Event<> NewActiveRecord;

    // The settings in the container's property bag.
    void ReadProperties(forms::PropertyBag &bag) override;
    void WriteProperties(forms::PropertyBag &bag) override;

protected:
    void InitProperties() override;
    // Its design-time property pages (defined with the pages).
    QStringList PropertyPages() const override;
    void Show() override;
    void Terminate() override;
    void EnterFocus() override;
    void ExitFocus() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Constituent controls.
    std::shared_ptr<forms::FlexGrid> fgd1;
    forms::Toolbar *tbr1 = nullptr;
    QScrollBar *vsc = nullptr;
    QLineEdit *txtDesignTime = nullptr;
    std::shared_ptr<rok2::tbt> cmdRsMark;
    std::shared_ptr<rok2::tbt> tbtGrip;
    QFrame *picMain = nullptr;
    QWidget *picForm = nullptr;
    QScrollBar *hsc = nullptr;
    QWidget *pic1 = nullptr;
    QLabel *lblTip = nullptr;
    std::shared_ptr<forms::ImageList> ImlTool;
    std::shared_ptr<forms::ImageList> ImlToolC;
    std::shared_ptr<forms::ImageList> iml1;
    std::shared_ptr<forms::ImageList> ImlCheck;

    // Data binding.
    RecordsetPtr mrec;
    RecordsetPtr mrecNav;
    ado::ConnectionPtr mConnection;
    com::ObjectPtr mDataSource;
    QString mstrDataMember;
    ColumnsPtr mColumns;
    ColumnPtr mActiveColumn;

    // Record source.
    QString mstrRecordSource;
    QString mstrSqlSelect;
    QString mstrSqlFrom;
    QString mstrSqlWhere;
    QString mstrSqlOrderBy;
    QString mstrFilter;
    QString mstrOrderBy;
    // The filter and order of the rows shown: those of the last open that
    // succeeded, which a cancelled or failed one goes back to.
    QString mstrOpenedFilter;
    QString mstrOpenedOrderBy;

    // Refresh, count and lock.
    vb::Variant mvarRecordCount;
    bool mfKeepRecordCount = false;
    bool mfRequeryReported = false;
    // A sorted or filtered source opens in the background (Refresh), and
    // any source when mfOpenInBackground is set.
    bool mfOpeningInBackground = false;
    bool mfOpenInBackground = false;
    bool mfReadsAllRows = false;
    bool m_lookupsArriving = false;
    std::vector<std::function<void(bool)>> m_refreshWatchers;
    // A refresh of a table read for lookups on a server starts once the
    // event loop turns with no work on the connection: the work that asked
    // for the table (a paint at the end of another table's refresh) ends
    // first, and is not refused as the connection is busy.
    void queueRefresh(RefreshDone then);
    bool m_refreshQueued = false;
    bool m_refreshDequeued = false;
    std::vector<QPointer<QWidget>> m_queuedAskers;
    bool mfDataLocked = false;
    bool mfNewRowCounted = false;
    bool mfDisplayAll = false;
    std::int16_t mintDesignedColumns = 0;

    // Settings.
    std::int32_t mlngView = GridView;
    std::int32_t mlngViewsAllowed = BothViews;
    std::int32_t mlngUpdatability = AllUpd;
    std::int32_t mlngFormLayout = 7;
    std::int32_t mlngAllowCellResizing = Horizontal;
    std::int32_t mlngAutoResize = None;
    float msngRight = 0;
    float msngBottom = 0;
    vb::Variant mvarParentWidth;
    vb::Variant mvarParentHeight;

    // Form view and host.
    std::vector<com::ObjectPtr> mBoundControls;
    bool mfControlsBound = false;
    // The form view's own controls are made when it is first shown: a grid
    // view opens without waiting for controls it does not show.
    bool m_formViewShown = false;
    com::ObjectPtr mHostCallback;
    vb::Variant mHostBroker;

    // Dialogs and editors, one of each, made on first use.
    QPointer<QWidget> mfrmFind;
    QPointer<QWidget> mfrmFilterOrder;
    QPointer<QWidget> mfrmLstPopup;
    QPointer<QWidget> mfrmTxtZoom;
    QPointer<QWidget> mfrmVscPos;
    com::ObjectPtr txtEdi;
    com::ObjectPtr mCellEditor;

    // Grid view state.
    std::vector<vb::Variant> mavarRowBookmarks;
    std::vector<std::int32_t> malngRowMarks;
    std::int32_t mlngTopPosition = 0;
    std::int16_t mintCurrentGridRow = -1;
    std::int32_t mlngStatusMark = 0;
    std::int16_t mintLeftGridRow = 0;
    std::int16_t mintGridCol = 0;
    std::int16_t mintEnteredCol = 0;
    std::int16_t mintEnteredRow = 0;
    bool mfCellEditorActive = false;
    bool mfEditorOnLookup = false;
    bool mfCheckCellEditing = false;
    bool mfLeavingCell = false;
    bool mfLeftColHeld = false;
    bool mfScrollPassFocus = false;
    bool mfScrollDragged = false;
    bool mfHasFocus = false;
    bool mfSkipEnterFocus = false;
    // Weak: the control that had the focus is often this one's own site,
    // which owns this control.
    std::weak_ptr<com::Object> mPrevFocusControl;
    std::int32_t mhwndDesigner = 0;
    std::int32_t mlngGripMode = 0;
    float msngPixelFactorX = 0;
    float msngPixelFactorY = 0;

    // Sequence flags shared by the data side and the grid view.
    bool mfLoading = false;
    bool mfGridBusy = false;
    bool mfGridRowByCode = false;
    bool mfScrollByCode = false;
    bool mfDeletedShown = false;
    bool mfGridAtEnd = false;
    bool mfViewApplied = false;
    bool mfPainted = false;
    bool mfShellReady = false;
    bool mfPaintBusy = false;
    int m_linesHeight = -1;

private:
    void ReadColumnArray(forms::PropertyBag &bag, int index, const QString &key);
    void WriteColumnArrays(forms::PropertyBag &bag, const QString &key, int index);
    void SwitchToFormView();
    void SwitchToGridView();
    void buildConstituents();
    void layoutConstituents();
    bool SizeGripShown() const;
    void FormScrolled();
    void MoveContainedOutOfSight(bool out);
    void buildDecorations();
    void ShowDesignHint();
    // The steps of a refresh from the record source, each ending in the
    // next (see RefreshRun).
    void requery(RefreshDone then);
    void requerySameSource();
    // What a refresh's job reads for the table to show (the view shown
    // again where it was when viewShownAgain), beyond its first rows.
    ado::Reach shownReach(bool viewShownAgain) const;
    void requeryEnded(const RecordsetPtr &requeried, bool openBefore, std::exception_ptr error);
    void openNewSource(const RecordsetPtr &rs);
    void openSourceStep(const RecordsetPtr &rs, std::function<void(std::exception_ptr)> next);
    void openAdditions(const RecordsetPtr &rs);
    // A source without bookmarks is opened again with a cursor of the
    // client's (once).
    void openChecked(const RecordsetPtr &rs, bool clientTried);
    void openNewSourceFailed(const vb::ErrInfo &failure);
    void attachAndFinish(const RecordsetPtr &rs);
    // The refresh's last engine step, before the table shows the rows read:
    // the descriptions of the columns' tables and what the host reads for
    // them (its lookups), as a job when the refresh runs in the background.
    // Stopped or failed, the table shows its rows without them.
    void readForShow(const RecordsetPtr &rs, std::function<void()> then);
    // Runs one engine step of the refresh: as a job of the connection when
    // the refresh runs in the background (not started once it was
    // cancelled), else here; `next` gets how it ended.
    void refreshStep(const std::function<ado::JobPtr(std::function<void(std::exception_ptr)>)> &job,
                     const std::function<void()> &here,
                     std::function<void(std::exception_ptr)> next);
    // The refresh's pointer, cell editor and Refresh button as before it.
    void restoreAfterRefresh();
    // Ends the refresh with a failure said to its caller (no AfterRequery).
    void failRefresh(std::int32_t number, const QString &description);
    void finishRequery(std::optional<vb::ErrInfo> failure, bool cancelled);
    void endRefresh(const vb::ErrInfo &failure);
    bool refreshReleased() const;
    // The connection's errors of a refresh the user stopped are no news.
    void forgetRefreshErrors();
    // The user's Refresh (the button, F5): a lost connection is made again
    // where the user says so, and a failure is said once it has ended.
    void refreshAndReport(bool mayConnectAgain);
    // The button's refresh (reported) or F5's (raised or told the host).
    void refreshAsAsked(bool report);
    // Raises "still executing" with the table's words while work of another
    // window holds the connection.
    void requireIdleConnection() const;
    void connectRecordsetEvents();
    void disconnectRecordsetEvents();
    // The first shown column that takes typing, in the order shown.
    ColumnPtr FirstTypingColumn() const;
    // The shown column a refused save is about: the one whose field the
    // engine's message names, else the first empty one that needs a value.
    ColumnPtr RefusedColumn(const QStringList &messages) const;
    // The connection was lost (its server went away, its database file was
    // moved or replaced): the user is asked (the question of a server, or of
    // a file with its path for %1) whether to connect again, and a failure
    // to is said and asked again. A file deleted since has nothing to open:
    // the user is told so (deletedNote) and nothing is asked.
    // then(true) once connected again; then(false) when the user says No or
    // stops the wait. The connection is made again as a job of its own
    // (a server that still does not answer holds no window): the table says
    // so, and Escape in its window stops the wait.
    void connectAgainThen(std::int32_t serverQuestion, std::int32_t fileQuestion,
                          std::int32_t deletedNote, const QString &subject, const QString &why,
                          std::function<void(bool)> then);
    // The save of the edited record with its end as a continuation (`again`:
    // once more after connecting again, without asking the host first).
    void saveRecordThen(std::function<void(bool)> then, bool again = false);
    void saveJobEnded(std::exception_ptr error, bool wasNew, std::function<void(bool)> then);
    void afterSave(bool wasNew, std::function<void(bool)> then, bool endedLater = false);
    // The save asked for once connected again, where the rows shown were
    // read on the connection given up: the table is read again on the new
    // one and the values typed are saved into the record found there.
    void saveOnConnectionMadeAgain(bool wasNew, std::function<void(bool)> then);
    // The end of every save, also one that failed or was stopped:
    // AfterUpdate, then `then`.
    void saveEnded(bool failed, bool wasNew, std::function<void(bool)> then, bool endedLater);
    // A save refused because another user changed the record since it was
    // read (the error pending): asked about, and ended through saveEnded.
    void settleChangedByAnother(bool wasNew, std::function<void(bool)> then);
    void askAboutChangedByAnother(bool wasNew, std::function<void(bool)> then);
    // The current record's stored values read again as a job with the
    // save's note; then(false) when it failed (said) or was stopped.
    void readStoredThen(std::function<void(bool)> then);
    bool storedHoldsTheEdit();
    void deleteEnded();
    void markDeleteRow(bool marked);
    // The two-step delete's end: the row's mark and the toolbar as before.
    void endDeleteCommand();
    // A record not saved keeps the grid on its row.
    void keepGridOnRecord();
    // The note shown while the window waits, with the text of that number.
    QLabel *waitNote(std::int32_t text);
    // Puts the cursor and the focus on a column of the current record.
    void GoToColumn(const ColumnPtr &column);
    void fitCaption(Column &column);
    void FitColumnsToValues();
    void columnsFromFields();
    void releaseAll();

    std::vector<int> m_recordsetHandlers;
    RecordsetPtr m_eventSource;
    std::int32_t m_visibleLines = 0;
    int m_refreshFrame = 0;
    qint64 m_nextAnimation = 0;
    // When the record count and its scroll bar last followed the fetch.
    QElapsedTimer m_fetchCountShown;
    // The record Ctrl+End went to while the keys still arrived: the last one
    // then. When they are complete and the user is still there, Ctrl+End
    // goes on to the last of all.
    vb::Variant m_lastRecordSoFar;
    void goOnToTheLastRecord();
    // A read of the engine that failed (a damaged file): never shown as
    // empty or missing records. Its cells say #Error, and the engine's words
    // are said once a turn of the event loop later (reportReadError), each
    // text once until the next refresh; while the keys are still read, once
    // their reading ends, with what it says (how many records could not be
    // read). False when the pending error is none of the engine's (no
    // current record, say): nothing is said then.
    bool readFailed();
    void scheduleReadErrorReport(bool fetchEnded = false);
    void reportReadError();
    QSet<QString> m_readErrorsSaid;
    QStringList m_readErrorPending;
    bool m_readErrorQueued = false;
    // The records there are, as far as the fetch has read them; the scroll
    // bar's range follows.
    std::int32_t CountRecordsSoFar();
    vb::Variant m_savedView[4];
    std::shared_ptr<RefreshRun> m_refresh;
    ShowReading m_showReading;
    // The descriptions of the columns' tables that the refresh read for the
    // recordset it attached; FinishAttach shows them without reading.
    std::shared_ptr<ColumnDescriptions> m_readDescriptions;
    std::weak_ptr<ado::Recordset> m_readDescriptionsOf;
    std::shared_ptr<SaveWait> m_saveWait;
    std::shared_ptr<SaveWait> m_rowReadWait;
    QLabel *m_waitNote = nullptr;
    bool m_released = false;
    // A save given up on a server that stopped answering may have reached
    // it: the save after connecting again first sees whether the record
    // holds the edit already.
    bool m_saveMayHaveReached = false;
    bool m_adding = false;
    // A new record the user asked for (New, Ctrl+Plus) starts in its first
    // cell that takes typing; one the table starts itself (an empty table
    // refilled) leaves the cursor where the refill puts it.
    bool m_addingAtFirstCell = false;
    int mintPullFailures = 0;
    bool m_deletePending = false;
    bool m_inPaintLayout = false;
    bool m_columnListCurrent = false;
    std::int16_t m_heldLeftCol = 0;
    bool m_firstBindingDone = false;
    std::int32_t m_designedUpdatability = AllUpd;

    void setQuotedPart(QString &member, const QString &value, const char *notice);
    void notify(const char *name);
};

} // namespace CorvaneVm2
