#pragma once

#include "tessary/sqlwindow/frmpicker.h"

#include <QStringList>

namespace tessary {

// "Field List": the fields to list, each with an optional alias. Modal; its
// rows are those of the call, all unchecked at first.
class frmFieldList : public frmPicker {
    Q_OBJECT
public:
    static frmFieldList *instance();

    // Shows the fields and returns the checked (field, alias) pairs.
    Picked Pop(const QStringList &avarFields);

private:
    explicit frmFieldList(QWidget *owner);
};

} // namespace tessary
