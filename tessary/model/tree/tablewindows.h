#pragma once

#include "platform/ado/recordset.h"
#include "platform/forms/node.h"
#include "tessary/model/general/closingplan.h"

#include <QString>

#include <vector>

namespace tessary {

// What the model needs of a loaded table window: the key of the node it is
// tied to, and unloading it. Table windows register while they are loaded.
class TableWindow {
public:
    virtual ~TableWindow();
    virtual QString NodeKey() const = 0;
    virtual void Unload() = 0;
    // Before the window is closed with others: asks about what closing it
    // would lose (its edited record), adding what the answer chose to the
    // plan and doing nothing yet. False when the user keeps the window.
    virtual bool AskToClose(ClosingPlan &plan) {
        (void)plan;
        return true;
    }
    // Before a command unloads the window: asks as above and carries the
    // answer out; done(false) when the user keeps the window (or the save
    // failed or was stopped), which ends the command. A save the engine
    // makes ends later: done follows from the event loop.
    void QueryUnloadThen(ClosingPlan::Then done) {
        ClosingPlan plan;
        if (!AskToClose(plan)) {
            done(false);
            return;
        }
        plan.carryOut(std::move(done));
    }
    // The same for a command that cannot go on later: false also while the
    // save still runs (the command is given again once it has ended).
    bool QueryUnload() {
        ClosingPlan plan;
        return AskToClose(plan) && plan.carryOut();
    }
    // A record is edited in the window now (typed text not taken yet
    // included): what closing it would lose.
    virtual bool HasEditedRecord() { return false; }
    // A clone of the window's recordset (the rows the user sees), or null.
    virtual ado::RecordsetPtr Recordset() const { return nullptr; }
    // The active window of the main window's area: its node shows in bold.
    virtual bool IsActive() const { return false; }
    // Its open or Refresh still runs: the rows shown are not all there yet.
    virtual bool ReadsRecords() const { return false; }
};

namespace TableWindows {
void add(TableWindow *window);
void remove(TableWindow *window);
// The loaded windows, in the order they were loaded.
std::vector<TableWindow *> loaded();
} // namespace TableWindows

namespace Global {

// The one lookup of open windows: the loaded table window tied to that key.
TableWindow *FindTableForm(const QString &nodeKey);
TableWindow *FindTableForm(const forms::NodePtr &node);
// The window's node; when a reload removed it, the node found again after
// expanding the deepest part of its key that can be expanded.
forms::NodePtr FindFormNode(const TableWindow *window);
bool IsFormCopy(const TableWindow *window);
// The loaded windows of the connection, copies included.
std::vector<TableWindow *> TableFormsOfConnection(const forms::NodePtr &connectionNode);
// Asks every window of the connection about its edited record (saved,
// dropped or kept as the user answers); false when one is to stay, and
// then no window has been unloaded.
bool QueryUnloadTableFormsOfConnection(const forms::NodePtr &connectionNode);
// As above, with the end as a continuation: done(false) when a window is
// kept; a save the engine makes ends later.
void QueryUnloadTableFormsOfConnectionThen(const forms::NodePtr &connectionNode,
                                           ClosingPlan::Then done);
// A loaded window (of the connection) has an edited record: one typed while
// the answers of a close were carried out, which nobody has asked about.
bool AnyEditedTableForm();
bool AnyEditedTableFormOfConnection(const forms::NodePtr &connectionNode);
// Asks every window of the connection about what closing it would lose,
// the answers going into the plan; false when one is to stay.
bool AskToCloseTableFormsOfConnection(const forms::NodePtr &connectionNode, ClosingPlan &plan);
// Unloads every window of the connection: those whose key lies below its
// node (copies included, as their keys extend their source's).
void CloseTableFormsOfConnection(const forms::NodePtr &connectionNode);
// Asks every window of a node and of everything below it about its edited
// record, as QueryUnloadTableFormsOfConnection does.
bool QueryUnloadTableFormsBelow(const QString &nodeKey);
void QueryUnloadTableFormsBelowThen(const QString &nodeKey, ClosingPlan::Then done);
// Unloads every window of a node and of everything below it.
void CloseTableFormsBelow(const QString &nodeKey);

} // namespace Global

} // namespace tessary
