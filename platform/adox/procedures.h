#pragma once

#include "platform/adox/collection.h"
#include "platform/adox/procedure.h"

namespace adox {

class Catalog;

// The procedures of a catalog, as the procedures rowset lists them.
class Procedures : public NamedCollection<Procedure> {
public:
    explicit Procedures(std::weak_ptr<Catalog> catalog) : m_catalog(std::move(catalog)) {}
    void Refresh();
    QString typeName() const override { return QStringLiteral("Procedures"); }

private:
    std::weak_ptr<Catalog> m_catalog;
};
using ProceduresPtr = std::shared_ptr<Procedures>;

} // namespace adox
