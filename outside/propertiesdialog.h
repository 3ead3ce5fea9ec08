#pragma once

#include "interfaces/outside/helpers.h"

namespace CorvaneUtil {

// The dialog "frmProperties": a read-only list of the object's properties,
// name and value, with a Close button.
class PropertiesDialog : public IPropertiesDialog {
public:
    void Show(com::ObjectPtr &obj) override;

    const com::DispatchTable *dispatchTable() const override;
    QString typeName() const override { return QStringLiteral("PropertiesDialog"); }
};

} // namespace CorvaneUtil
