#include "tessary/shell/frmabout.h"

#include "platform/forms/app.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/shell/baslocale.h"

namespace tessary {

void applyVersionInformation() {
    forms::AppObject &app = forms::App();
    app.setTitle(QStringLiteral("Corvane Tessary"));
    app.setProductName(QStringLiteral("Tessary"));
    app.setCompanyName(QStringLiteral("Corvane"));
    app.setVersion(TESSARY_VERSION_MAJOR, TESSARY_VERSION_MINOR, TESSARY_VERSION_REVISION);
    app.setLegalTrademarks(QStringLiteral("Corvane and Tessary are trademarks of Corvane."));
    app.setLegalCopyright(QStringLiteral("Copyright \u00A9 Corvane. All rights reserved."));
}

frmAbout::frmAbout(QWidget *parent) : forms::AboutBox(parent) {}

QString frmAbout::VersionText() {
    const forms::AppObject &app = forms::App();
    return QStringLiteral("Version %1.%2.%3").arg(app.Major()).arg(app.Minor()).arg(app.Revision());
}

void frmAbout::Load() {
    vb::resumeNext([&] {
        const forms::AppObject &app = forms::App();
        setTexts(basLocale::LoadStringLang(2503), app.Title(), VersionText(),
                 app.LegalTrademarks() + QLatin1Char('\n') + app.LegalCopyright());
    });
}

void frmAbout::Show(QWidget *owner) {
    frmAbout box(owner);
    box.Load();
    forms::showModal(&box);
}

} // namespace tessary
