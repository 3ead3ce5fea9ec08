#pragma once

#include "platform/forms/extender.h"
#include "platform/vb/variant.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace forms {
class Form;
}

namespace tessary {

// The dialog "Connection properties": the file name, title, connection
// string, login prompt, cursor, professional mode and script folder of a
// connection, in text boxes of the control library indexed like ConnProps.
// Loaded once and filled anew by every Pop.
class frmConnProps : public QDialog {
public:
    explicit frmConnProps(QWidget *owner);
    ~frmConnProps() override;

    // Edits the given ConnProps of a connection being opened (fLoading) or
    // those of the selected connection node. True when the user pressed OK.
    bool Pop(bool fLoading, const vb::Variant &connPropsLoad = {});

    // The ConnProps of a connection file; switches the professional mode to
    // the file's. A file that cannot be read is reported; Empty then.
    vb::Variant ReadConnProps(const QString &fileName);
    // Writes section "1"; asks a file name when element 0 is empty and
    // stores it there. False when no name was given or the file could not
    // be written (the user has been told).
    bool WriteConnProps(vb::Variant &connProps);
    // Puts the text into the Filename box, runs its "..." button, and
    // returns the box's text.
    QString AskFileName(const QString &text);

    // What opens a connection from a file just written (OpenConnection).
    std::function<void(const QString &connFile)> openConnectionFile;
    // The professional mode: read when writing a connection that was never
    // given one, switched when reading.
    std::function<bool()> isProfessionalMode;
    std::function<void(bool)> setProfessionalMode;

    forms::ExtenderPtr txtConnProps(int index) const;
    QCheckBox *chkScriptFolder() const { return m_chkScriptFolder; }

private:
    void cmdEditFilename_Click();
    void cmdConnection_Click();
    void chkScriptFolder_Click();
    void txtConnProps_Change(int index);
    vb::Variant boxValue(int index) const;
    void setBoxValue(int index, const vb::Variant &value);

    std::shared_ptr<forms::Form> m_form;
    std::array<forms::ExtenderPtr, 7> m_txt; // 5 is the check box
    QCheckBox *m_chkProfessional = nullptr;
    QGroupBox *m_frame = nullptr;
    QCheckBox *m_chkScriptFolder = nullptr;
    QPushButton *m_cmdEditFilename = nullptr;
    QPushButton *m_cmdConnection = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    bool mfOK = false;
};

} // namespace tessary
