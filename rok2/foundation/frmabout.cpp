/*
 * Fills an about box with title, product name, version and legal notices and shows it modally.
 * ShowAboutBox fetches the one kept instance, lets Load set the texts, then shows it. The
 * constructor builds only the maker's panel and the web link, so a box shown without Load lacks
 * its main texts. Product name and version both come from the server information record.
 */
#include "rok2/foundation/frmabout.h"

#include "platform/com/classfactory.h"
#include "platform/forms/promptservice.h"
#include "platform/sys/process.h"
#include "platform/sys/registry.h"
#include "rok2/foundation/baslocale.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

extern "C" const com::ServerInfo *CorvaneServerInfo();

namespace rok2 {

namespace {

using forms::AboutBox;

// A label that opens the maker's web site when clicked.
class LinkLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> clicked;

protected:
    // Acts on release, and only inside the label, so pressing and then dragging off cancels the
    // click. The test of `clicked` matters because calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            clicked)
            clicked();
    }
};

} // namespace

QString frmAbout::AppTitle() {
    return QString::fromLatin1(CorvaneServerInfo()->version.productName);
}

QString frmAbout::WebAddress() {
    return QStringLiteral("https://www.corvane.example/velmora");
}

QString frmAbout::LegalCopyright() {
    return QStringLiteral("Copyright \u00A9 Corvane. All rights reserved.");
}

QString frmAbout::LegalTrademarks() {
    return QStringLiteral("Corvane and Velmora are trademarks of Corvane.");
}

QString frmAbout::FileVersion() {
    return QString::fromLatin1(CorvaneServerInfo()->version.fileVersion);
}

QString frmAbout::VersionText() {
    return VersionText(FileVersion());
}

// Each part goes through toInt, which drops leading zeros and turns a part that is no number into
// 0. Short versions are padded to three parts and anything after the third is cut: "6.01.0042.7"
// gives "Version 6.1.42", "5" gives "Version 5.0.0".
QString frmAbout::VersionText(const QString &fileVersion) {
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    QStringList numbers;
    for (const QString &part : parts)
        numbers.append(QString::number(part.toInt()));
    while (numbers.size() < 3)
        numbers.append(QStringLiteral("0"));
    return QStringLiteral("Version ") + numbers.mid(0, 3).join(QLatin1Char('.'));
}

frmAbout::frmAbout(QWidget *parent) : forms::AboutBox(parent) {
    const auto twips = &AboutBox::twips;
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("picPanel"));
    panel->setGeometry(twips(240, 1080, 5295, 2295));
    picture(panel, QStringLiteral("picX(1)"), twips(0, 0, 480, 480), QStyle::SP_DirHomeIcon);
    auto *maker = new QLabel(QStringLiteral("Corvane"), panel);
    maker->setObjectName(QStringLiteral("lblX(2)"));
    // Positions here are pixels, at 15 twips each: 840 / 15 is 56.
    maker->move(840 / 15, 0);
    auto *makerLine = new QLabel(QStringLiteral("Velmora Controls"), panel);
    makerLine->setObjectName(QStringLiteral("lblX(3)"));
    makerLine->move(840 / 15, 240 / 15);

    auto *link = new LinkLabel(panel);
    // Capturing `this` holds because the label is a child of the panel, which is a child of this
    // box, and so goes with it.
    link->clicked = [this] { openWebSite(); };
    lblWww = link;
    lblWww->setObjectName(QStringLiteral("lblWww"));
    lblWww->setGeometry(twips(3120, 120, 1815, 255));
    lblWww->setAlignment(Qt::AlignCenter);
    QFont linkFont(QStringLiteral("Arial"));
    linkFont.setPointSizeF(9.75);
    linkFont.setUnderline(true);
    lblWww->setFont(linkFont);
    QPalette linkPalette = lblWww->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    lblWww->setPalette(linkPalette);
    lblWww->setCursor(Qt::PointingHandCursor);
    // Only the host name is shown; a click opens the full address.
    lblWww->setText(QUrl(WebAddress()).host());
    setSysInfoMissingText(basLocale::LoadLocalString(2713));
}

void frmAbout::Load() {
    setTexts(basLocale::LoadLocalString(2503), AppTitle(), VersionText(),
             LegalCopyright() + QLatin1Char('\n') + LegalTrademarks());
    setSysInfoMissingText(basLocale::LoadLocalString(2713));
}

void frmAbout::openWebSite() {
    sys::ShellExecute(WebAddress());
}

QString frmAbout::RegistrySection(std::int32_t keyRoot, const QString &keyName) {
    return sys::RegistrySection(keyRoot, keyName);
}

bool frmAbout::GetKeyValue(std::int32_t keyRoot, const QString &keyName, const QString &subKeyRef,
                           QString &keyVal) {
    return sys::GetKeyValue(keyRoot, keyName, subKeyRef, keyVal);
}

frmAbout *frmAbout::instance() {
    // QPointer turns null when the box is destroyed, so the next call makes a new one instead of
    // returning a dangling pointer.
    static QPointer<frmAbout> box;
    if (!box)
        box = new frmAbout;
    return box;
}

void frmAbout::ShowAboutBox() {
    try {
        frmAbout *box = instance();
        box->Load();
        forms::showModal(box);
    } catch (...) {
        // The about box never reports.
    }
}

} // namespace rok2
