/*
 * Builds a fixed-size dialog from a layout in twips, which is divided by 15 to get pixels. The
 * constructor creates and places the widgets, but apart from the buttons they have no text until
 * setTexts is called, so that call belongs before the box is shown. Each widget gets the dialog as
 * its parent, which deletes it, so no destructor is needed. The OK button closes the box, and the
 * other button goes through a virtual method.
 */
#include "platform/forms/aboutbox.h"

#include "platform/forms/promptservice.h"
#include "platform/sys/registry.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace forms {

namespace {

// Here y is in twips but width, the thickness of the line, is already in pixels. The line starts
// at pixel 6 and is 5579 / 15 = 371 pixels long.
QFrame *line(QWidget *parent, const QString &name, int y, const QColor &color, int width) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(QRect(90 / 15, y / 15, (5669 - 90) / 15, width));
    // Without this the frame would not paint its Window colour and the line would stay invisible.
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, color);
    frame->setPalette(palette);
    return frame;
}

} // namespace

QLabel *AboutBox::picture(QWidget *parent, const QString &name, const QRect &place,
                          int standardPixmap) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(place);
    // The pixmap is requested in the label's size, so place must already be in pixels.
    label->setPixmap(QApplication::style()
                         ->standardIcon(QStyle::StandardPixmap(standardPixmap))
                         .pixmap(place.size()));
    return label;
}

QRect AboutBox::twips(int left, int top, int width, int height) {
    // Integer division drops the remainder: a width of 3888 gives 259 pixels and a height of 228
    // gives 15.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

AboutBox::AboutBox(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    // CustomizeWindowHint switches off the default title bar buttons, so that only the title and
    // the close button named here are requested.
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
    // Only the position is set, because the size depends on the text; setTexts adjusts it.
    lblProduct->move(2505 / 15, 105 / 15);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(twips(1080, 600, 3888, 228));

    // The grey line lies at pixel row 232 and the white one, two pixels thick, directly below it
    // from row 233, which together look like a groove.
    line(this, QStringLiteral("Line1(1)"), 3480, QColor(0x80, 0x80, 0x80), 1);
    line(this, QStringLiteral("Line1(0)"), 3495, Qt::white, 2);

    lblDisclaimer = new QLabel(this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setGeometry(twips(255, 3585, 3870, 825));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text colour is fixed to black, whatever the palette of the desktop says.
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
    // The virtual method is called at the time of the click, so an override in a derived box takes
    // effect.
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

void AboutBox::setTexts(const QString &aboutWord, const QString &title, const QString &version,
                        const QString &disclaimer) {
    // Nothing is put between the two parts, so aboutWord must end with its own space.
    setWindowTitle(aboutWord + title);
    // "One Two Three" has its first blank at 3 and shows "Two Three"; a title without a blank is
    // shown whole.
    const qsizetype blank = title.indexOf(QLatin1Char(' '));
    lblProduct->setText(blank < 0 ? title : title.mid(blank + 1));
    lblProduct->adjustSize();
    lblVersion->setText(version);
    lblDisclaimer->setText(disclaimer);
}

void AboutBox::StartSysInfo() {
    // The sys:: prefix is needed: without it the name would find this method and call it again
    // without end.
    if (!sys::StartSysInfo())
        MsgBox(m_sysInfoMissing, vbOKOnly);
}

} // namespace forms
