#include "rok2/foundation/frmabout.h"

#include "platform/com/classfactory.h"
#include "platform/forms/promptservice.h"
#include "platform/sys/process.h"
#include "platform/sys/settings.h"
#include "rok2/foundation/baslocale.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStyle>

extern "C" const com::ServerInfo *CorvaneServerInfo();

namespace rok2 {

namespace {

// Twips of the layout to pixels (15 twips a pixel at 96 dpi).
QRect twips(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// A label that opens the maker's web site when clicked.
class LinkLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            clicked)
            clicked();
    }
};

QLabel *picture(QWidget *parent, const QString &name, const QRect &place,
                QStyle::StandardPixmap p) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setPixmap(QApplication::style()->standardIcon(p).pixmap(place.size()));
    return label;
}

QFrame *line(QWidget *parent, const QString &name, int y, const QColor &color, int width) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(QRect(90 / 15, y / 15, (5669 - 90) / 15, width));
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, color);
    frame->setPalette(palette);
    return frame;
}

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

QString frmAbout::VersionText(const QString &fileVersion) {
    const QStringList parts = fileVersion.split(QLatin1Char('.'));
    QStringList numbers;
    for (const QString &part : parts)
        numbers.append(QString::number(part.toInt()));
    while (numbers.size() < 3)
        numbers.append(QStringLiteral("0"));
    return QStringLiteral("Version ") + numbers.mid(0, 3).join(QLatin1Char('.'));
}

frmAbout::frmAbout(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(5730 / 15, 4485 / 15);

    picture(this, QStringLiteral("picX(0)"), twips(240, 0, 480, 480), QStyle::SP_ComputerIcon);
    picture(this, QStringLiteral("picX(2)"), twips(1080, 120, 1365, 240),
            QStyle::SP_FileDialogInfoView);

    lblProduct = new QLabel(this);
    lblProduct->setObjectName(QStringLiteral("lblProduct"));
    QFont productFont(QStringLiteral("Arial"), 12);
    productFont.setBold(true);
    productFont.setItalic(true);
    lblProduct->setFont(productFont);
    lblProduct->move(2505 / 15, 105 / 15);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(twips(1080, 600, 3888, 228));

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("picPanel"));
    panel->setGeometry(twips(240, 1080, 5295, 2295));
    picture(panel, QStringLiteral("picX(1)"), twips(0, 0, 480, 480), QStyle::SP_DirHomeIcon);
    auto *maker = new QLabel(QStringLiteral("Corvane"), panel);
    maker->setObjectName(QStringLiteral("lblX(2)"));
    maker->move(840 / 15, 0);
    auto *makerLine = new QLabel(QStringLiteral("Velmora Controls"), panel);
    makerLine->setObjectName(QStringLiteral("lblX(3)"));
    makerLine->move(840 / 15, 240 / 15);

    auto *link = new LinkLabel(panel);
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
    lblWww->setText(QUrl(WebAddress()).host());

    line(this, QStringLiteral("Line1(1)"), 3480, QColor(0x80, 0x80, 0x80), 1);
    line(this, QStringLiteral("Line1(0)"), 3495, Qt::white, 2);

    lblDisclaimer = new QLabel(this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setGeometry(twips(255, 3585, 3870, 825));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette black = lblDisclaimer->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblDisclaimer->setPalette(black);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twips(4365, 3585, 1260, 345));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twips(4380, 4035, 1245, 345));
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

void frmAbout::Load() {
    const QString title = AppTitle();
    setWindowTitle(basLocale::LoadLocalString(2503) + title);
    const int blank = title.indexOf(QLatin1Char(' '));
    lblProduct->setText(blank < 0 ? title : title.mid(blank + 1));
    lblProduct->adjustSize();
    lblVersion->setText(VersionText());
    lblDisclaimer->setText(LegalCopyright() + QLatin1Char('\n') + LegalTrademarks());
}

void frmAbout::openWebSite() {
    sys::ShellExecute(WebAddress());
}

QString frmAbout::RegistrySection(std::int32_t keyRoot, const QString &keyName) {
    QString root;
    switch (keyRoot) {
    case HKEY_CLASSES_ROOT:
        root = QStringLiteral("HKEY_CLASSES_ROOT");
        break;
    case HKEY_CURRENT_USER:
        root = QStringLiteral("HKEY_CURRENT_USER");
        break;
    case HKEY_LOCAL_MACHINE:
        root = QStringLiteral("HKEY_LOCAL_MACHINE");
        break;
    default:
        root = QString::number(quint32(keyRoot), 16);
        break;
    }
    return root + QLatin1Char('\\') + keyName;
}

bool frmAbout::GetKeyValue(std::int32_t keyRoot, const QString &keyName, const QString &subKeyRef,
                           QString &keyVal) {
    const QString valueName = subKeyRef.isEmpty() ? QStringLiteral("@") : subKeyRef;
    const auto values = sys::GetAllSettings(RegistryApp(), RegistrySection(keyRoot, keyName));
    for (const auto &[name, value] : values) {
        if (name.compare(valueName, Qt::CaseInsensitive) == 0) {
            keyVal = value;
            return true;
        }
    }
    keyVal.clear();
    return false;
}

void frmAbout::StartSysInfo() {
    QString path;
    try {
        if (GetKeyValue(HKEY_LOCAL_MACHINE,
                        QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                        QStringLiteral("PATH"), path)) {
            QStringList words = QProcess::splitCommand(path);
            if (!words.isEmpty()) {
                const QString program = words.takeFirst();
                sys::Shell(program, words, sys::vbNormalFocus);
                return;
            }
        } else if (GetKeyValue(HKEY_LOCAL_MACHINE,
                               QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("MSINFO"), path)) {
            const QString program = QDir(path).filePath(QStringLiteral("MSINFO32.EXE"));
            if (QFileInfo::exists(program)) {
                sys::Shell(program, {}, sys::vbNormalFocus);
                return;
            }
        }
    } catch (...) {
        // Told below like a missing program.
    }
    forms::MsgBox(QStringLiteral("Systeminformationen sind momentan nicht verfügbar"),
                  forms::vbOKOnly);
}

frmAbout *frmAbout::instance() {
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
