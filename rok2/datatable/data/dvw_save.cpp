// Saving and deleting the current record. The engine's part runs as a job
// of the connection: the window repaints and answers meanwhile, says that it
// waits ("Saving… Esc stops"), and what the user asked for (the move, the
// new record, the close) follows once the record is written. Escape in the
// table's window stops the wait and keeps the edit; a row another session
// holds and a server that does not answer are such waits.

#include "platform/ado/connection.h"
#include "platform/ado/error.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/flexgrid.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/screen.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/datatable/data/refreshrun_p.h"
#include "rok2/datatable/data/savewait_p.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/baslocale.h"
#include "rok2/foundation/baszebgrid.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <utility>

namespace CorvaneVm2 {

namespace {

void clearSaveErrors(const ado::ConnectionPtr &connection) {
    if (connection)
        connection->Errors()->Clear();
}

} // namespace

QLabel *dvw::waitNote(std::int32_t text) {
    if (!m_waitNote) {
        m_waitNote = new QLabel(this);
        m_waitNote->setObjectName(QStringLiteral("lblWait"));
        m_waitNote->setAutoFillBackground(true);
        m_waitNote->setBackgroundRole(QPalette::ToolTipBase);
        m_waitNote->setForegroundRole(QPalette::ToolTipText);
        m_waitNote->setFrameShape(QFrame::Box);
        m_waitNote->setMargin(2);
        m_waitNote->hide();
    }
    m_waitNote->setText(basLocale::LoadLocalString(text));
    return m_waitNote;
}

QString dvw::WaitText() const {
    return (m_saveWait || m_rowReadWait) && m_waitNote && m_waitNote->isVisible()
               ? m_waitNote->text()
               : QString();
}

void dvw::keepGridOnRecord() {
    // The error being reported (a refused save) stays for its report.
    const vb::ErrInfo pending = vb::Err().info();
    if (mintCurrentGridRow >= 0) {
        const bool byCode = mfGridRowByCode;
        mfGridRowByCode = true;
        vb::resumeNext([&] { fgd1->setRow(mintCurrentGridRow); });
        mfGridRowByCode = byCode;
    }
    vb::Err().set(pending);
}

bool dvw::SaveRecord() {
    return saveBefore(nullptr).value_or(false);
}

std::optional<bool> dvw::saveBefore(std::function<void()> next) {
    struct State {
        bool now = true;
        bool ended = false;
        bool saved = false;
    };
    const auto state = std::make_shared<State>();
    const QPointer<dvw> self(this);
    saveRecordThen([state, self, next = std::move(next)](bool saved) {
        if (state->now) {
            state->ended = true;
            state->saved = saved;
            return;
        }
        if (saved && self && !self->m_released && next)
            next();
    });
    state->now = false;
    if (state->ended)
        return state->saved;
    return std::nullopt;
}

void dvw::saveRecordThen(std::function<void(bool)> then, bool again) {
    if (m_saveWait) {
        // One save at a time: the one under way decides.
        QApplication::beep();
        if (then)
            then(false);
        return;
    }
    if (!again) {
        if (mHostCallback)
            vb::resumeNext(
                [&] { com::callByName(mHostCallback, u"OnPullData", com::InvokeMethod); });
        bool cancel = false;
        BeforeUpdate.raise(cancel);
        if (cancel) {
            if (then)
                then(false);
            return;
        }
    }
    const bool wasNew = TryEditMode() == ado::adEditAdd;
    clearSaveErrors(mConnection);
    vb::Err().Clear();
    forms::Screen().setMousePointer(11);
    if (TryEditMode() == ado::adEditNone) {
        // Nothing in the record itself: write the chapters' pending changes.
        for (const ColumnPtr &c : mColumns->NewEnum()) {
            RecordsetPtr child;
            vb::resumeNext([&] { child = c->ChapterRecordset(0, 1); });
            if (child && child->editModeUnchecked() != ado::adEditNone &&
                !vb::resumeNext([&] { child->Update(); }))
                break;
        }
        afterSave(wasNew, std::move(then));
        return;
    }
    if (!mrec->activeConnection()) {
        // Nothing but memory to write to.
        vb::resumeNext([&] { mrec->Update(); });
        afterSave(wasNew, std::move(then));
        return;
    }
    bool readBefore = false;
    vb::resumeNext([&] { readBefore = mrec->readOnGivenUpConnection(); });
    vb::Err().Clear();
    if (readBefore && mConnection && !mConnection->IsLost()) {
        // The connection given up was made again meanwhile (the connect the
        // user stopped waiting for ended after all, or another window made
        // it): the rows shown are read again on it first.
        saveOnConnectionMadeAgain(wasNew, std::move(then));
        return;
    }
    auto wait = std::make_shared<SaveWait>(this, waitNote(2748));
    m_saveWait = wait;
    try {
        const QPointer<dvw> self(this);
        ado::JobPtr job = mrec->UpdateJob(
            [self, wasNew, then](std::exception_ptr error) {
                if (self)
                    self->saveJobEnded(std::move(error), wasNew, then);
            },
            this);
        wait->setJob(std::move(job));
    } catch (const vb::VbError &e) {
        // Refused before it reached the engine (another window's work holds
        // the connection, the record copy holds its transaction). The wait
        // ends before what follows begins its own (connecting again).
        m_saveWait.reset();
        wait.reset();
        vb::Err().set(e.info());
        afterSave(wasNew, std::move(then));
    }
}

void dvw::saveJobEnded(std::exception_ptr error, bool wasNew, std::function<void(bool)> then) {
    const bool stopped = m_saveWait && m_saveWait->stoppedByUser();
    m_saveWait.reset();
    if (m_released)
        return;
    vb::Err().Clear();
    if (error) {
        const vb::ErrInfo failure = waitErrorOf(error);
        if (stopped && failure.number == ado::adErrOperationCancelled) {
            // The user stopped the wait: the edit stays as typed, for a save
            // later, and nothing more is said.
            clearSaveErrors(mConnection);
            vb::Err().Clear();
            forms::Screen().setMousePointer(0);
            keepGridOnRecord();
            std::int16_t row = -1;
            PaintGridRow(row);
            bool ok = false;
            AfterUpdate.raise(ok);
            if (then)
                then(false);
            return;
        }
        vb::Err().set(failure);
    }
    afterSave(wasNew, std::move(then), true);
}

void dvw::settleChangedByAnother(bool wasNew, std::function<void(bool)> then) {
    // A save refused because another user changed or deleted the record
    // since it was read: the user decides whether to write the values typed
    // again, to see the record as stored, or to keep the edit for now. What
    // the engine must read or write for it runs as the save does, the
    // window saying so and Escape stopping the wait.
    vb::Err().Clear();
    clearSaveErrors(mConnection);
    const QString title =
        basZebGrid::ReportCaption(Subject({}).window, basLocale::LoadLocalString(2720));
    const QPointer<dvw> self(this);
    if (m_saveMayHaveReached) {
        // A save given up before may have reached the server after all: the
        // record as stored now is read beside the values typed.
        m_saveMayHaveReached = false;
        readStoredThen([self, wasNew, then, title](bool read) {
            if (!self || self->m_released)
                return;
            dvw &table = *self;
            if (!read) {
                table.saveEnded(true, wasNew, then, true);
                return;
            }
            if (!table.storedHoldsTheEdit()) {
                table.askAboutChangedByAnother(wasNew, then);
                return;
            }
            // It did: the record is written as typed (nothing changes on
            // the server), which the user is told, and the edit ends as
            // after any save.
            table.saveRecordThen(
                [self, then, title](bool saved) {
                    if (saved && self)
                        forms::MsgBox(basLocale::LoadLocalString(2751), forms::vbInformation,
                                      title);
                    if (then)
                        then(saved);
                },
                true);
        });
        return;
    }
    askAboutChangedByAnother(wasNew, std::move(then));
}

void dvw::askAboutChangedByAnother(bool wasNew, std::function<void(bool)> then) {
    const QString title =
        basZebGrid::ReportCaption(Subject({}).window, basLocale::LoadLocalString(2720));
    bool deleted = false;
    vb::resumeNext([&] { deleted = (mrec->Status() & ado::adRecDBDeleted) != 0; });
    vb::Err().Clear();
    if (deleted) {
        // Nothing is left to write over; what was typed stays until the
        // user undoes it.
        forms::MsgBox(basLocale::LoadLocalString(2740), forms::vbExclamation, title);
        keepGridOnRecord();
        saveEnded(true, wasNew, std::move(then), true);
        return;
    }
    const int answer =
        forms::MsgBox(basLocale::LoadLocalString(2739),
                      forms::vbYesNoCancel | forms::vbExclamation | forms::vbDefaultButton3, title);
    if (answer == forms::vbYes) {
        // The values typed go over the record as stored now, once it is
        // read; a change made again meanwhile is asked about again (the
        // save's end comes here once more).
        const QPointer<dvw> self(this);
        readStoredThen([self, wasNew, then](bool read) {
            if (!self || self->m_released)
                return;
            if (read)
                self->saveRecordThen(then, true);
            else
                self->saveEnded(true, wasNew, then, true);
        });
        return;
    }
    if (answer == forms::vbNo) {
        // The record as stored, once it is read (a job: a held row or a
        // server that does not answer is a wait Escape stops, keeping the
        // edit), the typed values dropped: nothing is left to save, and
        // what the user asked for (the move, the close) goes on.
        const QPointer<dvw> self(this);
        readStoredThen([self, wasNew, then](bool read) {
            if (!self || self->m_released)
                return;
            if (!read) {
                self->saveEnded(true, wasNew, then, true);
                return;
            }
            self->setDirty(false);
            self->saveEnded(false, wasNew, then, true);
        });
        return;
    }
    keepGridOnRecord();
    saveEnded(true, wasNew, std::move(then), true);
}

void dvw::readStoredThen(std::function<void(bool)> then) {
    // The current record's stored values, read as a job with the save's
    // note: a held row or a server that does not answer is a wait the user
    // stops with Escape (the edit stays). A failure is said as a refused
    // save is; then(false) after it, or when stopped.
    auto wait = std::make_shared<SaveWait>(this, waitNote(2748));
    m_saveWait = wait;
    const QPointer<dvw> self(this);
    const auto ended = [self, then](std::exception_ptr error) {
        if (!self)
            return;
        dvw &table = *self;
        const bool stopped = table.m_saveWait && table.m_saveWait->stoppedByUser();
        table.m_saveWait.reset();
        if (table.m_released)
            return;
        vb::Err().Clear();
        if (!error) {
            then(true);
            return;
        }
        const vb::ErrInfo failure = waitErrorOf(error);
        clearSaveErrors(table.mConnection);
        if (!(stopped && failure.number == ado::adErrOperationCancelled)) {
            vb::Err().set(failure);
            if (failure.number == ado::adErrStillExecuting)
                vb::Err().setDescription(basLocale::LoadLocalString(2746));
            basZebGrid::ShowErrorAbout(table.mConnection, 0,
                                       table.Subject(basLocale::LoadLocalString(2720), true));
            vb::Err().Clear();
        }
        table.keepGridOnRecord();
        then(false);
    };
    try {
        wait->setJob(mrec->ResyncCurrentJob(ended, this));
    } catch (...) {
        // Refused before it reached the engine (another window's work holds
        // the connection).
        wait.reset();
        ended(std::current_exception());
    }
}

bool dvw::storedHoldsTheEdit() {
    // The record as stored now (read just before), beside the values typed:
    // the edit is there when every field holds what the user typed.
    const vb::ErrInfo pending = vb::Err().info();
    bool same = !(mrec->Status() & ado::adRecDBDeleted);
    if (same) {
        vb::resumeNext([&] {
            for (const ado::FieldPtr &f : *mrec->Fields()) {
                const vb::Variant typed = f->Value();
                const vb::Variant stored = f->UnderlyingValue();
                if (typed.isNull() || stored.isNull())
                    same = same && typed.isNull() == stored.isNull();
                else
                    same = same && (typed == stored || vb::CStr(typed) == vb::CStr(stored));
            }
        });
    }
    vb::Err().set(pending);
    clearSaveErrors(mConnection);
    return same;
}

namespace {

// What the user typed into a record, kept across the open that binds the
// table to a connection made again.
struct TypedRecord {
    std::vector<std::pair<QString, vb::Variant>> typed; // column name, value
    std::vector<std::pair<QString, vb::Variant>> match; // field name, stored value
};

bool holdsTypedRecord(const RecordsetPtr &rs, const TypedRecord &record) {
    bool same = true;
    vb::resumeNext([&] {
        for (const auto &[name, value] : record.match)
            same = same && basZebGrid::VariantsEqual(rs->Fields()->Item(name)->Value(), value);
    });
    vb::Err().Clear();
    return same;
}

} // namespace

void dvw::connectAgainThen(std::int32_t serverQuestion, std::int32_t fileQuestion,
                           std::int32_t deletedNote, const QString &subject, const QString &why,
                           std::function<void(bool)> then) {
    const QString title = basZebGrid::ReportCaption(Subject({}).window, subject);
    // A database file moved or replaced under the connection is opened
    // again where it was; a server is connected to again. A file deleted
    // has none to open in its place.
    const QString file = mConnection->LostFile();
    if (!file.isEmpty() && !QFileInfo::exists(file)) {
        forms::MsgBox(
            basLocale::LoadLocalString(deletedNote)
                .replace(QStringLiteral("%1"), QLatin1Char('"') + file + QLatin1Char('"')),
            forms::vbOKOnly | forms::vbExclamation, title);
        then(false);
        return;
    }
    QString question = file.isEmpty() ? basLocale::LoadLocalString(serverQuestion)
                                      : basLocale::LoadLocalString(fileQuestion)
                                            .replace(QStringLiteral("%1"),
                                                     QLatin1Char('"') + file + QLatin1Char('"'));
    // Why it is lost, where the connection knows it (a server that stopped
    // answering was given up), comes first and plainly.
    if (!why.isEmpty())
        question = why + QStringLiteral("\n\n") + question;
    if (forms::MsgBox(question, forms::vbYesNo | forms::vbExclamation, title) != forms::vbYes) {
        then(false);
        return;
    }
    // Made again off the window's thread: the table says that it connects,
    // and Escape in its window stops the wait (the connection may still be
    // made behind it, and is used by the next thing the user does).
    const auto wait = std::make_shared<SaveWait>(this, waitNote(2756));
    m_saveWait = wait;
    const auto over = std::make_shared<bool>(false);
    const QPointer<dvw> self(this);
    wait->setOnStop([self, over, then] {
        if (*over || !self)
            return;
        *over = true;
        self->m_saveWait.reset();
        if (!self->m_released)
            then(false);
    });
    const ado::ConnectionPtr connection = mConnection;
    connection->ReconnectJob(
        [self, over, connection, serverQuestion, fileQuestion, deletedNote, subject, why,
         then](std::exception_ptr error) {
            if (*over || !self)
                return;
            *over = true;
            dvw &table = *self;
            table.m_saveWait.reset();
            if (table.m_released)
                return;
            if (!error) {
                then(true);
                return;
            }
            // Still away: said as it is, and asked again.
            vb::Err().set(waitErrorOf(error));
            basZebGrid::ShowErrorAbout(connection, 0, table.Subject(subject, true));
            vb::Err().Clear();
            clearSaveErrors(connection);
            table.connectAgainThen(serverQuestion, fileQuestion, deletedNote, subject, why, then);
        },
        this);
}

void dvw::saveOnConnectionMadeAgain(bool wasNew, std::function<void(bool)> then) {
    // The rows shown were read on the connection given up, which is never
    // used again: the table is opened again on the new one, the record found
    // by its key (or by the values the edit left alone), the values typed put
    // back into it and saved.
    TypedRecord record;
    QStringList typedFields;
    QStringList said;
    vb::resumeNext([&] {
        for (const ColumnPtr &c : mColumns->NewEnum()) {
            if (c->ReadOnly() || !(wasNew ? !basZebGrid::IsEmptyOrNull(c->Value()) : c->Dirty()))
                continue;
            record.typed.emplace_back(c->Name(), c->Value());
            if (const FieldPtr f = c->Field())
                typedFields << f->Name();
            said << c->Caption() + QStringLiteral(": ") + vb::CStr(c->Value());
        }
    });
    vb::Err().Clear();
    if (!wasNew) {
        std::vector<std::pair<QString, vb::Variant>> keys;
        vb::resumeNext([&] {
            for (const ado::FieldPtr &f : *mrec->Fields()) {
                if (f->Attributes() & ado::adFldKeyColumn)
                    keys.emplace_back(f->Name(), f->OriginalValue());
                else if (!typedFields.contains(f->Name(), Qt::CaseInsensitive))
                    record.match.emplace_back(f->Name(), f->OriginalValue());
            }
        });
        vb::Err().Clear();
        if (!keys.empty())
            record.match = std::move(keys);
    }
    const QPointer<dvw> self(this);
    RefreshThen([self, wasNew, record, said, then = std::move(then)](const vb::ErrInfo &failure) {
        if (!self || self->m_released)
            return;
        dvw &table = *self;
        forms::Screen().setMousePointer(0);
        const QString title =
            basZebGrid::ReportCaption(table.Subject({}).window, basLocale::LoadLocalString(2720));
        if (failure.number != 0) {
            vb::Err().set(failure);
            basZebGrid::ShowErrorAbout(table.mConnection, 0,
                                       table.Subject(basLocale::LoadLocalString(2720), true));
            vb::Err().Clear();
        }
        // The grid row of the record among the rows read again.
        int found = -1;
        if (failure.number == 0 && !wasNew) {
            RecordsetPtr probe;
            vb::resumeNext([&] { probe = table.mrec->Clone(ado::adLockReadOnly); });
            vb::Err().Clear();
            for (std::size_t r = 0; probe && found < 0 && r < table.mavarRowBookmarks.size(); ++r) {
                const vb::Variant &bookmark = table.mavarRowBookmarks[r];
                if (bookmark.isEmpty() || bookmark.isString())
                    continue;
                if (vb::resumeNext([&] { probe->setBookmark(bookmark); }) &&
                    holdsTypedRecord(probe, record))
                    found = int(r);
                vb::Err().Clear();
            }
        }
        if (failure.number == 0 && (wasNew || found >= 0)) {
            if (wasNew) {
                vb::resumeNext([&] { table.AddNewRecord(); });
            } else {
                const bool byCode = table.mfGridRowByCode;
                vb::resumeNext([&] { table.GotoGridRow(std::int16_t(found)); });
                table.mfGridRowByCode = byCode;
                vb::resumeNext([&] { table.fgd1->setRow(found); });
            }
            vb::Err().Clear();
            for (const auto &[name, value] : record.typed) {
                vb::resumeNext([&, name = name, value = value] {
                    const ColumnPtr c = table.mColumns->Item(name);
                    if (!basZebGrid::VariantsEqual(c->Value(), value))
                        c->setValue(value);
                });
            }
            vb::Err().Clear();
            if (!table.Dirty()) {
                // The record as read again holds every value typed: the save
                // given up before did reach the server.
                if (table.m_saveMayHaveReached)
                    forms::MsgBox(basLocale::LoadLocalString(2751), forms::vbInformation, title);
                table.m_saveMayHaveReached = false;
                table.saveEnded(false, wasNew, then, true);
                return;
            }
            table.m_saveMayHaveReached = false;
            table.saveRecordThen(then, true);
            return;
        }
        // Not found again (another user deleted it or changed its key): what
        // was typed is said, so that nothing of it is lost unseen.
        table.m_saveMayHaveReached = false;
        forms::MsgBox(basLocale::LoadLocalString(2752).replace(QStringLiteral("%1"),
                                                               said.join(QLatin1Char('\n'))),
                      forms::vbExclamation, title);
        table.saveEnded(true, wasNew, then, true);
    });
}

void dvw::afterSave(bool wasNew, std::function<void(bool)> then, bool endedLater) {
    forms::Screen().setMousePointer(0);
    bool failed = vb::Err().Number() != 0 || (mConnection && mConnection->Errors()->Count() > 0);
    if (failed && mConnection && mConnection->IsLost()) {
        // The server went away (or stopped answering and was given up), or
        // the database file was moved or replaced: the user connects again
        // and the record is saved, or keeps the edit for now.
        const QString cause =
            vb::Err().Description().isEmpty() ? QString() : vb::Err().Description().trimmed();
        vb::Err().Clear();
        clearSaveErrors(mConnection);
        const bool givenUp = cause == ado::Connection::givenUpText();
        // A save whose own wait was given up may still be carried out once
        // the server answers. One refused at once, the connection having
        // been given up before (by another window's work, or by this
        // window's earlier save), never left the program: the record is
        // simply not saved.
        const bool mayHaveReached = givenUp && endedLater;
        if (mayHaveReached)
            m_saveMayHaveReached = true;
        const QPointer<dvw> self(this);
        connectAgainThen(mayHaveReached ? 2750 : 2741, 2742, 2790, basLocale::LoadLocalString(2720),
                         givenUp ? cause : QString(),
                         [self, wasNew, then = std::move(then)](bool connected) {
                             if (!self || self->m_released)
                                 return;
                             dvw &table = *self;
                             if (!connected) {
                                 // The edit stays until the user chooses.
                                 table.keepGridOnRecord();
                                 table.saveEnded(true, wasNew, then, true);
                                 return;
                             }
                             bool readBefore = false;
                             vb::resumeNext([&] {
                                 readBefore = table.mrec && table.mrec->readOnGivenUpConnection();
                             });
                             vb::Err().Clear();
                             if (readBefore)
                                 table.saveOnConnectionMadeAgain(wasNew, then);
                             else
                                 table.saveRecordThen(then, true);
                         });
        return;
    }
    if (failed && !wasNew && vb::Err().Number() == ado::hr::DB_E_CONCURRENCYVIOLATION) {
        // Said and answered: the record saved, shown as stored, or kept.
        settleChangedByAnother(wasNew, std::move(then));
        return;
    }
    if (failed) {
        keepGridOnRecord();
        const QStringList said = basZebGrid::PendingMessages(mConnection);
        if (vb::Err().Number() == ado::adErrStillExecuting)
            // Another window's work holds the connection: said in the
            // table's words.
            vb::Err().setDescription(basLocale::LoadLocalString(2746));
        basZebGrid::ShowErrorAbout(mConnection, 0, Subject(basLocale::LoadLocalString(2720), true));
        // The caret goes to the cell the refusal is about, so that what the
        // user types next mends it.
        GoToColumn(RefusedColumn(said));
        vb::Err().Clear();
    } else {
        m_saveMayHaveReached = false;
        if (wasNew) {
            if (mintCurrentGridRow >= 0 &&
                std::size_t(mintCurrentGridRow) < mavarRowBookmarks.size())
                vb::resumeNext(
                    [&] { mavarRowBookmarks[std::size_t(mintCurrentGridRow)] = mrec->Bookmark(); });
            mfNewRowCounted = false;
        }
        RefreshDisplayValues();
        // The text still in the cell's editor is saved now: the key or click
        // handled again after the save does not take it a second time, which
        // could make the saved record changed again and save it without end.
        if (mEditor && CellEditorShown())
            m_editorText = mEditor->Text();
    }
    saveEnded(failed, wasNew, std::move(then), endedLater);
}

void dvw::saveEnded(bool failed, bool wasNew, std::function<void(bool)> then, bool endedLater) {
    // The user stays on the record not saved, its cell editor where the
    // save's end put the caret (the key or click that started it has been
    // handled long since).
    if (failed && endedLater)
        vb::resumeNext([&] { SwitchCellEditor(true); });
    std::int16_t row = -1;
    PaintGridRow(row);
    // The count follows a record added; a refused save leaves it (reading
    // it could need the engine that refused).
    if (!failed)
        vb::resumeNext([&] { setRecordCount(RecordCount()); });
    vb::Err().Clear();
    bool ok = !failed;
    AfterUpdate.raise(ok);
    if (wasNew && !failed)
        NewActiveRecord.raise();
    if (then)
        then(!failed);
}

void dvw::DeleteCurrentRecord(std::function<void(bool)> then) {
    SwitchCellEditor(false);
    clearSaveErrors(mConnection);
    vb::Err().Clear();
    mfLoading = true;
    if (!mrec->activeConnection() || m_saveWait) {
        vb::resumeNext([&] {
            if (m_saveWait)
                vb::raiseError(ado::adErrStillExecuting, basLocale::LoadLocalString(2746));
            mrec->Delete(ado::adAffectCurrent);
        });
        deleteEnded();
        if (then)
            then(true);
        return;
    }
    auto wait = std::make_shared<SaveWait>(this, waitNote(2749));
    m_saveWait = wait;
    try {
        const QPointer<dvw> self(this);
        ado::JobPtr job = mrec->DeleteJob(
            [self, then](std::exception_ptr error) {
                if (!self)
                    return;
                dvw &table = *self;
                const bool stopped = table.m_saveWait && table.m_saveWait->stoppedByUser();
                table.m_saveWait.reset();
                if (table.m_released)
                    return;
                vb::Err().Clear();
                if (error) {
                    const vb::ErrInfo failure = waitErrorOf(error);
                    if (stopped && failure.number == ado::adErrOperationCancelled) {
                        // Stopped by the user: the record stays, nothing said.
                        clearSaveErrors(table.mConnection);
                        table.mfLoading = false;
                        if (then)
                            then(false);
                        return;
                    }
                    vb::Err().set(failure);
                }
                table.deleteEnded();
                if (then)
                    then(true);
            },
            this);
        wait->setJob(std::move(job));
    } catch (const vb::VbError &e) {
        m_saveWait.reset();
        wait.reset();
        vb::Err().set(e.info());
        deleteEnded();
        if (then)
            then(true);
    }
}

void dvw::deleteEnded() {
    mfLoading = false;
    if (ErrorPending()) {
        const vb::ErrInfo pending = vb::Err().info();
        vb::resumeNext([&] { mrec->CancelUpdate(); });
        vb::Err().set(pending); // the caller reports it
        return;
    }
    vb::resumeNext([&] {
        mrec->MoveNext();
        mrecNav->MoveNext();
        if (mrec->EOF_())
            mrec->MoveLast();
    });
    RefreshDisplayValues();
    const std::int16_t deletedRow = mintCurrentGridRow;
    if (deletedRow >= 0) {
        RemoveGridRow(deletedRow);
        const bool markAtRow = std::size_t(deletedRow) < mavarRowBookmarks.size() &&
                               IsRowMark(mavarRowBookmarks[std::size_t(deletedRow)]);
        if (markAtRow) {
            if (deletedRow == 1)
                vb::resumeNext([&] { AddNewRecord(); });
            else
                vb::resumeNext([&] { GotoGridRow(std::int16_t(deletedRow - 1)); });
        } else {
            vb::resumeNext([&] { FillGrid(false); });
        }
    }
    vb::resumeNext([&] {
        if (mrec->State() == ado::adStateOpen)
            setRecordCount(CountRecords(mrec));
        else
            setRecordCount(vb::CLng(RecordCount()) - 1);
    });
    std::int16_t row = -1;
    PaintGridRow(row);
    ShowCurrentRecord();
    vb::Err().Clear();
}

} // namespace CorvaneVm2
