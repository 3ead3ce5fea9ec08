#pragma once

// The record copy's state and its concerns: the window, its states and
// buttons (frmexport.cpp), the copy itself (frmexport_copy.cpp), and its
// end: commit, rollback, stop (frmexport_ending.cpp).
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/recordwriter.h"
#include "tessary/designer/export/stepjobs.h"

#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowbuffer.h"
#include "platform/vb/err.h"
#include "tessary/model/general/hostedtextbox.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <optional>

class QMdiSubWindow;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace tessary {

class ClosingPlan;
class frmStruct;
class frmTab;

// Records read together from the source (a step, or a batch of steps),
// with the values the destination's columns take from them, until they are
// sent.
struct CopyStep {
    std::vector<ado::Row> records;
    std::vector<vb::Variant> bookmarks;
    std::vector<ado::Row> values; // records, each in the order of the columns
    // The same as their engine stores them, for a destination that takes
    // them so.
    ado::RowBuffer stored;
    ado::RowBuffer storedValues;
    bool asRead = true; // every field goes to the column of its place
    // The error of a record that could not be read after these; a lock
    // another user holds on the source is no fault of the record.
    std::optional<vb::ErrInfo> unreadable;
    bool unreadableLocked = false;
    std::size_t rows = 0; // the records read
    bool pending = false; // read and not yet sent

    void clear() {
        pending = false;
        rows = 0;
        unreadable.reset();
        unreadableLocked = false;
    }
    // Keeps the first count records only.
    void truncate(std::size_t count);
};

// The records of the two steps held: shared with the jobs that read and
// send them, which may outlive the window.
struct CopyBuffers {
    CopyStep steps[2];
};

class frmExportPrivate {
public:
    explicit frmExportPrivate(frmExport *q) : q(q) {}

    // Window (frmexport.cpp).
    void setupUi();
    // Whether the place selected in the tree can take the copied records.
    bool destinationTakesRecords() const;
    // The connection selected in the tree is a folder of text files.
    bool destinationIsTextFolder() const;
    void optStart_Click();
    void optPause_Click();
    void optStop_Click();
    void cmdOpenDest_Click();
    // Presses an option button as the code does: checked, then its click.
    void press(QPushButton *button);
    // Raises the window over the source window that followed the copy.
    void bringToFront();
    void QueryUnload(int &cancel, int unloadMode);
    void Unloading();
    void setStatus(const QString &text);
    QString caption() const;
    // The title of the box that stops the copy on a refused record.
    QString badRecordTitle() const;
    int errorAction() const;
    void setErrorActionVisible(bool visible);
    QString boxText(const HostedTextBox &box) const;
    void setBoxText(const HostedTextBox &box, const QString &text) const;
    void popDesigner();
    void designerGone();

    // The copy (frmexport_copy.cpp).
    void prepare(const QString &tableName, frmStruct *designer);
    void RunExport();
    // The next step of records, run from the event loop.
    void queueStep();
    // Another window's work (a Refresh, a statement) holds a connection the
    // copy reads or writes: it would refuse the copy's calls now.
    bool connectionsBusy() const;
    void runStep();
    // What a part of a step did: its engine work started as jobs (the
    // continuation goes on), the step passed, or the copy waits (a bad
    // record, a stop).
    enum class Go { Started, Passed, Waits };
    // The step's part that follows from what is held: the records held
    // sent (reading the next ones beside them when batching), records read,
    // or the next step's records reached.
    Go exportRecords();
    bool batchingNow() const;
    Go sendHeld();
    Go heldSent();
    Go reachStep();
    // After a part: on to the next step, or waiting.
    void advance(Go go);
    // The step passed: the bar, the caption and the source window follow,
    // and the next step is queued while the copy runs.
    void stepPassed();
    // Starts the engine work of a part as jobs once the connections are
    // free, saying meanwhile that the copy waits; its end comes to done.
    void launch(StepJobs::Part first, StepJobs::Part second, StepJobs::Done done);
    void tryLaunch();
    // Reads up to records records from the source into the step, as a job
    // of the source's connection.
    StepJobs::Part readPart(int index, int records);
    void readStep(int index, int records);
    void readEnded(std::exception_ptr error);
    // Sends the step's records from first on, as a job of the destination's
    // connection; with readInto >= 0 that step's records are read beside
    // them, as a job of the source's.
    void sendStep(int index, std::size_t first, int readInto = -1);
    // The end of a send: each refused record counted and passed or waited
    // on, a lock waited for, then a record that could not be read after
    // them handled.
    void sendEnded(int index, std::size_t first, std::size_t done, std::exception_ptr error,
                   std::exception_ptr readError);
    // The step's part waits for a lock another user holds; tried again soon.
    void waitOnLock(std::function<void()> again);
    // The copy says it waits (what is shown before comes back after): for
    // another window's work, a lock, or a part that takes long.
    enum class Wait { None, OtherWork, Lock, Slow };
    void showWaiting(Wait why, const QString &text);
    void endWaiting();
    // While a part's jobs run longer than a moment, the status bar says
    // what the copy waits for and since when.
    void watchStep(bool running);
    // A record failed (the refused one at that bookmark; Empty when the
    // source could not be read): counted, and unless all bad records are
    // skipped (then true) the copy waits on it with the error shown.
    bool ExportRecord(const vb::Variant &refused);
    // The source window shows the clone's record: now, or when the last
    // time is long enough ago; a bad record also gets its first column active.
    void follow(bool now, bool badRecord = false);
    void restoreCaption();
    // While records go, the pointer over the main window says the program
    // is busy; Pause and Stop still take clicks.
    void showBusy(bool busy);
    void showBadRecordCount();
    void finishRun();
    // After the copy: the records written, and those skipped where any were.
    QString copiedCounts() const;

    // The end (frmexport_ending.cpp). Commit, Stop and a copy given up
    // (its source gone, its transaction ended by the engine) end as jobs of
    // the destination: the window says what it waits for, Escape stops the
    // wait, and only then does the copy leave its state.
    enum class Ending { None, Commit, Stop, Abandon, Lost };
    // Begins an end: a step under way is stopped first (a commit lets it
    // end), then the transaction ends.
    void beginEnding(Ending how, const QString &why = {});
    // Once no step runs any more: the end's jobs.
    void continueEnding();
    // Escape in the window: stops waiting for the end.
    void escapePressed();
    // The end could not be made (stopped, refused): the window goes back to
    // the choice it came from, saying why.
    void endingStopped(const QString &text);
    // What the end waits for, in the status bar.
    void showEndingWait(RecordWriter::Wait why);
    // The commit's end (refused: why not) and the stop's: the window
    // returns to choosing a destination and says what became of the copy.
    void finishCommit(const std::optional<vb::ErrInfo> &refused);
    void finishStop(bool rolledBack);
    // Takes back the copy's records and, when the copy made its table, the
    // table too, so that nothing of a stopped copy is left; then(rolledBack):
    // false when the provider had no transaction to take the records back.
    // error: why the rollback was not made (then nothing was taken back).
    void takeBack(std::function<void(bool rolledBack, std::exception_ptr error)> then);
    // The records of a copy whose window goes are rolled back (and its new
    // table dropped) once the connection is free, without the window.
    void takeBackWithoutWindow();
    // Commits a finished copy (taken back when the destination refuses) and
    // returns to choosing a destination; then gets the result as the user
    // reads it and the refusal, if any.
    void commitTransferred(
        std::function<void(std::optional<vb::ErrInfo> refused, const QString &result)> then);
    // The box's text for a commit that failed: refused by the destination,
    // or lost with the transaction before or in the commit (m_commitLost).
    QString commitFailure(const vb::ErrInfo &refused, const QString &result) const;
    // Takes a copy back and returns to choosing a destination, which stays
    // the one chosen; then gets the result as the user reads it.
    void cancelCopy(std::function<void(const QString &result)> then);
    // A copy with records written and not committed (paused, or finished
    // and waiting for Commit), about to close with the window source or the
    // connection destination (both null: whatever closes): the user chooses
    // to commit or roll it back, which the plan then does, or cancels
    // (false). A copy under way pauses while the user decides.
    bool askToClose(const void *source, const void *destination, ClosingPlan &plan);
    // Stops a copy whose source or destination went away: everything is
    // taken back and the window returns to choosing a destination.
    void abandon(const QString &why);
    // Stops a copy whose transaction the destination's engine ended (or
    // that went with a connection made again, or given up): says the
    // engine's cause and what the destination holds, and returns to
    // choosing a destination.
    void stopOnLostTransaction();
    // The copy's transaction on the destination, begun before a new table
    // is made, so that the table is made in it where the engine allows
    // that. Without transactions the user is told so before anything is
    // made and chooses whether to copy all the same (false: not).
    bool beginDestination(const ado::ConnectionPtr &connection);
    // A transaction begun for a copy that did not start: rolled back (a
    // new table made in it goes with it), or committed to keep the table.
    void endBegun(bool commit);

    frmExport *q;
    forms::FormPtr form;
    QPointer<QMdiSubWindow> sub;
    QPlainTextEdit *txtInfo = nullptr;
    HostedTextBox txtCon;
    HostedTextBox txtCat;
    HostedTextBox txtSchema;
    HostedTextBox txtTbl;
    HostedTextBox txtErrorAction;
    QPushButton *cmdOpenDest = nullptr;
    QPushButton *optStart = nullptr;
    QPushButton *optPause = nullptr;
    QPushButton *optStop = nullptr;
    QProgressBar *pbr1 = nullptr;
    QStatusBar *sbr1 = nullptr;

    // Held weakly: either window may be closed while the copy waits or runs.
    QPointer<frmTab> mfrmSource;
    QPointer<frmStruct> mDesigner;
    ado::RecordsetPtr mrsSource;
    ado::ConnectionPtr mcnDest;
    CTable mtblDest;
    // The copy's transaction on the destination has one owner at a time:
    // begun at the designer's OK, it is m_begunOn's at m_begunLevel until
    // the copy starts; from then on the writer's, which holds it against the
    // other writers of the connection and knows when the engine ended it
    // (RecordWriter::lost), until Commit, Roll back or Stop.
    std::shared_ptr<RecordWriter> mrsDest;
    std::vector<ado::FieldPtr> mSourceFields;
    std::vector<int> mSourceColumns; // the fields' places, for the jobs that read them
    std::vector<int> mDestFields;
    std::int32_t mLastIndex = -1;
    std::int32_t mBadRecords = 0;
    std::int64_t mWritten = 0; // records the destination took
    std::int32_t mRecordCount = 0;
    // Whether the designer made the destination for this copy.
    bool m_newTable = false;
    bool m_tableDropped = false; // by the last takeBack
    RecordWriter::TableLeft m_tableLeft = RecordWriter::TableLeft::Unknown;
    bool m_commitLost = false; // the last commit found the transaction gone
    ado::ConnectionPtr m_begunOn;
    int m_begunLevel = 0;
    // Where it was made, by its key: the tree may make that level's nodes
    // anew (a read of the connection's databases) while the copy runs.
    QString m_newTablePlaceKey;
    QString m_newTableName;

    int m_state = 0;
    bool m_stepQueued = false;
    // The copy waits (for another window's work, a lock); the status it
    // showed before.
    Wait m_waiting = Wait::None;
    QString m_statusBeforeWait;
    bool m_following = true;
    QString m_keptCaption;
    QElapsedTimer m_sinceFollow;
    vb::ErrInfo m_lastError;
    // Whether the destination takes values as their engine stores them.
    bool m_takesStored = false;
    // The records held and those read beside them as they are sent;
    // steps[m_current] holds the records to send next, of which the first
    // m_reached are those of the steps passed.
    std::shared_ptr<CopyBuffers> m_buffers = std::make_shared<CopyBuffers>();
    CopyStep &step(int index) { return m_buffers->steps[index]; }
    int m_current = 0;
    std::size_t m_reached = 0;
    // The step under way: whether it sends several steps at a time, whether
    // the next records are read beside the held ones, and what its send
    // goes on with once done.
    bool m_batching = false;
    bool m_beside = false;
    enum class After { HeldSent, StepSent };
    After m_after = After::StepSent;
    // The engine work of the step, and a part waiting to start.
    StepJobs m_jobs;
    std::function<bool()> m_launch;
    // A part of a step is under way: its jobs run, wait to start, or its
    // end is on its way back.
    bool m_partRunning = false;
    QTimer *m_stepWatch = nullptr;
    QElapsedTimer m_stepSince;
    QString m_stepWaitsFor;
    // A step was stopped on its way: what it sent is not known to be whole,
    // so the copy can only be rolled back.
    bool m_stepStopped = false;
    Ending m_ending = Ending::None;
    QString m_endingWhy;
    int m_stateBeforeEnding = 0;
    bool m_newTableAtEnd = false;
    // Escape came while a commit waited for the step under way.
    bool m_escaped = false;
    bool m_commitRolledBack = false;
    // The window closes once its end is made (the user closed it).
    bool m_closeAfterEnding = false;
    std::function<void(std::optional<vb::ErrInfo>, const QString &)> m_afterCommit;
    std::function<void(const QString &)> m_afterStop;
    // A step waits to be tried again after a lock: ends with this count.
    bool m_lockWaitPending = false;
    int m_partGeneration = 0;
};

} // namespace tessary
