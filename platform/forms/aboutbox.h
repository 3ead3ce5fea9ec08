#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace forms {

// The plain about box the libraries and the program share: the icon and a
// picture, the product name, the version line, an etched separator, the
// legal notices, OK and a button that starts the system information
// program. A box of a deliverable adds its own parts and sets the texts.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    // Caption "About <title>", the product label (the title without its
    // first word), the version line and the notices.
    void setTexts(const QString &aboutWord, const QString &title, const QString &version,
                  const QString &disclaimer);
    // Starts the system information program, or tells that there is none
    // in the text the box was given, which is in its deliverable's language.
    virtual void StartSysInfo();
    void setSysInfoMissingText(const QString &text) { m_sysInfoMissing = text; }

    // Twips of the layout to pixels (15 twips a pixel at 96 dpi).
    static QRect twips(int left, int top, int width, int height);
    // A label showing one of the style's standard pictures in its place.
    static QLabel *picture(QWidget *parent, const QString &name, const QRect &place,
                           int standardPixmap);

protected:
    QLabel *lblProduct;
    QLabel *lblVersion;
    QLabel *lblDisclaimer;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;

private:
    QString m_sysInfoMissing;
};

} // namespace forms
