#pragma once

#include "rok2/foundation/nativewindow.h"

#include <QPushButton>

namespace rok2 {

// The native push button: a click is told to its parent as a command (the
// notification code BN_CLICKED, 0, in the high word; the identifier 0).
class NativeButton : public QPushButton, public NativeControl {
    Q_OBJECT
public:
    explicit NativeButton(QWidget *parent = nullptr);
    void setNativeText(const QString &text) override;
    QString nativeText() const override { return text(); }
};

} // namespace rok2
