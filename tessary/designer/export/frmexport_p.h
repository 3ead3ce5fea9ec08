#pragma once

// The record copy's state and its concerns: the window, its states and
// buttons (frmexport.cpp), and the copy itself (frmexport_copy.cpp).
#include "tessary/designer/export/backgroundjob.h"
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/recordwriter.h"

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
    // The error of a record that could not be read after these.
    std::optional<vb::ErrInfo> unreadable;
    std::size_t rows = 0; // the records read
    bool pending = false; // read and not yet sent

    void clear() {
        pending = false;
        rows = 0;
        unreadable.reset();
    }
    // Keeps the first count records only.
    void truncate(std::size_t count);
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
    // Copies the next step's records; false when the copy waits on a bad one.
    bool ExportRecords();
    // Sends the records held, reading the next ones beside them when
    // batching; false when the copy waits on a bad record.
    bool sendHeld(bool batching);
    // Reads up to records records from the source into step.
    void readStep(CopyStep &step, int records);
    // Adds the step's records from first on; done: the records added.
    void addStep(const CopyStep &step, std::size_t first, std::size_t &done);
    // What adding a step's first records gave, when that ran beside reading.
    struct Attempt {
        std::size_t done = 0;
        std::exception_ptr error;
    };
    // Sends the step's records (attempt: how the first try went, when it
    // has been made), each refused one counted and passed or waited on, then
    // handles a record that could not be read after them; false when the
    // copy waits.
    bool sendStep(CopyStep &step, std::optional<Attempt> attempt = std::nullopt);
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
    // The source's records of one step are read in one read transaction of
    // the source's connection (where it is not the destination's), so that
    // the engine does not lock and unlock for every record. Ended before
    // anything waits for the user, who may then edit the source.
    void beginSourceRead();
    void endSourceRead();
    void showBadRecordCount();
    // Takes back the copy's records and, when the copy made its table, the
    // table too, so that nothing of a stopped copy is left; false when the
    // provider could not take the records back.
    bool takeBack();
    void finishRun();
    // After the copy: the records written, and those skipped where any were.
    QString copiedCounts() const;
    // Commits a finished copy (taken back when the destination refuses) and
    // returns to choosing a destination; the result as the user reads it.
    QString commitTransferred(std::optional<vb::ErrInfo> &refused);
    // The box's text for a commit that failed: refused by the destination,
    // or lost with the transaction before or in the commit (m_commitLost).
    QString commitFailure(const vb::ErrInfo &refused, const QString &result) const;
    // Takes a copy back and returns to choosing a destination, which stays
    // the one chosen; the result as the user reads it.
    QString cancelCopy();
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
    // that went with a connection made again): says the engine's cause and
    // what the destination holds, and returns to choosing a destination.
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
    std::unique_ptr<RecordWriter> mrsDest;
    std::vector<ado::FieldPtr> mSourceFields;
    std::vector<int> mDestFields;
    std::int32_t mLastIndex = -1;
    std::int32_t mBadRecords = 0;
    std::int64_t mWritten = 0; // records the destination took
    std::int32_t mRecordCount = 0;
    // Whether the designer made the destination for this copy.
    bool m_newTable = false;
    bool m_tableDropped = false; // by the last takeBack
    bool m_commitLost = false;   // the last commit found the transaction gone
    ado::ConnectionPtr m_begunOn;
    int m_begunLevel = 0;
    CNode m_newTablePlace; // where it was made
    QString m_newTableName;

    int m_state = 0;
    bool m_stepQueued = false;
    // The copy waits for another window's work; the status it showed before.
    bool m_waitingForConnection = false;
    QString m_statusBeforeWait;
    bool m_following = true;
    QString m_keptCaption;
    QElapsedTimer m_sinceFollow;
    vb::ErrInfo m_lastError;
    ado::ConnectionPtr m_sourceRead;
    // Whether the destination takes values as their engine stores them.
    bool m_takesStored = false;
    // The records held and those read beside them as they are sent;
    // m_steps[m_current] holds the records to send next, of which the first
    // m_reached are those of the steps passed.
    CopyStep m_steps[2];
    int m_current = 0;
    std::size_t m_reached = 0;
    // Where the destination takes a step's records while the next are read.
    BackgroundJob m_sender;
};

} // namespace tessary
