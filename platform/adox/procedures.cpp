/*
 * Reloads the procedure list through its catalog while that still exists.
 */
#include "platform/adox/procedures.h"

#include "platform/adox/catalog.h"

namespace adox {

void Procedures::Refresh() {
    if (const auto catalog = m_catalog.lock())
        catalog->loadProcedures(*this);
}

} // namespace adox
