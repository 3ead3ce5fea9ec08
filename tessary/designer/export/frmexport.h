#pragma once

#include "platform/forms/form.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace tessary {

class frmTab;
class frmExportPrivate;

// The record copy: copies every record of a table window into an existing
// table selected in the tree, or into a new table that the table designer
// defines and creates. The copy runs inside one transaction of the
// destination, can be paused, stops at a refused record with the choice of
// retrying or skipping it, and ends with Commit or Roll back. There is one
// such window in the program.
class frmExport : public QWidget {
public:
    // The states of the copy, as Global::ExportState gives them.
    enum State : int {
        None = 0,
        DefiningDestination = 1,
        Blocked = 2,
        Running = 3,
        Paused = 4,
        PausedOnBadRecord = 5,
        Resumed = 6,
        Transferred = 7,
    };

    ~frmExport() override;

    // The window, loaded when it is not (create false: null then).
    static frmExport *instance(bool create = true);

    // Opens the window for a source table window.
    void Pop(frmTab *source);
    // Takes the destination from the tree's selection.
    void NewNode();
    // Starts the copy into the table of that name, once the designer has
    // created or accepted it; reads the designer's mapping.
    void StartExport(const QString &tableName);
    // Back to choosing the destination, Stop pressed.
    void CancelExportDefineDest();
    // Sets the state, its instruction text and the button captions.
    void SetState(int state);
    int state() const;
    // The copy's commit or rollback is under way (the window says what it
    // waits for; Escape stops the wait): its state changes once it is made.
    bool ending() const;
    // A part of the copy's records is on its way (read or sent as jobs of
    // the connections).
    bool stepUnderWay() const;

    forms::FormPtr form() const;

    // The stop mark the Stop and Roll back buttons show.
    static QString stopMark();

private:
    frmExport();
    friend class frmExportPrivate;
    std::unique_ptr<frmExportPrivate> d;
};

} // namespace tessary
