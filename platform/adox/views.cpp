/*
 * Adds and drops stored queries through the catalog, changing the list only after the database
 * call has returned.
 */
#include "platform/adox/views.h"

#include "platform/adox/catalog.h"

namespace adox {

void Views::Append(const QString &name, const QString &commandText) {
    // Trimming serves the test alone; the query text is passed on as given.
    if (name.isEmpty() || commandText.trimmed().isEmpty())
        ado::raiseAdoError(ado::adErrInvalidArgument);
    if (find(name))
        ado::raiseAdoError(ado::adErrObjectInCollection);
    const auto catalog = m_catalog.lock();
    if (!catalog)
        ado::raiseAdoError(ado::adErrObjectClosed);
    catalog->createView(name, commandText);
    add(std::make_shared<View>(name, commandText));
}

void Views::Delete(const vb::Variant &item) {
    const ViewPtr view = itemOf(item);
    if (const auto catalog = m_catalog.lock())
        catalog->dropView(view->Name());
    remove(view);
}

void Views::Refresh() {
    // Without a catalog the list stays as it was.
    if (const auto catalog = m_catalog.lock())
        catalog->loadViews(*this);
}

} // namespace adox
