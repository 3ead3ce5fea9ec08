#pragma once

#include "platform/com/object.h"
#include "platform/vb/variant.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/hostedtextbox.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/sqlwindow/frmsqlcommand.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <vector>

class QMenuBar;

namespace tessary {

// A text input of the wizard panel: the control library's text box, with
// the group text it answers.
struct WizardTextBox : HostedTextBox {
    QString tag;
};

class frmSqlCommandPrivate {
public:
    explicit frmSqlCommandPrivate(frmSqlCommand *window);

    void buildControls();
    void buildMenus();
    void layout();
    void updateScrollRange();

    // The wizard inputs: a reset hides them all; AddInput shows the next
    // one. A kind "Chk" or an ADO type 11 makes a check box, any other text
    // kind a text input with that data format.
    void resetInputs();
    void AddInput(const QString &captionSource, const vb::Variant &kind, const QString &groupText,
                  std::int32_t adoType, const vb::Variant &defaultValue = vb::Variant::missing());
    QCheckBox *checkBox(int index);
    WizardTextBox *textBox(int index);

    // Blocks the caller, keeping the program usable, until the window hides.
    void waitWhileVisible();

    void executeParameters();
    void executeDesign();
    QString executionErrors(const ado::ConnectionPtr &connection, std::int32_t skipped) const;
    void activated();
    void updateCaption();

    // Object design: reads the object's name and schema from the text into
    // the window state, raising 5 when the text names none. With
    // insertSchema a name without a schema gets the node's schema written
    // in front of it.
    void DetectObjectName(bool insertSchema);

    // Command variants and script files.
    void SetVariant(std::int32_t a);
    QString CommandTextWithVariant() const;
    QString LeadingComments() const;
    static std::int32_t StartsAfterComments(const QString &text, const QString &words);
    static QString VariantName(std::int32_t index);
    // Every line break as CR LF, the form in which the window keeps its texts.
    static QString withCrLf(QString text);
    // True when the file was written.
    bool SaveFile(bool saveAs);
    QString DefaultExtension() const;
    void OpenFile();
    void editMenuShown();

    frmSqlCommand *q;
    QMenuBar *menuBar = nullptr;
    QWidget *client = nullptr;
    QPlainTextEdit *txtSql = nullptr;
    QLineEdit *txtVariant = nullptr;
    QPlainTextEdit *txtError = nullptr;
    Split *split1 = nullptr;
    QWidget *pic1 = nullptr;
    QWidget *picClient = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdBack = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QHash<QString, QAction *> actions;
    QHash<QString, QMenu *> menus;
    std::vector<QCheckBox *> chk1;
    std::vector<std::unique_ptr<WizardTextBox>> txt1;

    std::int32_t mode = 0;
    std::int32_t objectType = -1;
    QString acceptedText;
    QString defaultText;
    QString callerTitle;
    QString fileName;
    bool objectLinked = false;
    bool dirty = false;
    CConnection connection;
    CNode node;
    QString objectName;
    QString schemaName;
    QStringList objectKeywords;
    bool newObject = false;
    QString dialectSection;
    std::int32_t variantIndex = 0;
    QString prefixes[4];
    float fractions[2] = {0.3f, 0.5f};
    ado::ParametersPtr parameters;
    std::int32_t parameterResult = 0;

    // The layout record of the wizard inputs.
    float nextTop = 2;
    int checkCount = 0;
    int inputCount = 0;
    bool hasInputs = false;
};

} // namespace tessary
