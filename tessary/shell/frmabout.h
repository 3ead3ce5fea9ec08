#pragma once

#include "platform/forms/aboutbox.h"

namespace tessary {

// Help > About: the program's title, product name, version and legal
// notices, and the system information button.
class frmAbout : public forms::AboutBox {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    // Sets the texts from the program's version information (the form's
    // loading; errors ignored).
    void Load();
    // "Version major.minor.revision": the build number is not shown.
    static QString VersionText();
    // Loads the box and shows it modally over the owner.
    static void Show(QWidget *owner);
};

// The program's version information: the title "Corvane Tessary", the
// version of the build and the legal notices, kept by the application object.
void applyVersionInformation();

} // namespace tessary
