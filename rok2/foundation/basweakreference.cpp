/*
 * Keeps a table's address in a dynamic property of its window and turns it back into a shared
 * pointer on request. The property holds a plain number and does not own the table, so
 * RemoveDvwRef has to clear it before the table ends.
 */
#include "rok2/foundation/basweakreference.h"

#include "rok2/datatable/data/dvw.h"

#include <QVariant>

namespace basWeakReference {

namespace {
constexpr char propertyName[] = "dvw";
}

void SetDvwRef(CorvaneVm2::dvw *table, rok2::Hwnd hwnd) {
    if (QWidget *window = rok2::widgetFromHwnd(hwnd))
        window->setProperty(propertyName, QVariant::fromValue(quintptr(table)));
}

void RemoveDvwRef(rok2::Hwnd hwnd) {
    // Setting an invalid QVariant removes the property, so a later lookup reads 0.
    if (QWidget *window = rok2::widgetFromHwnd(hwnd))
        window->setProperty(propertyName, QVariant());
}

std::shared_ptr<CorvaneVm2::dvw> DvwFromHwnd(rok2::Hwnd hwnd) {
    if (hwnd == 0)
        return nullptr;
    QWidget *window = rok2::widgetFromHwnd(hwnd);
    if (!window)
        return nullptr;
    const quintptr address = window->property(propertyName).value<quintptr>();
    if (address == 0)
        return nullptr;
    auto *table = reinterpret_cast<CorvaneVm2::dvw *>(address);
    // Gives null when no shared_ptr owns the table.
    return std::dynamic_pointer_cast<CorvaneVm2::dvw>(table->weak_from_this().lock());
}

} // namespace basWeakReference
