// The inputs of the wizard panel as the parameter input uses them, and the
// parameter input itself: one input per parameter the caller sends, a check
// box for each Boolean one, and the values written back on Execute.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/model/schema/providerkey.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tessary {

namespace {

constexpr std::int32_t vbString = 8;
constexpr std::int32_t adBoolean = 11;
const QString dispParamsTag = QStringLiteral("DispParams");

// The caption of a check box: without line breaks, and without the term
// brackets when it is one term.
QString checkCaption(QString caption) {
    caption.remove(QLatin1String("\r\n"));
    if (caption.size() >= 2 && caption.front() == QChar(0x00AB) &&
        caption.back() == QChar(0x00BB) && caption.indexOf(QChar(0x00AB), 1) < 0)
        caption = caption.mid(1, caption.size() - 2);
    return caption;
}

} // namespace

QCheckBox *frmSqlCommandPrivate::checkBox(int index) {
    while (int(chk1.size()) <= index) {
        auto *box = new QCheckBox(QStringLiteral("Check1"), picClient);
        box->setObjectName(QStringLiteral("chk1(%1)").arg(chk1.size()));
        box->setTristate(true);
        box->resize(4815 / 15, 375 / 15);
        box->hide();
        chk1.push_back(box);
    }
    return chk1[std::size_t(index)];
}

WizardTextBox *frmSqlCommandPrivate::textBox(int index) {
    while (int(txt1.size()) <= index) {
        auto box = std::make_unique<WizardTextBox>();
        box->make(picClient, QStringLiteral("txt1(%1)").arg(txt1.size()));
        txt1.push_back(std::move(box));
    }
    return txt1[std::size_t(index)].get();
}

void frmSqlCommandPrivate::resetInputs() {
    for (QCheckBox *c : chk1)
        c->hide();
    for (const auto &t : txt1)
        if (t->widget)
            t->widget->hide();
    nextTop = 2;
    checkCount = 0;
    inputCount = 0;
    hasInputs = false;
    QCoreApplication::processEvents();
}

void frmSqlCommandPrivate::AddInput(const QString &captionSource, const vb::Variant &kind,
                                    const QString &groupText, std::int32_t adoType,
                                    const vb::Variant &defaultValue) {
    QString caption = captionSource;
    if (caption.startsWith(QLatin1Char(':'))) {
        const qsizetype end = caption.indexOf(QLatin1Char(':'), 1);
        if (end > 0)
            caption = caption.mid(1, end - 1);
    }
    QString format = kind.isString() ? vb::CStr(kind) : QString();
    std::int32_t valueType = 0;
    if (adoType != 0) {
        if (adoType == adBoolean)
            format = QStringLiteral("Chk");
        else
            valueType = AdoTypeToVarType(adoType);
    }
    const bool hasDefault = !defaultValue.isMissing();

    if (format == QLatin1String("Chk")) {
        QCheckBox *box = checkBox(checkCount);
        box->move(8, int(nextTop));
        nextTop += float(box->height() + 2);
        const QString text = checkCaption(caption);
        if (box->text() != text) {
            // A new question starts undecided; the same one at the same
            // place keeps its answer.
            box->setText(text);
            box->setCheckState(Qt::PartiallyChecked);
        }
        box->setProperty("Tag", groupText);
        box->show();
        if (hasDefault)
            box->setCheckState(vb::CBool(defaultValue) ? Qt::Checked : Qt::Unchecked);
        ++checkCount;
        hasInputs = true;
        return;
    }

    WizardTextBox *input = textBox(inputCount);
    if (!input->widget)
        return;
    input->widget->move(8, int(nextTop));
    input->put(u"Caption", caption);
    vb::resumeNext([&] { input->put(u"NullAllowed", true); });
    if (valueType != 0) {
        vb::resumeNext([&] { input->put(u"VarType", valueType); });
        vb::resumeNext([&] { input->put(u"Value", vb::Null); });
    } else {
        vb::resumeNext([&] { input->put(u"VarType", vbString); });
        vb::resumeNext([&] { input->put(u"Value", vb::Null); });
    }
    input->widget->resize(input->widget->width(), 35);
    nextTop += float(35 + 2);
    input->tag = groupText;
    input->widget->show();
    if (hasDefault)
        vb::resumeNext([&] { input->put(u"Value", defaultValue); });
    ++inputCount;
    hasInputs = true;
}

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
    QCheckBox *disp = d->chk1[std::size_t(d->checkCount - 1)];
    disp->setProperty("Tag", dispParamsTag);
    disp->setCheckState(Qt::Unchecked);

    d->mode = 2;
    d->pic1->show();
    d->txtSql->hide();
    d->txtError->hide();
    for (const char *m : {"mnuDesign", "mnuEdit", "mnuSqlCook"})
        d->menus.value(QString::fromLatin1(m))->menuAction()->setVisible(false);
    d->menuBar->hide();
    setWindowTitle(QStringLiteral("Input Command Parameters"));
    vb::resumeNext([&] { d->layout(); });
    d->parameterResult = 0;
    d->parameters = prms;

    show();
    raise();
    activateWindow();
    // The focus goes to the panel's first input.
    QWidget *first = nullptr;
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
        } else if (box->checkState() != Qt::PartiallyChecked) {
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
            if (value.isEmpty() || (value.isString() && vb::CStr(value).isEmpty()))
                value = vb::Null;
            parameters->Item(vb::CStr(input->get(u"Caption")))->setValue(value);
        });
    }
}

std::int32_t InputCmdParameters(const ado::ParametersPtr &prms) {
    QWidget *owner = gMainWindow() ? gMainWindow()->widget() : nullptr;
    auto *window = new frmSqlCommand(owner);
    const std::int32_t result = window->InputCmdParameters(prms);
    window->deleteLater();
    return result;
}

} // namespace tessary
