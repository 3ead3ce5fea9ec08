/*
 * Declares the list of a catalog's stored queries, whose changes go through the catalog it belongs
 * to.
 */
#pragma once

#include "platform/adox/collection.h"
#include "platform/adox/view.h"

namespace adox {

class Catalog;

// The views of a catalog.
class Views : public NamedCollection<View> {
public:
    explicit Views(std::weak_ptr<Catalog> catalog) : m_catalog(std::move(catalog)) {}
    void Append(const QString &name, const QString &commandText);
    void Delete(const vb::Variant &item);
    void Refresh();
    QString typeName() const override { return QStringLiteral("Views"); }

private:
    // Weak, so the list does not keep its catalog alive; lock it before use.
    std::weak_ptr<Catalog> m_catalog;
};
using ViewsPtr = std::shared_ptr<Views>;

} // namespace adox
