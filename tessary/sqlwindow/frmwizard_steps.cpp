// The template wizard's steps: each refresh expands the command text and
// shows an input per group left; Next writes the answers into the text and
// refreshes, Back returns to the text before the last step with its
// answers; the SQL Cook menu inserts a term at the caret and starts over.
#include "tessary/sqlwindow/frmsqlcommand_p.h"

#include "platform/com/dispatch.h"
#include "platform/com/stddataformat.h"
#include "platform/forms/promptservice.h"
#include "platform/vb/conversions.h"
#include "platform/vb/datetime.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/connections.h"
#include "tessary/model/general/mainwindowhost.h"
#include "tessary/sqlwindow/frmfieldlist.h"
#include "tessary/sqlwindow/frmselecttables.h"
#include "tessary/sqlwindow/frmwizard.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>

#include <functional>

namespace tessary {

namespace {

void setCommandText(QPlainTextEdit *edit, QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (edit->toPlainText() != text)
        edit->setPlainText(text);
}

// An answer as it goes into SQL: numbers and dates in the same form in
// every locale.
QString answerText(const vb::Variant &value, std::int32_t valueType) {
    // The helper's literal would carry its own type mark ("2.5#"), which SQL
    // does not read: the shortest decimal that reads back as the value.
    if (valueType == vb::vbDouble)
        return QLocale::c().toString(vb::CDbl(value), 'g', QLocale::FloatingPointShortest);
    if (valueType == vb::vbDate)
        return vb::toQDateTime(vb::CDate(value)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return vb::CStr(value);
}

// Line and column, from 1, of a position in the text.
QString placeIn(const QString &text, qsizetype position) {
    const QString before = text.left(position);
    const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
    return QStringLiteral("line %1, column %2")
        .arg(before.count(u'\n') + 1)
        .arg(position - lineStart + 1);
}

// The SQL Cook menu's items that insert a term.
const std::pair<const char *, const char *> insertItems[] = {
    {"mnuSInsCommand", "SQL Command"}, {"mnuSInsExpression", "value expression"},
    {"mnuSInsField", "field"},         {"mnuSInsFieldList", "field list"},
    {"mnuSInsFunction", "function"},   {"mnuSInsOther", "sql item"},
};

// Keys, double clicks and focus of the text, the panel and its inputs.
class WizardEvents : public QObject {
public:
    WizardEvents(frmSqlCommandPrivate *d, QObject *parent) : QObject(parent), d(d) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent *>(event));
        case QEvent::ShortcutOverride:
            // Delete on a check box is the box's, not the Edit menu's.
            if (qobject_cast<QCheckBox *>(watched) &&
                static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::MouseButtonDblClick:
            if (textBoxOf(watched) && d->cmdNext->isEnabled())
                later([this] { d->wizardNext(); });
            return false;
        case QEvent::FocusIn:
            if (watched == d->pic1)
                later([this] { d->focusPanel(); });
            return false;
        case QEvent::Wheel:
            // The wheel anywhere on the panel scrolls its inputs, rather
            // than turning the value of the input under the pointer.
            if (auto *widget = qobject_cast<QWidget *>(watched);
                widget && d->pic1->isAncestorOf(widget) && !d->VScroll1->isHidden() &&
                widget != d->VScroll1) {
                QCoreApplication::sendEvent(d->VScroll1, event);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool keyPress(QObject *watched, QKeyEvent *key) {
        if (watched == d->txtSql) {
            // A term being typed: Next expands it.
            if (key->text() == QString(TermClose)) {
                d->StatusBar1->clearMessage();
                d->cmdNext->setEnabled(true);
                d->cmdNext->show();
                d->cmdBack->show();
            }
            return false;
        }
        if (auto *box = qobject_cast<QCheckBox *>(watched)) {
            if (key->key() != Qt::Key_Delete)
                return false;
            box->setCheckState(Qt::PartiallyChecked);
            return true;
        }
        WizardTextBox *input = textBoxOf(watched);
        if (!input)
            return false;
        if (key->key() == Qt::Key_Delete) {
            vb::resumeNext([&] { input->put(u"Value", vb::Null); });
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            d->cmdNext->isEnabled() && !d->cmdNext->isHidden()) {
            // Next is the default button while the panel asks.
            later([this] { d->wizardNext(); });
            return true;
        }
        return false;
    }

    WizardTextBox *textBoxOf(QObject *watched) const {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return nullptr;
        for (const auto &t : d->txt1)
            if (t->widget && (t->widget == widget || t->widget->isAncestorOf(widget)))
                return t.get();
        return nullptr;
    }

    // After the event that asked for it has been handled.
    void later(std::function<void()> f) {
        QTimer::singleShot(0, this, [f = std::move(f)] { vb::resumeNext(f); });
    }

    frmSqlCommandPrivate *d;
};

} // namespace

void frmSqlCommandPrivate::buildWizard() {
    wizardEvents = new WizardEvents(this, q);
    txtSql->installEventFilter(wizardEvents);
    pic1->installEventFilter(wizardEvents);
    picClient->installEventFilter(wizardEvents);
    QObject::connect(cmdNext, &QPushButton::clicked, q,
                     [this] { vb::resumeNext([&] { wizardNext(); }); });
    QObject::connect(cmdBack, &QPushButton::clicked, q,
                     [this] { vb::resumeNext([&] { wizardBack(); }); });
    for (const auto &[item, term] : insertItems) {
        const QString name = QString::fromLatin1(term);
        QObject::connect(actions.value(QString::fromLatin1(item)), &QAction::triggered, q,
                         [this, name] { vb::resumeNext([&] { InsertTerm(name); }); });
    }
    QObject::connect(actions.value(QStringLiteral("mnuSAppAlterSequenceTerms")),
                     &QAction::triggered, q, [this] {
                         // Appended after the whole text, however long.
                         txtSql->moveCursor(QTextCursor::End);
                         vb::resumeNext([&] { InsertTerm(QStringLiteral("AlterSequenceTerms")); });
                     });
    QObject::connect(actions.value(QStringLiteral("mnuSSelectTables")), &QAction::triggered, q,
                     [this] { vb::resumeNext([&] { selectTables(); }); });
    QObject::connect(menus.value(QStringLiteral("mnuSqlCook")), &QMenu::aboutToShow, q,
                     [this] { vb::resumeNext([&] { sqlCookShown(); }); });
    terms.setTablePicker([this] {
        ChosenTables tables = pickTables();
        tableStep = stepCount + 1;
        return tables;
    });
    terms.setFieldPicker([this](const QStringList &fields) { return pickFields(fields); });
}

ChosenTables frmSqlCommandPrivate::pickTables() {
    const frmPicker::Picked picked = frmSelectTables::instance()->Pop();
    // The user went to the tree meanwhile: the command comes back to the front.
    if (q->isVisible()) {
        q->raise();
        q->activateWindow();
    }
    if (picked.empty())
        return std::nullopt;
    std::vector<ChosenTable> tables;
    for (const auto &[name, alias] : picked)
        tables.push_back({name, alias});
    return tables;
}

TemplateTerms::PickedFields frmSqlCommandPrivate::pickFields(const QStringList &fields) {
    return frmFieldList::instance()->Pop(fields);
}

void frmSqlCommandPrivate::RefreshWizard() {
    // A step asks the pickers and lets the program run meanwhile: a second
    // step begun then would show its inputs beside those of the first.
    if (wizardBusy)
        return;
    QScopedValueRollback<bool> busy(wizardBusy, true);
    resetInputs();
    const QString text = frmSqlCommandPrivate::withCrLf(txtSql->toPlainText());
    const TemplateExpansion expansion = expandTemplate(text, terms);
    for (const TemplateInput &input : expansion.inputs) {
        switch (input.kind) {
        case TemplateInputKind::Check:
            AddInput(input.captionSource, QStringLiteral("Chk"), input.groupText, 0);
            break;
        case TemplateInputKind::Choice: {
            std::vector<vb::Variant> alternatives(input.alternatives.cbegin(),
                                                  input.alternatives.cend());
            AddInput(input.captionSource, vb::Variant::array(std::move(alternatives)),
                     input.groupText, 0);
            break;
        }
        default:
            AddInput(input.captionSource, std::int32_t(input.kind), input.groupText, 0);
            break;
        }
    }
    setCommandText(txtSql, expansion.text);
    if (hasInputs) {
        StatusBar1->clearMessage();
        cmdBack->show();
        cmdNext->show();
    }
    if (expansion.unclosedAt >= 0) {
        // The rest of the text stays as written; the user sees where to mend it.
        StatusBar1->showMessage(
            QStringLiteral("The \"%1\" at %2 is never closed: the text after it is not expanded.")
                .arg(expansion.text.at(expansion.unclosedAt))
                .arg(placeIn(expansion.text, expansion.unclosedAt)));
    }
    cmdNext->setEnabled(hasInputs);
    cmdNext->setDefault(hasInputs);
    cmdOk->setEnabled(!hasInputs);
    cmdOk->setDefault(!hasInputs);
    actions.value(QStringLiteral("mnuDExecute"))->setEnabled(!hasInputs);
    txtError->hide();
    pic1->setVisible(hasInputs);
    vb::resumeNext([&] { layout(); });
    if (hasInputs) {
        cmdNext->setFocus();
        focusPanel();
    } else {
        cmdOk->setFocus();
    }
}

void frmSqlCommandPrivate::focusPanel() {
    QCheckBox *box = chk1.empty() ? nullptr : chk1.front();
    WizardTextBox *input = txt1.empty() ? nullptr : txt1.front().get();
    const bool boxShown = box && !box->isHidden();
    const bool inputShown = input && input->widget && !input->widget->isHidden();
    QWidget *first = nullptr;
    if (boxShown && (!inputShown || box->property("TabIndex").toInt() < input->tabIndex))
        first = box;
    else if (inputShown)
        first = input->widget;
    if (!first)
        return;
    first->setFocus();
    if (QWidget *proxy = first->focusProxy())
        proxy->setFocus();
}

void frmSqlCommandPrivate::wizardNext() {
    if (wizardBusy)
        return;
    WizardStep step;
    step.text = frmSqlCommandPrivate::withCrLf(txtSql->toPlainText());
    std::vector<CheckAnswer> checks;
    for (QCheckBox *box : chk1) {
        if (box->isHidden())
            continue;
        const QString tag = box->property("Tag").toString();
        step.checks.emplace_back(box->checkState(), tag);
        const CheckState state = box->checkState() == Qt::Checked     ? CheckState::Kept
                                 : box->checkState() == Qt::Unchecked ? CheckState::Dropped
                                                                      : CheckState::Undecided;
        checks.push_back({state, tag, box->property("Touched").toBool()});
    }
    std::vector<TextAnswer> answers;
    for (const auto &t : txt1) {
        WizardTextBox *input = t.get();
        if (!input->widget || input->widget->isHidden())
            continue;
        vb::Variant value = vb::Null;
        QString caption;
        vb::resumeNext([&] { value = input->get(u"Value"); });
        // A name typed into a list of suggestions is the list's text until
        // the list is left.
        if (value.isNull() || value.isEmpty())
            vb::resumeNext([&] {
                const QString typed = vb::CStr(input->get(u"Text"));
                if (!typed.isEmpty())
                    value = typed;
            });
        vb::resumeNext([&] { caption = vb::CStr(input->get(u"Caption")); });
        step.inputs.emplace_back(value, caption);
        TextAnswer answer;
        answer.groupText = input->tag;
        answer.answered = !value.isNull() && !value.isEmpty();
        if (answer.answered) {
            vb::resumeNext([&] { answer.answer = answerText(value, input->valueType); });
            const auto kind = TemplateInputKind(input->kind);
            if (kind == TemplateInputKind::NewName || kind == TemplateInputKind::UsedName)
                terms.rememberName(input->termName, answer.answer);
            if (kind == TemplateInputKind::AskedOnce) {
                terms.setLastAnswer(input->termName, answer.answer);
                answer.reach = AnswerReach::Every;
            }
        }
        answers.push_back(answer);
    }
    const WizardRewrite rewrite = applyAnswers(step.text, checks, answers);
    if (!rewrite.changed && rewrite.undecided) {
        forms::MsgBox(QStringLiteral("You have made no input"), forms::vbExclamation,
                      q->windowTitle());
        return;
    }
    // A step taken again after Back replaces the one recorded there; the
    // later ones stay, to give their answers back when the same inputs come.
    if (int(history.size()) < stepCount + 1)
        history.resize(std::size_t(stepCount + 1));
    history[std::size_t(stepCount)] = std::move(step);
    ++stepCount;
    setCommandText(txtSql, rewrite.text);
    // A design's name may have been given in this step: the caption follows
    // it, and the schema selected in the tree goes in front of it.
    if (mode == 1) {
        vb::resumeNext([&] { DetectObjectName(true); });
        vb::Err().Clear();
    }
    RefreshWizard();
    RestoreInputs(stepCount + 1);
    cmdBack->setEnabled(true);
}

void frmSqlCommandPrivate::wizardBack() {
    if (wizardBusy)
        return;
    if (stepCount <= 0)
        return;
    setCommandText(txtSql, history[std::size_t(stepCount - 1)].text);
    if (tableStep >= stepCount)
        terms.setChosenTables(std::nullopt);
    RefreshWizard();
    RestoreInputs(stepCount);
    --stepCount;
    cmdBack->setEnabled(stepCount > 0);
}

void frmSqlCommandPrivate::RestoreInputs(int k) {
    if (k < 1 || k > int(history.size()))
        return;
    const WizardStep &step = history[std::size_t(k - 1)];
    for (std::size_t i = 0; i < chk1.size() && i < step.checks.size(); ++i) {
        QCheckBox *box = chk1[i];
        if (box->isHidden())
            break;
        if (step.checks[i].second == box->property("Tag").toString()) {
            box->setCheckState(step.checks[i].first);
            box->setProperty("Touched", true);
        }
    }
    for (std::size_t i = 0; i < txt1.size() && i < step.inputs.size(); ++i) {
        WizardTextBox *input = txt1[i].get();
        if (!input->widget || input->widget->isHidden())
            break;
        vb::resumeNext([&] {
            if (step.inputs[i].second == vb::CStr(input->get(u"Caption")))
                input->put(u"Value", step.inputs[i].first);
        });
    }
}

void frmSqlCommandPrivate::InsertTerm(const QString &name) {
    if (wizardBusy)
        return;
    txtError->hide();
    QTextCursor cursor = txtSql->textCursor();
    const QString plain = txtSql->toPlainText();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QChar before = start > 0 ? plain.at(start - 1) : QChar();
    const QChar after = end < plain.size() ? plain.at(end) : QChar();
    QString text = termInsertion(name, before, after);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cursor.insertText(text);
    txtSql->setTextCursor(cursor);
    history.clear();
    stepCount = 0;
    cmdBack->setEnabled(false);
    RefreshWizard();
}

void frmSqlCommandPrivate::selectTables() {
    if (wizardBusy)
        return;
    terms.setChosenTables(pickTables());
    RefreshWizard();
}

void frmSqlCommandPrivate::sqlCookShown() {
    // The dialect's terms need the objects that professional mode reads.
    MainWindowHost *host = gMainWindow();
    QAction *professional = host ? host->menuItem(QStringLiteral("mnuVProfessional")) : nullptr;
    if (!professional || professional->isChecked())
        return;
    professional->trigger();
    activated();
}

void frmSqlCommandPrivate::dataTypeChanged(WizardTextBox *input) {
    if (inDataTypeChange || input->widget->isHidden())
        return;
    if (vb::CStr(input->get(u"Caption")) != u"data type")
        return;
    const vb::Variant value = input->get(u"Value");
    const QString chosen = value.isNull() ? QString() : vb::CStr(value);
    if (!chosen.contains(u'('))
        return;
    const QString type = completeDataType(chosen, [](const QString &item, const QString &base) {
        return forms::InputBox(item, QStringLiteral("Parameter for data type ") + base);
    });
    QScopedValueRollback<bool> busy(inDataTypeChange, true);
    // The list keeps the provider's types and offers the completed type.
    input->site->setDataFormat(nullptr);
    auto format = std::make_shared<com::StdDataFormat>();
    format->setType(com::StdDataFormat::fmtCustom);
    format->setFormat(terms.valueList(QStringLiteral("data type"), TemplateInputKind::Value, type));
    input->site->setDataFormat(format);
    vb::resumeNext([&] { com::callByName(input->object, u"Refresh", com::InvokeMethod); });
    input->put(u"Value", type);
}

} // namespace tessary
