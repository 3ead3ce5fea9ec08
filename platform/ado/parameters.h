#pragma once

#include "platform/ado/parameter.h"

#include <functional>
#include <vector>

namespace ado {

// The parameters of a command, by name (without regard to case) or
// position from 0.
class Parameters : public com::Object {
public:
    int Count() const { return int(m_items.size()); }
    ParameterPtr Item(const vb::Variant &index) const; // raises 3265
    void Append(const ParameterPtr &parameter);
    void Delete(const vb::Variant &index);
    // Asks the provider for the parameters of the command's text.
    void Refresh();
    QString typeName() const override { return QStringLiteral("Parameters"); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    void setRefresher(std::function<std::vector<ParameterPtr>()> refresher) {
        m_refresher = std::move(refresher);
    }
    void clear() { m_items.clear(); }

private:
    std::vector<ParameterPtr> m_items;
    std::function<std::vector<ParameterPtr>()> m_refresher;
};
using ParametersPtr = std::shared_ptr<Parameters>;

} // namespace ado
