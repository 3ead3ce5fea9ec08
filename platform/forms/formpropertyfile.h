#pragma once

#include "platform/forms/propertybag.h"

#include <QString>

#include <vector>

namespace forms {

// One control as a host form stores it: its name, the ProgID that creates
// it, the name of the control that contains it ("" for the form itself), the
// site's own properties (geometry, tab order, binding) and the control's bag.
struct StoredControl {
    QString name;
    QString progId;
    QString container;
    PropertyBag extender;
    PropertyBag properties;
};

// The file in which a host form keeps its controls' property bags: JSON,
// {"format": "Corvane form properties", "version": 1, "controls": [...]}.
class FormPropertyFile {
public:
    static constexpr int Version = 1;

    // Reads the whole file before returning anything. A missing file raises
    // 53, an unreadable one 75, a malformed one 321 with the place and the
    // fault in the description.
    static std::vector<StoredControl> read(const QString &path);
    // Writes the file atomically: either the new file is complete or the old
    // one is kept. A failure raises 75 with the reason.
    static void write(const QString &path, const std::vector<StoredControl> &controls);
};

} // namespace forms
