#pragma once

#include "tessary/model/treewindow/frmtree.h"

#include "platform/ado/job.h"

#include <QPoint>

namespace tessary {

struct FrmTreePrivate {
    forms::TreeView *tv1 = nullptr;
    // The node under the mouse at the last button press; null when the
    // press was not on a node.
    forms::NodePtr nodHit;
    // The last left press hit the node that was already selected.
    bool clickedSelected = false;
    // A label edit waits for the half second to pass (Fenced mode).
    bool editPending = false;
    // The name of the selected node is being asked in the box.
    bool askingName = false;
    // The rename that runs in the database, while it does.
    ado::JobPtr renameJob;
    // The connection the New Object sub-menu was last built for.
    int createMenuConnection = 0;
    // Where the left button went down, for starting a drag; null when no
    // drag may start.
    QPoint pressAt;
    bool mayDrag = false;
    // The release that ends a double click: what the double click opened
    // keeps the keyboard.
    bool releaseEndsDoubleClick = false;
};

} // namespace tessary
