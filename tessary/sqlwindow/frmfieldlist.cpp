/*
 * Lists field names in a picker grid and returns the rows the user checked. instance keeps one
 * window for its callers, and Pop refills it on each call, then blocks until it is no longer
 * visible.
 */
#include "tessary/sqlwindow/frmfieldlist.h"

#include "platform/vb/err.h"
#include "tessary/designer/grd/grd.h"
#include "tessary/model/general/mainwindowhost.h"

#include <QPointer>

namespace tessary {

namespace {

constexpr int colChecked = 1;
constexpr int colName = 2;

} // namespace

frmFieldList::frmFieldList(QWidget *owner)
    : frmPicker(owner, QString(), false, QStringLiteral("Field")) {
    setObjectName(QStringLiteral("frmFieldList"));
    setWindowTitle(QStringLiteral("Field List"));
    setWindowModality(Qt::ApplicationModal);
}

frmFieldList *frmFieldList::instance() {
    static QPointer<frmFieldList> window;
    // The QPointer becomes null when the window is destroyed, for example along with its owner,
    // and the next call then makes a new one.
    if (!window) {
        MainWindowHost *host = gMainWindow();
        window = new frmFieldList(host ? host->widget() : nullptr);
    }
    return window;
}

frmPicker::Picked frmFieldList::Pop(const QStringList &avarFields) {
    vb::resumeNext([&] { grd1()->setRows(0); });
    for (const QString &field : avarFields) {
        grd1()->AppendRow();
        // The row count after appending serves as the new row's number.
        const std::int32_t row = grd1()->Rows();
        vb::resumeNext([&] { grd1()->setValue(field, row, colName); });
        vb::resumeNext([&] { grd1()->setValue(false, row, colChecked); });
    }
    show();
    raise();
    activateWindow();
    waitWhileVisible();
    return checkedRows();
}

} // namespace tessary
