// The parameter input: one input of the wizard panel per parameter the
// caller sends, a check box for each Boolean one, and the values written
// back on Execute.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/parameter.h"
#include "platform/ado/parameters.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/schema/providerkey.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tessary {

namespace {

// Marks the one check box that stands for no parameter. InputCmdParameters sets it, and
// executeParameters tests it to turn that box into the result code instead of looking up a
// parameter by its caption.
const QString dispParamsTag = QStringLiteral("DispParams");

} // namespace

// Builds the inputs, shows the window and blocks until it is hidden, then returns parameterResult:
// 1 or 2 as set by executeParameters, or the initial 0 when that did not run. Output and return
// value parameters get no input. A null prms still shows the window with the last check box alone.
std::int32_t frmSqlCommand::InputCmdParameters(const ado::ParametersPtr &prms) {
    d->resetInputs();
    if (prms) {
        for (const ado::ParameterPtr &p : *prms) {
            const int direction = p->Direction();
            if (direction == ado::adParamUnknown || direction == ado::adParamInput ||
                direction == ado::adParamInputOutput)
                d->AddInput(p->Name(), QString(), QString(), p->Type());
        }
    }
    d->cmdNext->setEnabled(false);
    d->cmdNext->hide();
    d->cmdBack->setEnabled(false);
    d->cmdBack->hide();
    d->AddInput(QStringLiteral("Write parameters to scribbling-table"), QStringLiteral("Chk"),
                QString(), 0);
    // The box just added is the last in chk1, so this must directly follow its AddInput.
    QCheckBox *disp = d->chk1[std::size_t(d->checkCount - 1)];
    disp->setProperty("Tag", dispParamsTag);
    disp->setCheckState(Qt::Unchecked);

    d->mode = 2;
    d->returnKey->setEnabled(true);
    d->pic1->show();
    d->txtSql->hide();
    d->txtError->hide();
    for (const char *m : {"mnuDesign", "mnuEdit", "mnuSqlCook"})
        d->menus.value(QString::fromLatin1(m))->menuAction()->setVisible(false);
    d->menuBar->hide();
    setWindowTitle(QStringLiteral("Input Command Parameters"));
    vb::resumeNext([&] { d->layout(); });
    // Both fields must be set before the wait below, during which executeParameters uses them.
    d->parameterResult = 0;
    d->parameters = prms;

    show();
    raise();
    activateWindow();
    // The focus goes to the panel's first input.
    QWidget *first = nullptr;
    // Text inputs and check boxes are kept in separate lists, so the topmost is found by comparing
    // y across both.
    for (const auto &t : d->txt1)
        if (t->widget && !t->widget->isHidden() && (!first || t->widget->y() < first->y()))
            first = t->widget;
    for (QCheckBox *c : d->chk1)
        if (!c->isHidden() && (!first || c->y() < first->y()))
            first = c;
    if (first) {
        first->setFocus();
        if (QWidget *proxy = first->focusProxy())
            proxy->setFocus();
    }
    d->waitWhileVisible();
    d->parameters.reset();
    return d->parameterResult;
}

void frmSqlCommandPrivate::executeParameters() {
    for (int i = 0; i < checkCount; ++i) {
        QCheckBox *box = chk1[std::size_t(i)];
        if (box->isHidden())
            continue;
        if (box->property("Tag").toString() == dispParamsTag) {
            parameterResult = box->checkState() != Qt::Unchecked ? 2 : 1;
        } else if (box->property("Touched").toBool()) {
            // A box not marked Touched leaves its parameter's value as it was. Each write has its
            // own resumeNext, so one that fails does not stop the rest.
            vb::resumeNext([&] {
                parameters->Item(box->text())
                    ->setValue(vb::Variant(box->checkState() == Qt::Checked));
            });
        }
    }
    for (int i = 0; i < inputCount; ++i) {
        WizardTextBox *input = txt1[std::size_t(i)].get();
        if (!input->widget || input->widget->isHidden())
            continue;
        vb::resumeNext([&] {
            vb::Variant value = input->get(u"Value");
            // An input left blank is sent as Null, not as an empty string.
            if (value.isEmpty() || (value.isString() && vb::CStr(value).isEmpty()))
                value = vb::Null;
            const ado::ParameterPtr parameter = parameters->Item(vb::CStr(input->get(u"Caption")));
            const int type = parameter->Type();
            // Text for a binary parameter is stored as its UTF-8 bytes: "é" becomes the two bytes
            // C3 A9.
            if (value.isString() &&
                (type == ado::adBinary || type == ado::adVarBinary || type == ado::adLongVarBinary))
                value = vb::Variant::fromBytes(value.stringRef().toUtf8());
            parameter->setValue(value);
        });
    }
}

std::int32_t InputCmdParameters(const ado::ParametersPtr &prms) {
    QWidget *owner = gMainWindow() ? gMainWindow()->widget() : nullptr;
    auto *window = new frmSqlCommand(owner);
    const std::int32_t result = window->InputCmdParameters(prms);
    // Deletion waits for the event loop, so events still pending for the window do not meet a
    // destroyed object.
    window->deleteLater();
    return result;
}

} // namespace tessary
