/*
 * Binds a field control to a data table and column picked from lists, and flags choices that
 * cannot be resolved. Slots 0 to 2 form the data group and slots 4 to 7 the list group, so index &
 * 4 gives a slot's group. SelectionChanged loads the settings and starts FillBindingBox; each
 * rebuilt box passes through comboChange, which refills the boxes depending on it and ends in
 * markLabel. Entry 0 of a box stands for an empty property, which hasSetting tells from a real
 * one. While m_filling is set, signals from the boxes are ignored. ApplyChanges writes the
 * settings back.
 */
#include "rok2/propertypages/ppglist.h"

#include "platform/com/dispatch.h"
#include "platform/forms/controls.h"
#include "platform/forms/extender.h"
#include "platform/forms/form.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/column.h"
#include "rok2/datatable/data/columns.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/cbo.h"
#include "rok2/fields/chk.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/arrayhelpers.h"
#include "rok2/propertypages/fieldnames.h"
#include "rok2/propertypages/pagegeometry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace CorvaneVm2 {

namespace {

const QChar Q(u'"');

QString inParentheses(const QString &text) {
    return u'(' + text + u')';
}

// Null comes back both for a missing control and for one that is no dvw, so callers need only one
// test.
std::shared_ptr<dvw> asDvw(const forms::ExtenderPtr &e) {
    return e ? std::dynamic_pointer_cast<dvw>(e->object()) : nullptr;
}

// Names compare without regard to letter case, so "city" finds a column City. The walk goes on
// after a match, so the last of several matching columns wins; null means none was found.
ColumnPtr columnOf(const std::shared_ptr<dvw> &table, const QString &name) {
    ColumnPtr found;
    vb::resumeNext([&] {
        for (const ColumnPtr &c : table->Columns()->NewEnum())
            if (c->Name().compare(name, Qt::CaseInsensitive) == 0)
                found = c;
    });
    return found;
}

// Runs a step whose failure only means "nothing to show"; the error it may
// raise is dropped, and the one pending before is kept.
template <class F> void quietly(F &&step) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext(std::forward<F>(step));
    vb::Err().set(before);
}

// The name the control's data source goes by; empty without one.
QString dataSourceName(const com::ObjectPtr &source) {
    if (!source)
        return {};
    QString name;
    quietly([&] { name = vb::CStr(com::callByName(source, u"Name", com::InvokePropertyGet)); });
    // A source that gives no name goes by its type name, because FillBindingBox takes an empty
    // name to mean that there is no source at all.
    return name.isEmpty() ? source->typeName() : name;
}

// The names of a data source's members, from its DataMembers collection.
QStringList dataMembersOf(const com::ObjectPtr &source) {
    QStringList names;
    quietly([&] {
        const com::ObjectPtr members =
            com::callByName(source, u"DataMembers", com::InvokePropertyGet).object();
        const std::int32_t count =
            vb::CLng(com::callByName(members, u"Count", com::InvokePropertyGet));
        // Item counts from 1. Names are appended one at a time, so those read before an error stay
        // in the list.
        for (std::int32_t i = 1; i <= count; ++i)
            names << vb::CStr(
                com::callByName(members, u"Item", com::InvokePropertyGet, {vb::Variant(i)}));
    });
    return names;
}

} // namespace

ppgList::ppgList(QWidget *parent) : forms::PropertyPage(parent) {
    setCaption(QStringLiteral("Bindings"));
    setDesignSize(QSize(577, 157)); // 8655 x 2355 twips
    const char *captions[] = {"DataSource",     "DataMember",     "DataField",   "",
                              "ListDataSource", "ListDataMember", "BoundColumn", "ListField"};
    // The data group on the first line, with the help on the connection
    // marks at its right; the list group, one box more, on the second line.
    const int width = 136, step = 142, left = 8;
    m_errorHelp = new QLabel(QStringLiteral("Hover your mouse over the marked labels to see an "
                                            "explanation of connection errors."),
                             this);
    rok2::styleAsTip(m_errorHelp);
    m_errorHelp->setGeometry(left + 3 * step, 4, width, m_errorHelp->heightForWidth(width));
    m_errorHelp->hide();
    // A tall help text pushes the list group down: with its bottom edge at 93 the second line
    // starts at 99, while a short one leaves it at 78.
    const int secondLine = std::max(78, m_errorHelp->geometry().bottom() + 6);
    for (int i = 0; i < 8; ++i) {
        // Slot 3 gets no widgets and its pointers stay null; the help text stands in its place.
        if (i == 3)
            continue;
        auto *label = new QLabel(QString::fromLatin1(captions[i]), this);
        // Without this the label would not paint the red Window colour that markLabel gives it.
        label->setAutoFillBackground(true);
        // Slot 6, for example, falls in column 6 % 4 = 2 at x = 8 + 2 * 142 = 292, on the second
        // line.
        label->setGeometry(left + (i % 4) * step, i < 4 ? 8 : secondLine, width, 18);
        m_label[std::size_t(i)] = label;
        const QRect box = label->geometry().translated(0, 20).adjusted(0, 0, 0, 6);
        if (i == 0 || i == 4) {
            auto *text = new QLineEdit(this);
            text->setReadOnly(true);
            text->setGeometry(box);
            QPalette face = text->palette();
            face.setColor(QPalette::Base, face.color(QPalette::Button));
            text->setPalette(face);
            m_text[std::size_t(i)] = text;
        } else {
            auto *combo = new QComboBox(this);
            combo->setEditable(true);
            // Return must not add the typed text as an entry, since the position of the entries
            // carries meaning.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setGeometry(box);
            m_combo[std::size_t(i)] = combo;
            connect(combo, &QComboBox::editTextChanged, this, [this, i] { comboChange(i); });
            // Picking the entry whose text is already shown changes no text, so only activated
            // reports it.
            connect(combo, &QComboBox::activated, this, [this, i] { comboChange(i); });
        }
    }
}

// Turns a default entry back into the plain name: "(City)" gives "City", while a name without both
// parentheses comes back as it is.
QString ppgList::StripParentheses(const QString &text) {
    if (text.startsWith(u'(') && text.endsWith(u')'))
        return text.mid(1, text.size() - 2);
    return text;
}

com::ObjectPtr ppgList::dataSourceOf(int index) const {
    if (index & 4)
        return m_cbo ? m_cbo->ListDataSource() : nullptr;
    return m_extender ? m_extender->DataSource() : nullptr;
}

// A box holds a real setting if its text is not empty and is either an unknown name or an entry
// other than 0. For slots 0 and 4 the flag left by FillBindingBox answers; slot 3 has no box and
// gives false.
bool ppgList::hasSetting(int index) const {
    if (index == 0 || index == 4)
        return m_sourceSet[std::size_t(index / 4)];
    const QComboBox *c = m_combo[std::size_t(index)];
    return c && !c->currentText().isEmpty() &&
           (m_unknown[std::size_t(index)] || c->currentIndex() != 0);
}

// Finds the table that a slot's group reads from. A name in the group's member box (1 or 5) is
// looked up among the form's controls. An empty ListDataMember falls back to the data group, so
// slot 6 asks slot 5 and then starts again as slot 1; an empty DataMember falls back to the table
// the control is bound to. The message is empty exactly when a table is returned.
std::shared_ptr<dvw> ppgList::FindTargetDvw(int index, QString &message) const {
    const int member = (index & 4) + 1;
    message.clear();
    if (hasSetting(member)) {
        const QString name = m_combo[std::size_t(member)]->currentText();
        std::shared_ptr<dvw> found;
        if (const auto form = m_extender ? m_extender->Parent() : nullptr)
            found = asDvw(form->Controls().find(name));
        if (!found)
            message = QStringLiteral("an dvw control named ") + Q + name + Q +
                      QStringLiteral("  cannot be found.");
        return found;
    }
    if (index & 4)
        return FindTargetDvw(1, message);
    std::shared_ptr<dvw> parent = basZebGrid::FindBoundDvw(m_extender, true);
    if (!parent)
        message = QStringLiteral(
            "there is no parent dvw control. Place your control onto an dvw control or try to "
            "select an dvw control from the list.");
    return parent;
}

// Rebuilds the entries of one slot around the text it holds. It collects the default entry, the
// other names and a message saying why there is no default, then swaps the entries in and lets
// comboChange carry on to the dependent boxes.
void ppgList::FillBindingBox(int index) {
    if (index == 0 || index == 4) {
        // The data source is shown only; without one the control takes its
        // data from the data table it is bound to.
        const QString name = dataSourceName(dataSourceOf(index));
        // Must be set before the member box is filled, because hasSetting(group) decides there
        // whether a data source or the form's tables supply the entries.
        m_sourceSet[std::size_t(index / 4)] = !name.isEmpty();
        QLineEdit *text = m_text[std::size_t(index)];
        text->setText(name.isEmpty() ? QStringLiteral("(Corvane Velmora)") : name);
        QPalette p = text->palette();
        p.setColor(QPalette::Text, name.isEmpty() ? p.color(QPalette::PlaceholderText)
                                                  : p.color(QPalette::WindowText));
        text->setPalette(p);
        m_message[std::size_t(index)].clear();
        // A source slot has no combo box and so no comboChange; the chain to the member box is
        // started here.
        FillBindingBox(index + 1);
        return;
    }
    QComboBox *box = m_combo[std::size_t(index)];
    // A box without a real setting shows its default entry, which is made
    // anew below; only a real setting is carried over.
    const QString taken = hasSetting(index) ? box->currentText() : QString();
    QString message;
    QString defaultEntry;
    QStringList items;
    const int group = index & 4;
    // With a data source in the group no table is looked up: target stays null and the message
    // empty.
    const com::ObjectPtr source = hasSetting(group) ? dataSourceOf(group) : nullptr;
    const std::shared_ptr<dvw> target = source ? nullptr : FindTargetDvw(index, message);
    if (source && (index == 1 || index == 5)) {
        // The blank entry comes first, so that entry 0 still means "not set" when there is no
        // default to show.
        items << QString() << dataMembersOf(source);
    } else if (source) {
        items << QString();
        quietly([&] {
            items << rok2::listFieldNames(m_combo[std::size_t(group + 1)]->currentText(), source);
        });
    } else if (index == 1 || index == 5) {
        if (index == 1) {
            if (message.isEmpty())
                defaultEntry = inParentheses(target->ExtenderName());
            else
                message = QStringLiteral("The empty DataMember property forces the control to use "
                                         "its parent dvw control as DataMember, but ") +
                          message;
        } else {
            if (message.isEmpty()) {
                // The DataField box may show its default in parentheses, so these come off before
                // the column is looked up. Box 2 must be filled before this slot is.
                const QString column = StripParentheses(m_combo[2]->currentText());
                const ColumnPtr c = columnOf(target, column);
                if (!c) {
                    message = QStringLiteral("the column ") + Q + target->ExtenderName() + u'.' +
                              column + Q + QStringLiteral(" could not be found.");
                } else {
                    const QString p = target->ExtenderName() + u'.' + column + u'.';
                    // A default needs both names: form frmA with table dvwB gives "(frmA.dvwB)".
                    // If either is empty, a message takes its place.
                    const bool form = !c->ForeignFormName().isEmpty();
                    const bool table = !c->ForeignDvwName().isEmpty();
                    if (form && table)
                        defaultEntry =
                            inParentheses(c->ForeignFormName() + u'.' + c->ForeignDvwName());
                    else if (table)
                        message = p + QStringLiteral("ForeignFormName is empty.");
                    else if (form)
                        message = p + QStringLiteral("ForeignDvwName is is empty");
                    else
                        message = p + QStringLiteral("ForeignFormName and ") + p +
                                  QStringLiteral("ForeignDvwName are empty.");
                }
            }
            if (!message.isEmpty())
                message = QStringLiteral("The empty ListDataMember property forces the control to "
                                         "use the Foreign properties of the Column specified by "
                                         "the DataField property of this control, but ") +
                          message;
        }
        // The default goes in first even when it is empty, which keeps the real names from landing
        // on entry 0.
        items << defaultEntry;
        if (const auto form = m_extender ? m_extender->Parent() : nullptr)
            for (const forms::ExtenderPtr &e : form->Controls())
                if (asDvw(e))
                    items << e->Name();
    } else if (!target) {
        message = QStringLiteral("The property cannot be evaluated, because ") + message;
        items << QString();
    } else if (index == 2) {
        // The default is the column named like the control itself, shown in the column's own
        // spelling: a control "city" on a column City gives "(City)".
        const QString name = m_extender ? m_extender->Name() : QString();
        if (columnOf(target, name))
            defaultEntry = inParentheses(columnOf(target, name)->Name());
        else
            message = QStringLiteral("The empty DataField property forces the control to use its "
                                     "Name as DataField, but the Column ") +
                      Q + target->ExtenderName() + u'.' + name + Q +
                      QStringLiteral(" cannot be found.");
        items << defaultEntry;
        vb::resumeNext([&] {
            for (const ColumnPtr &c : target->Columns()->NewEnum())
                items << c->Name();
        });
    } else {
        // BoundColumn and ListField take their defaults from the column in the DataField box, so
        // they are worked out anew whenever that box changes.
        const QString column = StripParentheses(m_combo[2]->currentText());
        const ColumnPtr c = columnOf(target, column);
        const QString what = index == 6 ? QStringLiteral(".ForeignFieldName")
                                        : QStringLiteral(".ForeignDisplayFieldName");
        if (!c) {
            message = QStringLiteral("the column ") + Q + target->ExtenderName() + u'.' + column +
                      Q + QStringLiteral(" could not be found.");
        } else {
            const QString value = index == 6 ? c->ForeignFieldName() : c->ForeignDisplayFieldName();
            if (value.isEmpty())
                message = QStringLiteral("the property ") + Q + target->ExtenderName() + u'.' +
                          column + what + Q + QStringLiteral(" is empty.");
            else
                defaultEntry = inParentheses(value);
        }
        if (!message.isEmpty())
            message = QStringLiteral("The empty ") + m_label[std::size_t(index)]->text() +
                      QStringLiteral(" property forces the control to use the Foreign properties "
                                     "of the Column specified by the DataField property of this "
                                     "control, but ") +
                      message;
        items << defaultEntry;
    }
    // Stored before comboChange runs below, since markLabel reads it from there.
    m_message[std::size_t(index)] = message;
    const bool wasFilling = m_filling;
    // Clearing and filling an editable box changes its text; without the guard each step would
    // reach comboChange with the entries half built.
    m_filling = true;
    box->clear();
    box->addItems(items);
    const int match = taken.isEmpty() ? 0 : box->findText(taken, Qt::MatchFixedString);
    // An unknown name needs its own flag: setEditText leaves the current index on entry 0, which
    // hasSetting would otherwise read as the default.
    m_unknown[std::size_t(index)] = match < 0;
    if (match >= 0)
        box->setCurrentIndex(match);
    else
        box->setEditText(taken);
    m_filling = wasFilling;
    if (!m_filling)
        comboChange(index);
}

// Settles the text of a box on an entry or on an unknown name, then refreshes what depends on it.
// It runs for edits by the user and at the end of each rebuild.
void ppgList::comboChange(int index) {
    if (m_filling)
        return;
    QComboBox *box = m_combo[std::size_t(index)];
    // A typed text selects its entry, whatever its letter case; a text in no
    // entry is kept as it is and counts as an unknown name.
    const QString text = box->currentText();
    const int match = text.isEmpty() ? 0 : box->findText(text, Qt::MatchFixedString);
    m_unknown[std::size_t(index)] = match < 0;
    // The box's own completion may have chosen the entry already while
    // leaving the typed letters: the entry's own text is the name.
    if (match >= 0 && (box->currentIndex() != match || text != box->itemText(match))) {
        // Both calls below may change the text and would enter this method again without the
        // guard.
        m_filling = true;
        box->setCurrentIndex(match);
        box->setEditText(box->itemText(match));
        m_filling = false;
    }
    // Each refill ends in the comboChange of its own box, so for a cbo a new DataMember runs
    // through slots 2, 4, 5, 6 and 7 in turn.
    if (index == 1)
        FillBindingBox(2);
    else if (index == 5)
        FillBindingBox(6);
    else if (index == 6)
        FillBindingBox(7);
    else if (index == 2 && m_cbo)
        FillBindingBox(4);
    // A default shows in the placeholder colour and a real setting in the normal one. The index
    // and the unknown flag must be settled by now, as hasSetting reads both.
    QPalette p = box->palette();
    p.setColor(QPalette::Text, hasSetting(index) ? p.color(QPalette::WindowText)
                                                 : p.color(QPalette::PlaceholderText));
    box->setPalette(p);
    markLabel(index);
    // Filling by SelectionChanged passes here too, which is why that method clears the flag at its
    // end.
    setChanged(true);
}

// Decides whether a slot's label is marked. Slots 6 and 7 are marked only when they are empty and
// have no default, so a typed name is accepted there as it stands. The others are marked for an
// unknown name, or when entry 0 is chosen and a message explains why it leads nowhere.
void ppgList::markLabel(int index) {
    QString tip = m_message[std::size_t(index)];
    bool marked = false;
    if (index == 6 || index == 7) {
        marked = !tip.isEmpty() && !hasSetting(index);
    } else if (m_unknown[std::size_t(index)]) {
        marked = true;
        tip = QStringLiteral("Unknown ") +
              (index == 1 || index == 5 ? QStringLiteral("dvw control") : QStringLiteral("Column"));
    } else {
        marked = m_combo[std::size_t(index)]->currentIndex() == 0 && !tip.isEmpty();
    }
    QLabel *label = m_label[std::size_t(index)];
    m_marked[std::size_t(index)] = marked;
    // Starting from the page's own palette takes the red of an earlier mark off again.
    QPalette p = palette();
    if (marked) {
        p.setColor(QPalette::Window, Qt::red);
        p.setColor(QPalette::WindowText, Qt::white);
    }
    label->setPalette(p);
    label->setToolTip(marked ? tip : QString());
    // The help text belongs to all the labels, so it stays as long as one of them is marked.
    bool anyMarked = false;
    for (bool m : m_marked)
        anyMarked = anyMarked || m;
    m_errorHelp->setVisible(anyMarked);
    if (!anyMarked) {
        // A container that keeps a mark of its own for bound controls is
        // told; one that has none ignores the call.
        quietly([&] {
            com::callByName(m_extender, u"ysSetConnectedMark", com::InvokeMethod,
                            {vb::Variant(true)});
        });
    }
    const bool connected = !marked;
    vb::resumeNext([&] {
        if (m_txt)
            m_txt->MarkConnected(connected);
        if (m_chk)
            m_chk->MarkConnected(connected);
        if (m_cbo)
            m_cbo->MarkConnected(connected);
    });
}

// SelectionChanged keeps at most one of the three pointers set, so a single control is called.
void ppgList::reRegister() {
    vb::resumeNext([&] {
        if (m_txt)
            m_txt->ReRegister();
        if (m_chk)
            m_chk->ReRegister();
        if (m_cbo)
            m_cbo->ReRegister();
    });
}

void ppgList::SelectionChanged() {
    const com::ObjectPtr selected = SelectedControls(0);
    if (!selected)
        return;
    // Selecting the same control again, or the first one, registers nothing; the call must come
    // before the pointers are replaced below.
    const bool other =
        (m_txt || m_chk || m_cbo) && selected != m_txt && selected != m_chk && selected != m_cbo;
    if (other)
        reRegister();
    m_cbo = std::dynamic_pointer_cast<cbo>(selected);
    m_txt = m_cbo ? nullptr : std::dynamic_pointer_cast<txt>(selected);
    m_chk = (m_cbo || m_txt) ? nullptr : std::dynamic_pointer_cast<chk>(selected);
    m_extender = m_cbo   ? m_cbo->ExtenderObject()
                 : m_txt ? m_txt->ExtenderObject()
                 : m_chk ? m_chk->ExtenderObject()
                         : nullptr;
    // A control of another kind leaves m_extender null, and ApplyChanges then writes nothing.
    if (!m_extender)
        return;
    // All texts must be in place before a list is built; otherwise the first one set would start a
    // refill from boxes still holding the previous control's names.
    m_filling = true;
    m_marked.fill(false);
    m_unknown.fill(false);
    m_combo[1]->setEditText(m_extender->DataMember());
    m_combo[2]->setEditText(m_extender->DataField());
    for (int i = 4; i < 8; ++i) {
        m_label[std::size_t(i)]->setVisible(m_cbo != nullptr);
        (i == 4 ? static_cast<QWidget *>(m_text[4]) : m_combo[std::size_t(i)])
            ->setVisible(m_cbo != nullptr);
    }
    if (m_cbo) {
        m_combo[5]->setEditText(m_cbo->ListDataMember());
        m_combo[6]->setEditText(m_cbo->BoundColumn());
        m_combo[7]->setEditText(m_cbo->ListField());
    }
    m_filling = false;
    // Rebuilding a data-source box rebuilds the boxes that depend on it in
    // turn.
    FillBindingBox(0);
    if (m_cbo)
        FillBindingBox(4);
    // The fills above have marked the page as changed although the user has edited nothing.
    setChanged(false);
}

void ppgList::ApplyChanges() {
    if (!m_extender)
        return;
    // An entry such as "(City)" is written back as an empty string, so the control goes on
    // following its default.
    const auto setting = [this](int i) {
        return hasSetting(i) ? m_combo[std::size_t(i)]->currentText() : QString();
    };
    // Each property is a step of its own, so one that is refused does not keep the others from
    // being written.
    vb::resumeNext([&] { m_extender->setDataMember(setting(1)); });
    vb::resumeNext([&] { m_extender->setDataField(setting(2)); });
    if (m_cbo) {
        vb::resumeNext([&] { m_cbo->setListDataMember(setting(5)); });
        vb::resumeNext([&] { m_cbo->setListField(setting(7)); });
        vb::resumeNext([&] { m_cbo->setBoundColumn(setting(6)); });
    }
    setChanged(false);
}

// Puts the focus in the box of the named property, whatever its letter case. A name other than
// these three gives -1 and leaves the focus where it is.
void ppgList::EditProperty(const QString &propertyName) {
    const QString name = propertyName.toLower();
    const int index = name == QLatin1String("datafield")     ? 2
                      : name == QLatin1String("boundcolumn") ? 6
                      : name == QLatin1String("listfield")   ? 7
                                                             : -1;
    if (index > 0)
        m_combo[std::size_t(index)]->setFocus();
}

// The control held last gets the same call that SelectionChanged makes for a control it leaves.
void ppgList::Terminate() {
    reRegister();
}

} // namespace CorvaneVm2
