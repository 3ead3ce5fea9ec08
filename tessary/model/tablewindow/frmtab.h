#pragma once

#include "platform/ado/recordset.h"
#include "platform/com/object.h"
#include "platform/forms/form.h"
#include "platform/vb/err.h"
#include "tessary/model/tree/tablewindows.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QMdiSubWindow;

namespace tessary {

namespace Relations {
class RelationsReading;
}

// One relation to a child table, as Table > Children offers it: the entry
// text as written, and the relation packed for the menu item's tag.
struct ChildRelation {
    QString Caption;
    QString Tag;
};

// The table window: an MDI child of the main window holding one data table
// of the control library, "dvw1", over its whole area. It knows its object
// only by the key of the object's node; the model finds it by that key.
class frmTab : public QWidget, public TableWindow {
    Q_OBJECT

public:
    // A new window, loaded and hidden: in the main window's MDI area when
    // there is one, else a window of its own.
    frmTab();
    ~frmTab() override;

    // The window's size when it is first shown.
    QSize sizeHint() const override;

    QString NodeKey() const override { return m_nodeKey; }
    void setNodeKey(const QString &key) { m_nodeKey = key; }
    void Unload() override;
    // An edited record, text still in the cell editor or a box of the form
    // view included, is saved, dropped or kept as the user answers; done
    // gets false when it is kept (Cancel, a save the database refused or the
    // user stopped), which ends what was about to leave the record. A save
    // the engine makes ends later: done follows from the event loop.
    void SettleEditedRecordThen(ClosingPlan::Then done);
    // The question of SettleEditedRecordThen, its answer put into the plan.
    bool AskAboutEditedRecord(ClosingPlan &plan);
    // The edited record is asked about, and a record copy from this window
    // (paused, or finished and waiting for Commit); false when the user
    // cancels.
    bool AskToClose(ClosingPlan &plan) override;
    bool HasEditedRecord() override;
    ado::RecordsetPtr Recordset() const override;
    bool ReadsRecords() const override;
    bool isUnloaded() const { return m_unloaded; }

    // The program's help file, which the library's controls take as theirs
    // when they get the focus; empty when it cannot be read.
    QString HelpFile() const;

    // The data table, created by its ProgID on first use (which loads the
    // window); raises the creation error when the library is missing.
    com::ObjectPtr dvw1();
    forms::FormPtr form() const { return m_form; }
    // The frame the window lives in: the MDI child, or the window itself.
    QWidget *frame() const;

    void setCaption(const QString &caption);
    void setIcon(const QIcon &icon);
    // Shows the window in front and gives it the focus.
    void showInFront();

    // The child relations of the window's table, filled on every reload of
    // its data; Table > Children lists them.
    std::vector<ChildRelation> mChildren;
    void MakeChildrenMenu() const;
    bool IsActive() const override { return m_active; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool isDirty() const;
    bool deletePending() const;
    // Asks about a record marked for deleting that the window would close
    // on; false when the user cancels.
    bool askAboutMarkedRecord(ClosingPlan &plan);
    void deleteMarkedRecordThen(ClosingPlan::Then then);
    void dropEditedRecord();
    // then(false) when the record is still edited: refused, stopped, or
    // kept by the user; called once the save has ended.
    void saveEditedRecordThen(const vb::ErrInfo &unreadable, ClosingPlan::Then then);
    void activated();
    void deactivated();
    void unloading();
    void afterRequery(bool &ok);
    static QPoint designedPlace();
    void placeFirstTime();

    QString m_nodeKey;
    forms::FormPtr m_form;
    com::ObjectPtr m_dvw;
    com::ObjectPtr m_events;
    // The recordset whose saves are watched for a transaction the user's SQL
    // left open on the connection (they join it), and the handler's id.
    std::weak_ptr<ado::Recordset> m_watchedSaves;
    int m_savesHandler = 0;
    // The relations the table's last refresh read as part of its work, for
    // afterRequery to show.
    std::shared_ptr<Relations::RelationsReading> m_relationsRead;
    QPointer<QMdiSubWindow> m_sub;
    bool m_active = false;
    bool m_unloaded = false;
    bool m_unloadingByCode = false;
    bool m_placed = false; // given its first place in the MDI area
};

// The loaded table window tied to that node, or null.
frmTab *FindTabForm(const forms::NodePtr &node);

// The window of a table of that connection, by the name a lookup column
// gives, opened hidden when it is not loaded yet; null when there is no such
// table. Errors are ignored.
forms::FormPtr ForeignTableForm(int connectionIndex, const QString &name);

} // namespace tessary
