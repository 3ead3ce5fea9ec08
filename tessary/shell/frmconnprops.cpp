/*
 * Edits a connection's properties in a modal dialog and carries them between the dialog, a tree
 * node's tags and a connection file. Pop copies the property array into the boxes, shows the
 * dialog and, on OK, copies the boxes back and lets WriteConnProps store the file. A connection
 * being loaded is then opened from that file, while a selected node gets its text and tags
 * updated. An element's index in the array is also its box's index, except that the professional
 * mode has a check box.
 */
#include "tessary/shell/frmconnprops.h"

#include "tessary/model/general/errorboxes.h"
#include "tessary/model/tree/ctree.h"
#include "tessary/model/tree/nodetag.h"
#include "tessary/shell/connectionfile.h"
#include "tessary/shell/filetypes.h"

#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/datalinks.h"
#include "platform/forms/form.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/treeview.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace tessary {

namespace {

const QString progIdTextBox = QStringLiteral("CorvaneVm2.txt");

QRect twipsRect(int left, int top, int width, int height) {
    return {forms::twipsToPixelsX(left), forms::twipsToPixelsY(top), forms::twipsToPixelsX(width),
            forms::twipsToPixelsY(height)};
}

// Sets a property by its name at run time, so a misspelt member shows only when the call runs, not
// when it is compiled.
void let(const forms::ExtenderPtr &box, const char *member, const vb::Variant &value) {
    com::callByName(box, QString::fromLatin1(member), com::InvokePropertyPut, {value});
}

std::shared_ptr<com::StdDataFormat> optionsFormat(const QString &text) {
    auto format = std::make_shared<com::StdDataFormat>();
    format->setType(com::StdDataFormat::fmtCustom);
    format->setFormat(text);
    return format;
}

} // namespace

frmConnProps::frmConnProps(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmConnProps"));
    setWindowTitle(QStringLiteral("Connection properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The window is 5295 x 6540 twips with its border and title bar; the
    // client area is what the controls need.
    setFixedSize(forms::twipsToPixelsX(5295 - 90), forms::twipsToPixelsY(6540 - 450));
    m_form = std::make_shared<forms::Form>(this);

    m_frame = new QGroupBox(this);
    m_frame->setObjectName(QStringLiteral("fraScriptFolder"));
    m_frame->setGeometry(twipsRect(180, 4920, 4935, 795));

    // Positions count from the dialog's corner. The script folder's box therefore adds its offset
    // to the frame's own place: 180 + 120 = 300 and 4920 + 300 = 5220.
    const struct {
        int index;
        const char *caption;
        int left, top, width, height;
    } boxes[] = {{0, "Filename", 120, 120, 4635, 315},
                 {1, "Title", 120, 600, 5055, 315},
                 {2, "Connection", 120, 1080, 5055, 1875},
                 // The login prompt's longest choice needs a little more
                 // room than the cursor's.
                 {3, "Login prompt", 180, 3120, 2940, 1095},
                 {4, "Cursor", 3180, 3120, 1935, 1095},
                 {6, "Script Folder", 180 + 120, 4920 + 300, 4635, 315}};
    for (const auto &b : boxes) {
        forms::ExtenderPtr box = m_form->Controls().Add(
            progIdTextBox, QStringLiteral("txtConnProps") + QString::number(b.index));
        box->widget()->setObjectName(QStringLiteral("txtConnProps(%1)").arg(b.index));
        let(box, "Caption", QString::fromLatin1(b.caption));
        if (b.index == cpConnectionString) {
            let(box, "MultiLine", true);
            let(box, "LabelWidth", std::int32_t(5055));
            let(box, "LabelAlign", std::int32_t(1));
            let(box, "StandardSize", false);
        } else if (b.index == cpLoginPrompt) {
            // Each caption is followed by its value: "Prompt always" goes with "1".
            box->setDataFormat(
                optionsFormat(QStringLiteral("Options(\"Prompt if necessary\",\"2\",\"Prompt "
                                             "always\",\"1\",\"Prompt only what needed\",\"3\")")));
        } else if (b.index == cpCursor) {
            box->setDataFormat(optionsFormat(QStringLiteral(
                "Options(\"Client cursor\",\"3\",\"Server cursor\",\"2\",\"Prompt\",\"\")")));
        } else if (b.index == cpScriptFolder) {
            let(box, "NullAllowed", false);
            let(box, "LabelWidth", std::int32_t(1200));
        }
        box->Move(b.left, b.top, b.width, b.height);
        com::callByName(box, QStringLiteral("Refresh"), com::InvokeMethod);
        box->setVisible(true);
        m_txt[std::size_t(b.index)] = box;
    }
    // The box lies over the frame without being its child, so it must stay above it in the
    // stacking order.
    m_txt[cpScriptFolder]->widget()->raise();
    // The script folder's box tells the check box whether a folder is used.
    if (auto *edit = m_txt[cpScriptFolder]->widget()->findChild<QLineEdit *>())
        connect(edit, &QLineEdit::textChanged, this,
                [this] { txtConnProps_Change(cpScriptFolder); });

    m_cmdEditFilename = new QPushButton(QStringLiteral("..."), this);
    m_cmdEditFilename->setObjectName(QStringLiteral("cmdEditFilename"));
    m_cmdEditFilename->setGeometry(twipsRect(4860, 120, 315, 315));
    connect(m_cmdEditFilename, &QPushButton::clicked, this, [this] { cmdEditFilename_Click(); });

    m_cmdConnection = new QPushButton(QStringLiteral("..."), this);
    m_cmdConnection->setObjectName(QStringLiteral("cmdConnection"));
    m_cmdConnection->setGeometry(twipsRect(4890, 1020, 270, 270));
    connect(m_cmdConnection, &QPushButton::clicked, this, [this] { cmdConnection_Click(); });

    m_chkProfessional = new QCheckBox(QStringLiteral("Professional Mode on Startup"), this);
    m_chkProfessional->setObjectName(QStringLiteral("chkConnProps(5)"));
    m_chkProfessional->setGeometry(twipsRect(180, 4440, 3555, 315));

    // A child of the frame, unlike the folder's text box: its coordinates count from the frame's
    // corner, which puts it on the frame's top edge.
    m_chkScriptFolder = new QCheckBox(QStringLiteral("Using DB Script Folder"), m_frame);
    m_chkScriptFolder->setObjectName(QStringLiteral("chkScriptFolder"));
    m_chkScriptFolder->setGeometry(twipsRect(120, 0, 1995, 195).adjusted(0, 0, 0, 6));
    // Wide enough for its caption in the desktop's font.
    m_chkScriptFolder->resize(
        std::max(m_chkScriptFolder->width(), m_chkScriptFolder->sizeHint().width()),
        std::max(m_chkScriptFolder->height(), m_chkScriptFolder->sizeHint().height()));
    // clicked comes from the user's action and not from setChecked, so txtConnProps_Change can set
    // the mark without running the handler that clears the folder.
    connect(m_chkScriptFolder, &QCheckBox::clicked, this, [this] { chkScriptFolder_Click(); });

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // The 450 twips of the title bar are taken off here as in the dialog's size: 6000 - 450 =
    // 5550, within a client height of 6090.
    m_cmdOK->setGeometry(twipsRect(1320, 6000 - 450, 1215, 375));
    m_cmdOK->setDefault(true);
    // Pop judges the outcome by mfOK, so it is set before accept ends the modal loop. Cancel and
    // the close button leave it false.
    connect(m_cmdOK, &QPushButton::clicked, this, [this] {
        mfOK = true;
        accept();
    });
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setGeometry(twipsRect(2760, 6000 - 450, 1215, 375));
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// An exception leaving a destructor would end the program, so an error in unloading is dropped.
frmConnProps::~frmConnProps() {
    vb::resumeNext([&] { m_form->Unload(); });
}

// Null for an index outside 0 to 6, and for 5, whose slot the constructor never fills.
forms::ExtenderPtr frmConnProps::txtConnProps(int index) const {
    return index >= 0 && index < int(m_txt.size()) ? m_txt[std::size_t(index)] : nullptr;
}

// An error in the read leaves the result Empty. The index is not checked here, so callers must
// pass one from 0 to 6.
vb::Variant frmConnProps::boxValue(int index) const {
    vb::Variant value;
    vb::resumeNext([&] {
        value = com::callByName(m_txt[std::size_t(index)], QStringLiteral("Value"),
                                com::InvokePropertyGet);
    });
    return value;
}

void frmConnProps::setBoxValue(int index, const vb::Variant &value) {
    vb::resumeNext([&] { let(m_txt[std::size_t(index)], "Value", value); });
}

// While loading, node stays null and the properties come from the caller; otherwise a selection
// that leads to no connection node returns false before anything is shown. After OK the result is
// true even if the file was not written, so callers cannot take it as proof of a saved file.
bool frmConnProps::Pop(bool fLoading, const vb::Variant &connPropsLoad) {
    forms::NodePtr node;
    vb::Variant props;
    if (fLoading) {
        props = connPropsLoad;
    } else {
        if (gTree())
            node = Global::FindNodeOfType(gTree()->tv1()->SelectedItem(), ntConnection);
        if (!node)
            return false;
        vb::resumeNext([&] { props = Global::GetNodeTag(node, tsConnProps); });
    }
    // The default argument or a failed tag read leaves no array here. A new set takes its place,
    // since the lines below index its elements.
    if (!props.isArray())
        props = Global::NewConnProps();
    for (int i : {0, 1, 2, 3, 4, 6})
        setBoxValue(i, i == cpConnectionString
                           ? vb::Variant(ConnectionFile::withoutSecrets(vb::CStr(props.at(i))))
                           : props.at(i));
    // IsNumeric is tested first so that CDbl never meets an empty or other non-numeric text. Any
    // number but 0 ticks the box; on OK the element becomes "1" or "0".
    const vb::Variant professional = props.at(cpProfessionalMode);
    m_chkProfessional->setChecked(vb::IsNumeric(professional) && vb::CDbl(professional) != 0);
    // Needed even though the box reports its changes: if the user ticked the check box without
    // naming a folder and cancelled, the next empty folder changes no text, sends no signal and
    // would leave the old tick.
    txtConnProps_Change(cpScriptFolder);

    // The dialog is reused, so an OK from an earlier Pop must not count for this one.
    mfOK = false;
    forms::showModal(this);
    if (!mfOK)
        return false;

    props.at(cpProfessionalMode) =
        m_chkProfessional->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    for (int i : {0, 1, 2, 3, 4, 6})
        props.at(i) = vb::CStr(boxValue(i));
    if (!fLoading) {
        node->setText(vb::CStr(props.at(cpTitle)));
        // Written before the tag is set, because WriteConnProps may add a file name and a mode to
        // props that the node should keep too. After a failed write the node still gets the new
        // properties, but its file type and changed mark stay as they were.
        const bool written = WriteConnProps(props);
        Global::SetNodeTag(node, tsConnProps, props);
        if (written) {
            Global::SetNodeTag(node, tsFileType, QStringLiteral("conn"));
            Global::SetNodeTag(node, tsChanged, false);
        }
    } else if (WriteConnProps(props) && openConnectionFile) {
        // The name is taken from props only now, as WriteConnProps may just have asked the user
        // for it.
        openConnectionFile(vb::CStr(props.at(cpFileName)));
    }
    return mfOK;
}

vb::Variant frmConnProps::ReadConnProps(const QString &fileName) {
    vb::Variant props;
    if (!vb::resumeNext([&] { props = ConnectionFile::read(fileName); })) {
        Global::ShowErrorBox(QStringLiteral("Read connection file"));
        vb::Err().Clear();
        return {};
    }
    // Only the exact text "1" switches the mode on; any other value switches it off. A failed read
    // has returned above and leaves the mode alone.
    if (setProfessionalMode)
        setProfessionalMode(vb::CStr(props.at(cpProfessionalMode)) == QLatin1String("1"));
    return props;
}

// Completes the caller's array in place. A name or mode filled in here stays there even if the
// write then fails; giving no name leaves the array unchanged.
bool frmConnProps::WriteConnProps(vb::Variant &connProps) {
    if (vb::CStr(connProps.at(cpFileName)).isEmpty()) {
        const QString name = AskFileName(QString());
        if (name.isEmpty())
            return false;
        connProps.at(cpFileName) = name;
    }
    // The file keeps the mode chosen for the connection's start, as the
    // dialog's box shows it; a connection never given one starts in the mode
    // the program runs in now.
    if (vb::CStr(connProps.at(cpProfessionalMode)).isEmpty()) {
        // Without a callback to ask, the mode counts as off and "0" is stored.
        const bool professional = isProfessionalMode && isProfessionalMode();
        connProps.at(cpProfessionalMode) = professional ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (vb::resumeNext([&] { ConnectionFile::write(connProps); }))
        return true;
    Global::ShowErrorBox(QStringLiteral("Write connection file"));
    vb::Err().Clear();
    return false;
}

// Cancelling the file dialog leaves the box as set here, so a caller passing an empty text gets an
// empty text back, which WriteConnProps takes as no name given.
QString frmConnProps::AskFileName(const QString &text) {
    setBoxValue(cpFileName, text);
    cmdEditFilename_Click();
    return vb::CStr(boxValue(cpFileName));
}

void frmConnProps::cmdEditFilename_Click() {
    forms::FileDialogRequest request;
    request.owner = this;
    request.fileName = vb::CStr(boxValue(cpFileName));
    request.filter = FileTypes().GetFilterListString(false, true, CFileTypes::NoList);
    const std::optional<forms::FileDialogResult> chosen = forms::GetSaveFileName(request);
    if (!chosen)
        return;
    QString name = chosen->fileName;
    // Keeps only what stands before the first null character, so that no filler after the name
    // reaches the box.
    if (const qsizetype nul = name.indexOf(QChar(0)); nul >= 0)
        name.truncate(nul);
    if (name.isEmpty())
        return;
    if (!name.contains(u'.'))
        name += ConnectionFile::Extension;
    setBoxValue(cpFileName, name);
}

void frmConnProps::cmdConnection_Click() {
    forms::DataLinks links;
    links.setHWnd(this);
    // Cancelling the editor is no error: ok stays true and the box keeps its string. An unusable
    // connection string or a failing editor ends the block early and is reported below.
    const bool ok = vb::resumeNext([&] {
        auto connection = std::make_shared<ado::Connection>();
        connection->setConnectionString(vb::CStr(boxValue(cpConnectionString)));
        if (links.PromptEdit(connection))
            setBoxValue(cpConnectionString,
                        ConnectionFile::withoutSecrets(connection->ConnectionString()));
    });
    if (!ok) {
        forms::MsgBox(vb::Err().Description(), forms::vbCritical | forms::vbMsgBoxHelpButton,
                      QStringLiteral("Connection properties"), vb::Err().HelpFile(),
                      vb::Err().HelpContext());
        // Cleared only after the message has taken its text and help topic from Err.
        vb::Err().Clear();
    }
}

// Unticking empties the folder. Ticking changes no text, so the mark stands by itself until the
// folder's text next changes or Pop fills the dialog again.
void frmConnProps::chkScriptFolder_Click() {
    if (!m_chkScriptFolder->isChecked())
        setBoxValue(cpScriptFolder, QString());
}

// The folder's text decides the tick: any text sets it, an empty box removes it. Other indexes are
// ignored.
void frmConnProps::txtConnProps_Change(int index) {
    if (index == cpScriptFolder)
        m_chkScriptFolder->setChecked(!vb::CStr(boxValue(cpScriptFolder)).isEmpty());
}

} // namespace tessary
