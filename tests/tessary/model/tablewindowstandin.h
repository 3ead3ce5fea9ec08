#pragma once

// Table windows are what the model unloads; this one only records that it
// was unloaded and leaves the loaded windows, as a window does when it goes.
#include "tessary/model/tree/tablewindows.h"

namespace modeltest {

class RecordedWindow : public tessary::TableWindow {
public:
    explicit RecordedWindow(QString key) : m_key(std::move(key)) {
        tessary::TableWindows::add(this);
    }
    QString NodeKey() const override { return m_key; }
    void Unload() override {
        unloaded = true;
        tessary::TableWindows::remove(this);
    }
    bool unloaded = false;

private:
    QString m_key;
};

} // namespace modeltest
