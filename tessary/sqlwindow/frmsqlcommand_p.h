#pragma once

#include <QPoint>

#include <optional>

#include "platform/com/object.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/variant.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/general/hostedtextbox.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/scripts/scriptfiles.h"
#include "tessary/sqlwindow/frmsqlcommand.h"
#include "tessary/sqlwindow/templateterms.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <vector>

class QAction;
class QLabel;
class QMenuBar;

namespace tessary {

// A text input of the wizard panel: the control library's text box, with
// the group text it answers, how it asks (a TemplateInputKind number, or -1
// for a choice or a command parameter) and the term name it was made for.
struct WizardTextBox : HostedTextBox {
    QString tag;
    int kind = -1;
    QString termName;
    std::int32_t valueType = 8;
    int tabIndex = 0;
};

// One step the user took in the wizard: the text before it and the answers
// given, each with what it answered, to be offered again after Back.
struct WizardStep {
    QString text;
    std::vector<std::pair<Qt::CheckState, QString>> checks; // value, tag
    std::vector<std::pair<vb::Variant, QString>> inputs;    // value, caption
};

class frmSqlCommandPrivate {
public:
    explicit frmSqlCommandPrivate(frmSqlCommand *window);

    void buildControls();
    void buildMenus();
    void layout();
    // Shows the window where the user left it (the first time over its
    // owner), whole on the screen that shows it: its OK and Cancel row is
    // never below the screen's end.
    void placeOnScreen();
    std::optional<QPoint> lastPlace;
    void updateScrollRange();

    // The wizard inputs: a reset hides them all; AddInput shows the next
    // one. A kind "Chk" or an ADO type 11 makes a check box, any other text
    // kind a text input with that data format.
    void resetInputs();
    void AddInput(const QString &captionSource, const vb::Variant &kind, const QString &groupText,
                  std::int32_t adoType, const vb::Variant &defaultValue = vb::Variant::missing());
    QCheckBox *checkBox(int index);
    WizardTextBox *textBox(int index);
    void placeTextBox(WizardTextBox *input, const QString &caption, const QString &format,
                      std::int32_t valueType, int height);

    // The template wizard: each step expands the text and shows an input
    // per group left; Next writes the answers in, Back returns to the text
    // before the last step.
    void buildWizard();
    void RefreshWizard();
    void wizardNext();
    void wizardBack();
    void RestoreInputs(int k);
    void InsertTerm(const QString &name);
    void selectTables();
    void sqlCookShown();
    void focusPanel();
    void dataTypeChanged(WizardTextBox *input);
    ChosenTables pickTables();
    TemplateTerms::PickedFields pickFields(const QStringList &fields);

    // Blocks the caller, keeping the program usable, until the window hides.
    void waitWhileVisible();

    // Pop's and Ask's part: the window set up for the caller's text and
    // shown.
    void present(const QString &strFile, const QString &strCaption, const QString &strDefault,
                 const QString &strError, std::int32_t eType);
    // A plain command handed to the runner, the window busy until its end
    // (frmSqlCommand::runEnded).
    void runCommand(const QString &text);
    void setBusy(bool busy);
    // The status bar says whether the connection holds a transaction the
    // user's SQL left open.
    void showTransaction();
    void showElapsed();
    void cancelRun();

    void executeParameters();
    // F5 in a design window: the text runs against the database as one job
    // of the connection, the window busy meanwhile (Escape stops it); then
    // designRan shows what came of it.
    void executeDesign();
    void designRan(QString errors);
    // Its end, once the tree shows the object again: the errors in the
    // pane, the window no longer busy, and the design as the database keeps
    // it when the object was selected.
    void designShown(const QString &errors, bool objectSelected);
    void runOpenedCommand(const ado::ConnectionPtr &con, const QString &text);
    // The failure raised and the connection's errors but those numbered
    // `skipped`, a line each.
    static QString executionErrors(const ado::ConnectionPtr &connection, std::int32_t skipped,
                                   const QString &raised);
    // On the job's thread: drops the object and makes it anew from the text
    // in one transaction, with what went with it (`keep` reads it); the
    // failure, or nothing.
    static QString replaceObject(const ado::ConnectionPtr &con, const QString &text,
                                 const TermStatement &keep, const TermStatement &drop);
    // Auto on an existing object whose text now names another: asked before
    // anything runs, as the object of the new name is made (replacing one
    // of that name) and the one loaded stays; false when the user says no.
    bool confirmOtherName();
    void activated();
    void openStructure();
    void openBody();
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
    void startOpenDialog(forms::FileDialogRequest &request) const;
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
    QLabel *transactionLabel = nullptr;
    QAction *returnKey = nullptr;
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
    // The form of the file the text was read from or last saved to, and
    // the create clause as the opened file wrote it (cut from the text).
    ScriptFiles::TextForm fileForm;
    QString fileClause;
    bool textFromFile = false;
    bool objectLinked = false;
    bool dirty = false;
    CConnection connection;
    CNode node;
    QString objectName;
    // The name of the object as the database has it: the one loaded, or
    // last made by this window; empty while the object is still to be made.
    QString loadedObjectName;
    QString schemaName;
    // The object's name as the text writes it, decorated, with its schema
    // when the text names one: safe to put into a statement.
    QString objectSqlName;
    // Engines that replace an object of this kind by dropping it: the
    // terms that drop it and read what goes with it (see ObjectDesign).
    QString dropTerm;
    QString keepTerm;
    QStringList objectKeywords;
    bool newObject = false;
    // The dialect section (emptied by every Pop), the chosen tables and the
    // memories of names and asked-once answers.
    TemplateTerms terms;
    std::vector<WizardStep> history; // step k at index k - 1
    int stepCount = 0;
    int tableStep = 0; // the step at which the chosen tables were picked
    QObject *wizardEvents = nullptr;
    bool wizardBusy = false; // a step is being shown
    bool inDataTypeChange = false;
    std::int32_t variantIndex = 0;
    QString prefixes[4];
    float fractions[2] = {0.3f, 0.5f};
    ado::ParametersPtr parameters;
    std::int32_t parameterResult = 0;

    frmSqlCommand::CommandRunner runner;
    std::function<void()> cancelRunner;
    // The text handed to the runner last.
    QString runText;
    // Ask's caller, told once the window has gone.
    std::function<void(const QString &)> askClosed;
    bool running = false;
    bool cancelAsked = false;
    // The user has answered the closing question (or a close of the program
    // or of the connection asked it): the close goes ahead without asking.
    bool closeAnswered = false;
    // The window was closed while its statement ran (reset by Pop).
    bool closedWhileRunning = false;
    // The last close was CloseAnswered's (reset by Pop and Ask).
    bool closedWithOthers = false;
    // AskToClose's question is open.
    bool asking = false;
    QElapsedTimer runClock;
    QTimer *runTimer = nullptr;

    // The layout record of the wizard inputs.
    float nextTop = 2;
    int checkCount = 0;
    int inputCount = 0;
    int nextTabIndex = 1;
    bool hasInputs = false;
};

} // namespace tessary
