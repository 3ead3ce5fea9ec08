/*
 * Fills a hosted toolbar with drop-down buttons and puts the chosen word into a criterion box.
 * Build resets the word groups and creates the host window; the host's CreateEnd event then adds
 * the buttons, templates, operators and the recordset's fields. A word's position in its group
 * list is also the low part of its command id, so Click finds the entry from the id alone, and the
 * lists must not be reordered while the toolbar stands. Choosing a field rewrites the head entry
 * of the field group and refills the comparison menu for that field's type class. Failing steps
 * are passed over one by one, and the event handlers put back the error state they found.
 */
#include "rok2/datatable/view/wordtoolbar.h"

#include "platform/ado/connection.h"
#include "platform/ado/field.h"
#include "platform/ado/fields.h"
#include "platform/ado/recordset.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/twips.h"
#include "platform/forms/visibletext.h"
#include "platform/vb/err.h"
#include "rok2/datatable/data/bassqlsupport.h"
#include "rok2/datatable/data/dvw.h"
#include "rok2/fields/txt.h"
#include "rok2/foundation/wct.h"

#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include <cstdint>

namespace CorvaneVm2 {

namespace {

// Window styles of the hosted toolbar: a visible child, captions beside the
// images, flat, wrapping, no divider line.
constexpr std::int32_t ToolbarStyle = 0x50001A40;
constexpr std::int32_t ExDrawDropDownArrows = 0x0001;
constexpr std::int32_t ListAndWrapable = 0x1200;
constexpr std::int32_t Transparent = 0x8000;
// Goes into the style argument of TbAddButton. StateHidden has the same value but belongs to the
// state argument, so the two must not be swapped.
constexpr int DropDownButton = 8;

// The comparison templates; the dialog flavour decides which of them it offers.
struct Template {
    const char16_t *word;
    // SelectField compares this with the result of ComparisonClass; operators leave it empty
    // because their menu is not filtered.
    const char *typeClass;
    // Added to the position just after the inserted word, so it is zero or negative. Counting from
    // the end keeps it right whatever text stands before the word.
    std::int16_t caretOffset;
    std::int16_t selLength;
    // Left out of the filter and order dialog's list altogether, not merely hidden in its menu.
    bool findOnly;
};

// The two longest Oracle templates select the first of their 'date'
// placeholders; their caret offset is worked out from the word.
constexpr std::int16_t FirstDatePlaceholder = INT16_MAX;

// The offsets must be recounted whenever a word is changed. For "= 'text'" the word has 8
// characters, so -5 puts the caret at 3, behind the opening quote, and a length of 4 selects text.
// For "IN (1, x,y,z )" with 14 characters, -7 gives 7 and a length of 5 selects x,y,z.
constexpr Template RelOpWords[] = {
    {u"=", "N", 0, 0, false},
    {u">", "N", 0, 0, false},
    {u"<", "N", 0, 0, false},
    {u"<>", "N", 0, 0, false},
    {u">=", "N", 0, 0, false},
    {u"<=", "N", 0, 0, false},
    {u"BETWEEN low AND high", "N", -12, 12, false},
    {u"IN (1, x,y,z )", "N", -7, 5, false},
    {u"= 'text'", "T", -5, 4, false}, // "'text'" in the filter and order dialog
    {u"> 'text'", "T", -5, 4, false},
    {u"< 'text'", "T", -5, 4, false},
    {u">= 'text'", "T", -5, 4, false},
    {u"<= 'text'", "T", -5, 4, false},
    {u"BETWEEN  'text' AND 'text'", "T", -17, 17, false},
    {u"IN (1, 'x','y','z' )", "T", -13, 11, false},
    {u"LIKE 'text%'", "T", -6, 5, false},
    {u"= 'yyyy-mm-dd'", "D", -11, 10, true},
    {u"> 'yyyy-mm-dd'", "D", -11, 10, true},
    {u"< 'yyyy-mm-dd'", "D", -11, 10, true},
    {u">= 'yyyy-mm-dd'", "D", -11, 10, true},
    {u"<= 'yyyy-mm-dd'", "D", -11, 10, true},
    {u"BETWEEN  'yyyy-mm-dd' AND 'yyyy-mm-dd'", "D", -28, 10, true},
    {u"= TO_DATE(1,'date','yyyy-mm-dd')", "O", -19, 4, false},
    {u"> TO_DATE(1,'date','yyyy-mm-dd')", "O", -19, 4, false},
    {u"< TO_DATE(1,'date','yyyy-mm-dd')", "O", -19, 4, false},
    {u">= TO_DATE(1,'date','yyyy-mm-dd')", "O", -19, 4, false},
    {u"<= TO_DATE(1,'date','yyyy-mm-dd')", "O", -19, 4, false},
    {u"BETWEEN TO_DATE(1,'date','yyyy-mm-dd') AND TO_DATE(1,'date','yyyy-mm-dd')", "O",
     FirstDatePlaceholder, 4, false},
    {u"IN (1, TO_DATE(1,'date','yyyy-mm-dd'),TO_DATE(1,'date','yyyy-mm-dd'),"
     u"TO_DATE(1,'date','yyyy-mm-dd') )",
     "O", FirstDatePlaceholder, 4, false},
};

// In "( )" the offset -2 puts the caret at position 1 and the length 1 selects the blank between
// the brackets, so that typing replaces it.
constexpr Template OpWords[] = {
    {u"AND", "", 0, 0, false},
    {u"OR", "", 0, 0, false},
    {u"+", "", 0, 0, false},
    {u" -", "", 0, 0, false},
    {u"( )", "", -2, 1, false},
    {u"=", "", 0, 0, false},
    {u"= 'text'", "", -5, 4, false},
    {u"= #mm/dd/yyyy#", "", -11, 10, false},
    {u"LIKE 'text%'", "", -6, 5, false},
};

// The pictures of the type classes, 19 x 11 pixels on the mask colour.
QPixmap classPicture(char typeClass) {
    // The size must agree with the image width and height set on the image list in the
    // constructor.
    QPixmap picture(19, 11);
    // The same colour as the list's mask colour, so whatever is not drawn over shows the button
    // behind it.
    picture.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&picture);
    QFont font(QStringLiteral("Sans Serif"));
    // A size in pixels rather than points keeps the letters within the 11 rows at any screen
    // resolution.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    switch (typeClass) {
    case 'N':
        p.setPen(QColor(0, 0, 128));
        p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("123"));
        break;
    case 'T':
        p.setPen(QColor(128, 0, 0));
        p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("abc"));
        break;
    case 'D':
        // A calendar leaf beside a clock face.
        p.setPen(Qt::black);
        p.fillRect(QRect(1, 1, 8, 9), Qt::white);
        p.drawRect(QRect(1, 1, 8, 9));
        p.fillRect(QRect(2, 2, 7, 2), QColor(128, 0, 0));
        p.drawLine(3, 6, 7, 6);
        p.drawLine(3, 8, 7, 8);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(10, 1, 8, 8));
        p.drawLine(14, 5, 14, 2);
        p.drawLine(14, 5, 16, 5);
        break;
    case 'B':
        // Two overlapping boxes, a check mark in the front one.
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(QRect(1, 0, 8, 8));
        // Drawn second with the white brush still set, so it covers the corner of the first box
        // and appears in front.
        p.drawRect(QRect(7, 2, 8, 8));
        p.drawLine(9, 6, 11, 8);
        p.drawLine(11, 8, 14, 3);
        break;
    default:
        break;
    }
    return picture;
}

// Strips spaces alone. QString::trimmed would also take tabs and line breaks, which would join
// lines in a box of several lines.
QString trimmedRight(const QString &text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString trimmedLeft(const QString &text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

} // namespace

// The handlers are connected before Build calls Create, because the window style is set in
// CreateBegin and the buttons are added in CreateEnd. The closing Reset gives each group its head
// entry, so Words can be read before the first Build.
WordToolbar::WordToolbar(Flavour flavour, QWidget *parent)
    : m_flavour(flavour), m_host(forms::makeControl<rok2::wct>(parent)),
      m_images(std::make_shared<forms::ImageList>()) {
    m_host->setObjectName(QStringLiteral("tbrWords"));
    // A click on the toolbar leaves the focus where it is, so the criterion box keeps its caret
    // and selection for the insertion.
    m_host->setFocusPolicy(Qt::NoFocus);
    m_images->setImageWidth(19);
    m_images->setImageHeight(11);
    m_images->setMaskColor(0xC0C0C0);
    m_images->setUseMaskColor(true);
    // The keys are the type classes, which is how ImageIndex finds a field's picture. The order
    // fixes the indexes: N is 0, T is 1, D is 2 and B is 3.
    for (char key : {'N', 'T', 'D', 'B'})
        m_images->ListImages().Add(QString(QLatin1Char(key)), classPicture(key));
    m_host->setClass(1);
    m_host->CreateBegin.connect([this] { m_host->setStyle(ToolbarStyle); });
    m_host->CreateEnd.connect([this] { CreateEnd(); });
    m_host->Click.connect([this](std::int32_t &id) { Click(id); });
    Reset();
}

WordToolbar::~WordToolbar() = default;

// For example, adVarChar (200) gives "T" and adBoolean (11) gives "B". The result serves both as
// the key of the picture and as input to ComparisonClass.
QString WordToolbar::TypeClass(int adoType) {
    switch (adoType) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 131:
        return QStringLiteral("N");
    case 7:
    case 133:
    case 134:
    case 135:
    case 137:
        return QStringLiteral("D");
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return QStringLiteral("T");
    case 11:
        return QStringLiteral("B");
    // There is no picture under this key, and ComparisonClass treats it as a number.
    default:
        return QStringLiteral("?");
    }
}

// The provider is judged by its first seven characters, so "MSDAORA.1" counts as well. The
// comparison is case-sensitive, and an empty provider name leaves dates in class "D".
QString WordToolbar::ComparisonClass(const QString &fieldClass, const QString &providerName) {
    if (fieldClass == QLatin1String("T") || fieldClass == QLatin1String("N"))
        return fieldClass;
    if (fieldClass == QLatin1String("D"))
        return providerName.left(7) == QLatin1String("MSDAORA") ? QStringLiteral("O")
                                                                : QStringLiteral("D");
    return QStringLiteral("N");
}

// Entry 0 of a group is what its button inserts when clicked itself, since the button's id has
// index 0; menu words start at index 1. All four groups get a head, also when the flavour shows
// three.
void WordToolbar::Reset() {
    static const char16_t *const heads[] = {u"", u"=", u"AND", u"DESC"};
    for (int g = 0; g < 4; ++g)
        m_groups[std::size_t(g)] = {Word{QString::fromUtf16(heads[g]), QString(), 0, 0}};
}

// The table is stored and the groups are reset before Create, because CreateEnd reads the table
// and appends to the groups. An error from Create is dropped and the error state is left cleared.
void WordToolbar::Build(dvw *table) {
    m_dvw = table;
    Reset();
    vb::resumeNext([&] { m_host->Create(); });
    vb::Err().Clear();
}

void WordToolbar::CreateEnd() {
    rok2::wct &host = *m_host;
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] { host.TbSetExtendedStyle(ExDrawDropDownArrows); });
    vb::resumeNext([&] { host.TbModifyStyle(ListAndWrapable, true); });
    vb::resumeNext([&] { host.TbModifyStyle(Transparent, false); });
    // The buttons take the host's width at this moment, so the dialog has to size the host before
    // it calls Build. The value is kept because later changes to a button pass it again.
    const std::int32_t width = host.width();
    m_buttonWidth = width;
    // The buttons wrap: each as wide as the toolbar, one under the other.
    if (auto *bar = qobject_cast<QToolBar *>(host.hostedWidget()))
        bar->setOrientation(Qt::Vertical);
    vb::resumeNext([&] { host.TbSetImageList(m_images); });

    // One button under the other, each as wide as the toolbar.
    auto addButton = [&](int group, int state, int style, const QString &caption, int image) {
        const std::int32_t id = group * GroupIdStep;
        vb::resumeNext([&] { host.TbAddButton(id, state, style, caption, image); });
        // The width is set in a second call, as TbAddButton is given none. Each call is its own
        // step, so a button whose width cannot be set still stays.
        vb::resumeNext([&] {
            host.TbModifyButton(id, vb::Variant::missing(), vb::Variant::missing(),
                                vb::Variant::missing(), vb::Variant::missing(), width);
        });
    };
    addButton(Fields, StateEnabled, DropDownButton, QString(), 0);
    addButton(RelOps, StateEnabled, DropDownButton, QStringLiteral("="), -1);
    addButton(Ops, StateEnabled, DropDownButton, QStringLiteral("AND"), -1);
    // Starts hidden and is shown through SetButtonState. The other flavour has no such button, in
    // line with GroupCount.
    if (m_flavour == Flavour::FilterOrder)
        addButton(Order, StateEnabled | StateHidden, 0, QStringLiteral("DESC"), -1);

    const bool find = m_flavour == Flavour::Find;
    for (const Template &t : RelOpWords) {
        if (t.findOnly && !find)
            continue;
        QString word = QString::fromUtf16(t.word);
        // The offsets still fit the shortened word because they count from its end: 6 - 5 = 1 is
        // the place behind the opening quote.
        if (!find && word == QLatin1String("= 'text'"))
            word = QStringLiteral("'text'");
        std::int16_t caret = t.caretOffset;
        // The search is case-sensitive, so it passes over the DATE in TO_DATE. In the BETWEEN
        // template the first 'date' text begins at 19 of 73 characters, which gives -54.
        if (caret == FirstDatePlaceholder)
            caret = std::int16_t(word.indexOf(QLatin1String("date")) - word.size());
        // Templates of every class are added here. The SelectField call below narrows the menu to
        // one class; without any field the full menu remains.
        vb::resumeNext(
            [&] { AddWord(RelOps, word, QString::fromLatin1(t.typeClass), caret, t.selLength); });
    }
    for (const Template &t : OpWords)
        vb::resumeNext(
            [&] { AddWord(Ops, QString::fromUtf16(t.word), {}, t.caretOffset, t.selLength); });

    // Every field of the recordset, also those no column shows.
    vb::resumeNext([&] {
        // The error ends this step alone: the toolbar then stands without fields but with its
        // templates and operators.
        if (!m_dvw || !m_dvw->Recordset())
            vb::raiseError(91);
        for (const ado::FieldPtr &field : *m_dvw->Recordset()->Fields()) {
            // A step for each field, so one that cannot be read does not keep the following ones
            // out of the menu.
            vb::resumeNext([&] {
                const QString typeClass = TypeClass(field->Type());
                AddWord(Fields, field->Name(), typeClass, 0, 0, typeClass);
            });
        }
    });
    vb::resumeNext([&] {
        // One entry means just the empty head, so there is no field to select. The error is caught
        // by the enclosing step.
        if (m_groups[Fields].size() < 2)
            vb::raiseError(9);
        SelectField(m_groups[Fields].at(1));
    });
    vb::Err().set(before);
}

// ListImages counts from 1 while the toolbar's image indexes count from 0, hence the i - 1. An
// unknown or empty key gives -1.
int WordToolbar::ImageIndex(const QString &key) const {
    for (int i = 1; i <= m_images->ListImages().Count(); ++i) {
        if (m_images->ListImages().Item(std::int32_t(i))->Key() == key)
            return i - 1;
    }
    return -1;
}

void WordToolbar::AddWord(int group, const QString &word, const QString &typeClass,
                          std::int16_t caretOffset, std::int16_t selLength,
                          const QString &imageKey) {
    QList<Word> &words = m_groups.at(std::size_t(group));
    // Appended before the id is worked out, so the id holds the entry's own index. The first
    // comparison after the head makes the size 2 and gets 4096 + 1 = 4097. Indexes have to stay
    // below 4096, or the id would fall into the next group.
    words.append(Word{word, typeClass, caretOffset, selLength});
    const std::int32_t id = group * GroupIdStep + std::int32_t(words.size() - 1);
    if (imageKey.isEmpty()) {
        m_host->TbAddButtonMenuItem(group * GroupIdStep, id, word);
        return;
    }
    // A class without picture is listed like the others, only without image.
    const vb::Variant image =
        ImageIndex(imageKey) >= 0 ? vb::Variant(imageKey) : vb::Variant::missing();
    // A field's name shows its hidden characters visibly.
    m_host->TbAddButtonMenuItem(group * GroupIdStep, id,
                                QLatin1Char(' ') + forms::visibleText(word), image);
}

// Makes a field the current one: the button shows it, entry 0 becomes it, and the comparison menu
// is rebuilt for its class.
void WordToolbar::SelectField(const Word &field) {
    const int image = ImageIndex(field.typeClass);
    vb::resumeNext([&] {
        // The width again: a modified button would take its natural width.
        m_host->TbModifyButton(
            Fields * GroupIdStep, vb::Variant::missing(), vb::Variant::missing(),
            forms::visibleText(field.word),
            image >= 0 ? vb::Variant(std::int32_t(image)) : vb::Variant::missing(), m_buttonWidth);
    });
    // A later click on the button itself has index 0 and so inserts this field again.
    m_groups[Fields][0] = Word{field.word, field.typeClass, 0, 0};

    // Stays empty without a table or connection, in which case a date field gets class "D".
    QString provider;
    vb::resumeNext([&] {
        if (m_dvw && m_dvw->Connection())
            provider = m_dvw->Connection()->Provider();
    });
    const QString comparisons = ComparisonClass(field.typeClass, provider);

    const std::int32_t button = RelOps * GroupIdStep;
    vb::resumeNext([&] { m_host->TbDeleteButtonMenu(button); });
    const QList<Word> &relOps = m_groups[RelOps];
    // The id uses the position in the whole group, not in the filtered menu, so that Click can
    // look it up directly. For text fields the first item is entry 9, id 4105, after the head and
    // eight number templates. Entry 0 belongs to the button and is not listed.
    for (int i = 1; i < relOps.size(); ++i) {
        if (relOps.at(i).typeClass == comparisons)
            vb::resumeNext(
                [&] { m_host->TbAddButtonMenuItem(button, button + i, relOps.at(i).word); });
    }
}

void WordToolbar::SetButtonState(int group, int state) {
    const vb::ErrInfo before = vb::Err().info();
    vb::resumeNext([&] {
        m_host->TbModifyButton(group * GroupIdStep, std::int32_t(state), vb::Variant::missing(),
                               vb::Variant::missing(), vb::Variant::missing(), m_buttonWidth);
    });
    vb::Err().set(before);
}

// With "A = 1  B", the caret at 6 and the word AND, head becomes "A = 1 " and tail " B". The box
// then holds "A = 1 AND B" with the caret at 6 + 3 = 9, right behind the word.
void WordToolbar::InsertWord(txt &box, const QString &word, int caretOffset, int selLength,
                             const QString &separator) {
    const int start = box.SelStart();
    const int length = box.SelLength();
    const QString text = box.Text();
    // The spaces at the caret are removed on both sides first, so that the separator and the blank
    // before the tail do not add to them.
    QString head = trimmedRight(text.left(start));
    QString tail = trimmedLeft(text.mid(start + length));
    if (!tail.isEmpty())
        tail.prepend(QLatin1Char(' '));
    if (start > 0)
        head += separator;
    box.LetValue(head + word + tail);
    // Worked out from the new text, separator included; the old start no longer fits once spaces
    // were trimmed.
    box.setSelStart(int(head.size() + word.size()) + caretOffset);
    box.setSelLength(selLength);
}

QString WordToolbar::InsertedName(const QString &name) const {
    // The find dialog's criterion goes to the recordset's Find, which reads
    // a name in brackets; the filter and order go to the table's statement
    // or, without a connection, to its recordset.
    if (m_flavour == Flavour::Find || !m_dvw)
        return basSqlSupport::BracketName(name).stringRef();
    return m_dvw->QuotedName(name);
}

// Splits the id into group and index: 4105 / 4096 gives group 1, and 4105 & 4095 gives entry 9.
// The mask works because GroupIdStep is a power of two.
void WordToolbar::Click(std::int32_t id) {
    const vb::ErrInfo before = vb::Err().info();
    const int group = id / GroupIdStep;
    const int index = id & (GroupIdStep - 1);
    if (group >= 0 && group < GroupCount() && index < m_groups[std::size_t(group)].size()) {
        // A copy, because SelectField overwrites entry 0 of the group, which may be the very entry
        // that was clicked.
        const Word word = m_groups[std::size_t(group)].at(index);
        if (group == Fields)
            vb::resumeNext([&] { SelectField(word); });
        vb::resumeNext([&] {
            // Without a box nothing is inserted, yet a chosen field has already become the current
            // one and WordChosen is still raised below.
            txt *box = Target ? Target() : nullptr;
            if (!box)
                return;
            // A field goes in as a name, quoted from the name itself, so that
            // no character it holds reads as SQL. A box of several lines
            // keeps no carriage return, no-break space or separator of lines
            // and paragraphs as typed: such a name would go in as another.
            if (group == Fields && box->MultiLine()) {
                for (const QChar c : word.word)
                    if (c == u'\r' || c == QChar(0x00A0) || c == QChar(0x2028) ||
                        c == QChar(0x2029)) {
                        forms::MsgBox(
                            QStringLiteral("The field %1 cannot be put into this box: its name "
                                           "holds the character U+%2, which the box would "
                                           "change into another.")
                                .arg(forms::visibleText(word.word),
                                     QString::number(c.unicode(), 16)
                                         .rightJustified(4, QLatin1Char('0'))
                                         .toUpper()),
                            forms::vbExclamation);
                        return;
                    }
            }
            const QString text = group == Fields ? InsertedName(word.word) : word.word;
            // The callback receives the text as it will be inserted, that is with a field name
            // already quoted.
            const QString separator = Separator ? Separator(*box, text) : QStringLiteral(" ");
            InsertWord(*box, text, word.caretOffset, word.selLength, separator);
        });
    }
    WordChosen.raise();
    vb::Err().set(before);
}

} // namespace CorvaneVm2
