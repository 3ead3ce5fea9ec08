#pragma once

#include "platform/com/object.h"

#include <QString>

#include <memory>

namespace adox {

// A stored query of a catalog: its name and the query text.
class View : public com::Object {
public:
    View(QString name, QString commandText)
        : m_name(std::move(name)), m_commandText(std::move(commandText)) {}
    const QString &Name() const { return m_name; }
    const QString &CommandText() const { return m_commandText; }
    QString typeName() const override { return QStringLiteral("View"); }

private:
    QString m_name;
    QString m_commandText;
};
using ViewPtr = std::shared_ptr<View>;

} // namespace adox
