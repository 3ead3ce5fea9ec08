#pragma once

#include "platform/sys/registry.h"

#include "platform/forms/aboutbox.h"

#include <cstdint>

class QLabel;
class QPushButton;

namespace rok2 {

// The library's about box: title, product name, version and legal notices,
// a link to the maker's web site and a button that starts the system
// information program. One instance is made on first use and kept.
class frmAbout : public forms::AboutBox {
    Q_OBJECT
public:
    // Registry roots as the registry readers name them.
    static constexpr std::int32_t HKEY_CLASSES_ROOT = sys::HKEY_CLASSES_ROOT;
    static constexpr std::int32_t HKEY_CURRENT_USER = sys::HKEY_CURRENT_USER;
    static constexpr std::int32_t HKEY_LOCAL_MACHINE = sys::HKEY_LOCAL_MACHINE;

    // The application title, the maker's web site and the notices.
    static QString AppTitle();
    static QString WebAddress();
    static QString LegalCopyright();
    static QString LegalTrademarks();
    // "Version " and the library's version without leading zeros.
    static QString VersionText();
    static QString VersionText(const QString &fileVersion);
    static QString FileVersion();

    explicit frmAbout(QWidget *parent = nullptr);

    // Sets the texts (the form's loading).
    void Load();
    // Reads a value of the settings store's registry keys: a key path under
    // a root, the value's name ("" for the key's own value). True with the
    // value when it is there; false with "" when not.
    static bool GetKeyValue(std::int32_t keyRoot, const QString &keyName, const QString &subKeyRef,
                            QString &keyVal);
    // The application under which the registry keys are kept in the
    // settings store, and a value's place there.
    static QString RegistryApp() { return sys::RegistryApp(); }
    static QString RegistrySection(std::int32_t keyRoot, const QString &keyName);

    // Shows the one about box modally; errors are ignored.
    static void ShowAboutBox();
    static frmAbout *instance();

private:
    void openWebSite();

    QLabel *lblWww;
};

} // namespace rok2
