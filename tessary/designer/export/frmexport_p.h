#pragma once

// The record copy's state and its concerns: the window, its states and
// buttons (frmexport.cpp), and the copy itself (frmexport_copy.cpp).
#include "tessary/designer/export/frmexport.h"
#include "tessary/designer/export/recordwriter.h"

#include "platform/ado/field.h"
#include "platform/ado/recordset.h"
#include "platform/ado/rowbuffer.h"
#include "platform/vb/err.h"
#include "tessary/model/general/hostedtextbox.h"
#include "tessary/model/objects/ctable.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

class QMdiSubWindow;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace tessary {

class frmStruct;
class frmTab;

class frmExportPrivate {
public:
    explicit frmExportPrivate(frmExport *q) : q(q) {}

    // Window (frmexport.cpp).
    void setupUi();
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
    void runStep();
    // Copies the next step's records; false when the copy waits on a bad one.
    bool ExportRecords();
    bool sendRecords(); // the records read, to the destination
    // Adds count records by add(first, done) (done: the records added from
    // first), each refused one counted and passed or waited on; false when
    // the copy waits.
    bool sendAll(std::size_t count,
                 const std::function<void(std::size_t first, std::size_t &done)> &add);
    // A record failed (the refused one at that bookmark; Empty when the
    // source could not be read): counted, and unless all bad records are
    // skipped (then true) the copy waits on it with the error shown.
    bool ExportRecord(const vb::Variant &refused);
    // The source window shows the clone's record: now, or when the last
    // time is long enough ago; a bad record also gets its first column active.
    void follow(bool now, bool badRecord = false);
    void restoreCaption();
    // The source's records of one step are read in one read transaction of
    // the source's connection (where it is not the destination's), so that
    // the engine does not lock and unlock for every record. Ended before
    // anything waits for the user, who may then edit the source.
    void beginSourceRead();
    void endSourceRead();
    void showBadRecordCount();
    void finishRun();
    // Stops a copy whose source or destination went away: everything is
    // taken back and the window returns to choosing a destination.
    void abandon(const QString &why);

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
    std::unique_ptr<RecordWriter> mrsDest;
    std::vector<ado::FieldPtr> mSourceFields;
    std::vector<int> mDestFields;
    std::int32_t mLastIndex = -1;
    std::int32_t mBadRecords = 0;
    std::int32_t mRecordCount = 0;

    int m_state = 0;
    bool m_stepQueued = false;
    bool m_following = true;
    QString m_keptCaption;
    QElapsedTimer m_sinceFollow;
    vb::ErrInfo m_lastError;
    ado::ConnectionPtr m_sourceRead;
    // One step's source records, their bookmarks and the values copied.
    std::vector<ado::Row> m_records;
    std::vector<vb::Variant> m_bookmarks;
    std::vector<ado::Row> m_values;
    // The same as their engine stores them, for a destination that takes
    // them so.
    bool m_takesStored = false;
    ado::RowBuffer m_stored;
    ado::RowBuffer m_storedValues;
};

} // namespace tessary
