// The inputs of the wizard panel: a check box per optional part, a choice
// list per choice, a text input (the control library's text box) per value
// or name. Inputs are made on demand and kept, hidden, for the next step;
// the k-th input of a kind in a step is element k of its array.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/ado/adoconstants.h"
#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/twips.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/schema/providerkey.h"
#include "tessary/sqlwindow/frmwizard.h"

#include <QApplication>
#include <QCheckBox>

namespace tessary {

namespace {

constexpr int inputHeight = 35;
constexpr int inputGap = 2;

std::shared_ptr<com::StdDataFormat> customFormat(const QString &text) {
    if (text.isEmpty())
        return nullptr;
    auto format = std::make_shared<com::StdDataFormat>();
    format->setType(com::StdDataFormat::fmtCustom);
    format->setFormat(text);
    return format;
}

} // namespace

QCheckBox *frmSqlCommandPrivate::checkBox(int index) {
    while (int(chk1.size()) <= index) {
        auto *box = new QCheckBox(QStringLiteral("Check1"), picClient);
        box->setObjectName(QStringLiteral("chk1(%1)").arg(chk1.size()));
        box->resize(forms::twipsToPixelsX(4815), forms::twipsToPixelsY(375));
        // Clicked once, the box is an answer of its step.
        QObject::connect(box, &QCheckBox::clicked, box,
                         [box] { box->setProperty("Touched", true); });
        box->hide();
        if (wizardEvents)
            box->installEventFilter(wizardEvents);
        chk1.push_back(box);
    }
    return chk1[std::size_t(index)];
}

WizardTextBox *frmSqlCommandPrivate::textBox(int index) {
    while (int(txt1.size()) <= index) {
        auto box = std::make_unique<WizardTextBox>();
        box->make(picClient, QStringLiteral("txt1(%1)").arg(txt1.size()));
        if (box->site) {
            // The text box says "Text" changed when a changed value is committed.
            WizardTextBox *input = box.get();
            box->site->PropertyChanged.connect([this, input](QString &name) {
                if (name == u"Text")
                    vb::resumeNext([&] { dataTypeChanged(input); });
            });
        }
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
    terms.clearAskedOnce();
    nextTop = 2;
    checkCount = 0;
    inputCount = 0;
    nextTabIndex = 1;
    hasInputs = false;
    QCoreApplication::processEvents();
}

void frmSqlCommandPrivate::placeTextBox(WizardTextBox *input, const QString &caption,
                                        const QString &format, std::int32_t valueType, int height) {
    input->widget->move(8, int(nextTop));
    vb::resumeNext([&] { input->put(u"Caption", caption); });
    // The caption above the input: one line of text, a drop-down list, or
    // a column of option buttons below it.
    vb::resumeNext([&] { input->put(u"LabelAlign", std::int32_t(1)); });
    vb::resumeNext([&] { input->put(u"NullAllowed", true); });
    vb::resumeNext([&] { input->site->setDataFormat(customFormat(format)); });
    vb::resumeNext([&] { input->put(u"VarType", valueType); });
    vb::resumeNext([&] { input->put(u"Value", vb::Null); });
    input->valueType = valueType;
    input->widget->resize(std::max(input->widget->width(), 100), height);
    nextTop += float(height + inputGap);
    input->tabIndex = nextTabIndex++;
    input->widget->show();
    vb::resumeNext([&] { com::callByName(input->object, u"Refresh", com::InvokeMethod); });
    // The keys and double clicks of every part of the box, its choice list
    // included, which the box makes once it knows its format.
    if (wizardEvents) {
        input->widget->installEventFilter(wizardEvents);
        for (QWidget *part : input->widget->findChildren<QWidget *>())
            part->installEventFilter(wizardEvents);
    }
}

void frmSqlCommandPrivate::AddInput(const QString &captionSource, const vb::Variant &kind,
                                    const QString &groupText, std::int32_t adoType,
                                    const vb::Variant &defaultValue) {
    QString label, termName;
    splitLabel(captionSource, &label, &termName);
    QString caption = label.isEmpty() ? captionSource : label.mid(1, label.size() - 2);
    vb::Variant how = kind;
    std::int32_t valueType = 0;
    if (adoType != 0) {
        if (adoType == ado::adBoolean)
            how = QStringLiteral("Chk");
        else if (adoType == ado::adBinary || adoType == ado::adVarBinary ||
                 adoType == ado::adLongVarBinary)
            // Bytes are typed as text, sent as the text's UTF-8 bytes.
            valueType = vb::vbString;
        else
            valueType = AdoTypeToVarType(adoType);
    }
    int numericKind = -1;
    if (!how.isString() && !how.isArray() && how.isNumeric()) {
        numericKind = vb::CLng(how);
        const auto inputKind = TemplateInputKind(numericKind);
        how = terms.valueList(termName, inputKind);
        // A name input says so, unless its caption does already.
        if ((inputKind == TemplateInputKind::NewName || inputKind == TemplateInputKind::UsedName) &&
            !caption.endsWith(QLatin1String("name"), Qt::CaseInsensitive))
            caption += QStringLiteral(" name");
        if (inputKind == TemplateInputKind::AskedOnce) {
            if (terms.askedOnce(termName))
                return;
            terms.setAskedOnce(termName, true);
        }
    }
    const bool hasDefault = !defaultValue.isMissing();

    if (how.isString() && how.stringRef() == u"Chk") {
        QCheckBox *box = checkBox(checkCount);
        box->move(8, int(nextTop));
        nextTop += float(box->height() + inputGap);
        // A command's parameter is named as it stands; an optional part of
        // a template reads without its template signs.
        const bool parameter = adoType != 0;
        const QString text = parameter ? caption : readableCaption(caption);
        if (box->text() != text) {
            // A new question starts unchecked, as its part would go; a
            // Boolean parameter too, and until it is clicked it leaves the
            // parameter alone. The same question at the same place keeps
            // its answer.
            box->setText(text);
            box->setTristate(false);
            box->setCheckState(Qt::Unchecked);
            box->setProperty("Touched", false);
        }
        box->setProperty("Tag", groupText);
        box->setProperty("TabIndex", nextTabIndex++);
        box->show();
        if (hasDefault)
            box->setCheckState(vb::CBool(defaultValue) ? Qt::Checked : Qt::Unchecked);
        ++checkCount;
        hasInputs = true;
        return;
    }

    if (how.isString()) {
        WizardTextBox *input = textBox(inputCount);
        if (!input->widget)
            return;
        QString format = how.stringRef();
        std::int32_t type = vb::vbString;
        if (valueType != 0)
            type = valueType;
        else if (format == u"General Date")
            type = vb::vbDate;
        else if (format == u"General Number")
            type = vb::vbDouble;
        else if (format == u"sql item")
            format = terms.allTermsOptions();
        placeTextBox(input, caption, format, type, inputHeight);
        input->tag = groupText;
        input->kind = numericKind;
        input->termName = termName;
        // One chosen table is the answer to a table input already.
        const ChosenTables &tables = terms.chosenTables();
        if ((termName == u"table" || termName == u"single table reference") && tables &&
            tables->size() == 1) {
            QString name = tables->front().name;
            if (captionSource == u"single table reference" && !tables->front().alias.isEmpty())
                name += QStringLiteral(" AS ") + tables->front().alias;
            vb::resumeNext([&] { input->put(u"Value", name); });
        }
        if (numericKind == int(TemplateInputKind::AskedOnce)) {
            const QString answer = terms.lastAnswer(termName);
            if (!answer.isEmpty())
                vb::resumeNext([&] { input->put(u"Value", answer); });
        }
        if (hasDefault)
            vb::resumeNext([&] { input->put(u"Value", defaultValue); });
        ++inputCount;
        hasInputs = true;
        return;
    }

    if (how.isArray()) {
        WizardTextBox *input = textBox(inputCount);
        if (!input->widget)
            return;
        QStringList alternatives;
        for (std::int32_t i = how.lBound(); i <= how.uBound(); ++i)
            alternatives << vb::CStr(how.at(i));
        placeTextBox(input, readableCaption(caption), termOptions(alternatives, terms),
                     vb::vbString, choiceInputHeight(int(alternatives.size())));
        input->tag = groupText;
        input->kind = -1;
        input->termName = termName;
        if (hasDefault)
            vb::resumeNext([&] { input->put(u"Value", defaultValue); });
        ++inputCount;
        hasInputs = true;
    }
}

} // namespace tessary
