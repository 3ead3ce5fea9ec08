/*
 * Prepares a two-column option grid, fills it from a joined list and turns its values into
 * literals, besides matching the date format names.
 */
#include "rok2/propertypages/formatoptions.h"

#include "platform/vb/conversions.h"
#include "rok2/foundation/baszebgrid.h"
#include "rok2/foundation/outsidehelpers.h"
#include "rok2/propertypages/grd.h"

namespace rok2::formatOptions {

// The comparison is exact: "Long Date" matches, "long date" does not.
bool isDateTimeName(const QString &format) {
    for (const char *name : DateTimeNames)
        if (format == QLatin1String(name))
            return true;
    return false;
}

void setUpGrid(grd &options) {
    options.setCols(2);
    options.setRows(1);
    options.setValue(QStringLiteral("List"), 0, 1);
    options.setValue(QStringLiteral("ItemData"), 0, 2);
}

void normalizeValueCell(grd &options) {
    if (options.Col() != 2)
        return;
    QString text = vb::CStr(options.Value(options.Row(), 2)).trimmed();
    const vb::Variant v = valueUtility().FromLiteral(text);
    options.setValue(valueUtility().ToLiteral(v), options.Row(), 2);
}

void showJoined(grd &options, const vb::Variant &joined) {
    QString text = vb::CStr(joined);
    vb::Variant list = valueUtility().SplitArray(text);
    // The old rows go before the list is written, since setValue grows the grid but never shrinks
    // it.
    options.setRows(0);
    if (list.isArray()) {
        // Only entry 2 of each row, the value, is turned into a literal.
        for (std::int32_t i = list.lBound(); i <= list.uBound(); ++i)
            list.at(i).at(2) = valueUtility().ToLiteral(list.at(i).at(2));
        options.setValue(list);
    }
}

void reportRefusedList(const vb::VbError &error, const QString &title) {
    // The copy keeps the rest of the error's details, and only the description is replaced.
    vb::ErrInfo info = error.info();
    info.description =
        QStringLiteral("The option list cannot be applied: a value is not a literal (%1).")
            .arg(error.description());
    vb::Err().set(info);
    basZebGrid::ShowError(nullptr, 0, title);
}

} // namespace rok2::formatOptions
