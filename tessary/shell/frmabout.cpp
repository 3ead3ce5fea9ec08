/*
 * Gives the application object its names, version and notices, and builds the About box that shows
 * them. applyVersionInformation has to run before a box is loaded, because VersionText and Load
 * read back what the application object holds. The constructor adds a panel of fixed texts and a
 * system line; Show then creates the box on the stack, loads its texts and runs it modally.
 */
#include "tessary/shell/frmabout.h"

#include "platform/forms/app.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/err.h"
#include "tessary/shell/baslocale.h"

#include <QLabel>
#include <QStyle>
#include <QSysInfo>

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

frmAbout::frmAbout(QWidget *parent) : forms::AboutBox(parent) {
    // Between the version and the notices: the maker, what the program is,
    // and what it runs on, which a report of a fault needs.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("picPanel"));
    panel->setGeometry(twips(240, 1080, 5295, 2295));
    picture(panel, QStringLiteral("picX(1)"), twips(0, 0, 480, 480), QStyle::SP_DriveHDIcon);
    // The texts start at 840 twips, clear of the 480 wide icon, and end at the panel's right edge:
    // 5295 - 840 = 4455 wide.
    auto label = [panel](const QString &name, const QString &text, int top) {
        auto *l = new QLabel(text, panel);
        l->setObjectName(name);
        l->setGeometry(twips(840, top, 5295 - 840, 240));
        return l;
    };
    label(QStringLiteral("lblX(2)"), QStringLiteral("Corvane"), 0);
    label(QStringLiteral("lblX(3)"), QStringLiteral("The Universal Database Editor"), 240);
    label(QStringLiteral("lblX(4)"), QStringLiteral("Enjoy the magic of connectivity!"), 480);
    QLabel *system = label(
        QStringLiteral("lblSystem"),
        QStringLiteral("Qt %1 on %2").arg(QLatin1String(qVersion()), QSysInfo::prettyProductName()),
        1080);
    // The helper made this label one line high, 240 twips. A long system name may wrap, so it gets
    // 600, ending at 1680 of the panel's 2295.
    system->setWordWrap(true);
    system->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    system->setGeometry(twips(840, 1080, 5295 - 840, 600));
    setSysInfoMissingText(QStringLiteral("System information is not available at the moment."));
}

QString frmAbout::VersionText() {
    const forms::AppObject &app = forms::App();
    return QStringLiteral("Version %1.%2.%3").arg(app.Major()).arg(app.Minor()).arg(app.Revision());
}

// The arguments are worked out before setTexts runs, so an error in fetching one skips the call,
// and Show still opens the box.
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
