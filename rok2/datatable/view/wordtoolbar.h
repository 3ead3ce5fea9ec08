#pragma once

#include "platform/com/event.h"
#include "platform/forms/imagelist.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace rok2 {
class wct;
}

namespace CorvaneVm2 {

class txt;
class dvw;

// The column of drop-down buttons beside a criterion box: the fields of the
// data table's recordset, comparison templates fitted to the chosen field's
// type, and operators. Choosing a word inserts it at the caret of the target
// box with single spaces around it and selects the part of a template meant
// to be overwritten.
//
// Buttons and menu items carry command ids: group * 4096 for a group's
// button, plus the entry's index for a menu item.
class WordToolbar {
public:
    enum WordGroup : int { Fields = 0, RelOps = 1, Ops = 2, Order = 3 };
    // The find dialog's words, or the filter and order dialog's (no date
    // templates of their own, an order group, a bare text template).
    enum class Flavour { Find, FilterOrder };

    struct Word {
        QString word;
        QString typeClass;            // "N", "T", "D", "B", "?", "O" or empty
        std::int16_t caretOffset = 0; // counted back from the end of the word
        std::int16_t selLength = 0;
        bool operator==(const Word &) const = default;
    };

    static constexpr int GroupIdStep = 4096;
    static constexpr int StateEnabled = 4;
    static constexpr int StateHidden = 8;

    // Makes the host of the toolbar as a child of `parent`; its place and size
    // are the dialog's to set.
    WordToolbar(Flavour flavour, QWidget *parent);
    ~WordToolbar();
    WordToolbar(const WordToolbar &) = delete;
    WordToolbar &operator=(const WordToolbar &) = delete;

    rok2::wct &Host() const { return *m_host; }
    forms::ImageListPtr Images() const { return m_images; }
    int GroupCount() const { return m_flavour == Flavour::FilterOrder ? 4 : 3; }

    // Resets the groups to their heads and makes the toolbar anew for the
    // current fields of the table's recordset; the first field is selected.
    void Build(dvw *table);
    const QList<Word> &Words(int group) const { return m_groups.at(std::size_t(group)); }
    // Sets a button's state (4 enabled, 0 disabled, 8 hidden); errors ignored.
    void SetButtonState(int group, int state);

    // The box words go into (none: a click inserts nothing), and the text
    // put between the text before the caret and a word.
    std::function<txt *()> Target;
    std::function<QString(const txt &, const QString &word)> Separator;
    // After every click of a button or menu item, inserted or not.
    com::Event<> WordChosen;

    // The type class of an ADO field type.
    static QString TypeClass(int adoType);
    // The class of the comparison templates offered for a field class: dates
    // on an Oracle provider have their own ("O"); text, numbers and dates
    // keep theirs, everything else is compared as a number.
    static QString ComparisonClass(const QString &fieldClass, const QString &providerName);
    // Inserts the word in place of the box's selection, one separator before
    // it when text precedes, one space after it when text follows, then sets
    // the selection by the offsets. Raises what the box raises.
    static void InsertWord(txt &box, const QString &word, int caretOffset, int selLength,
                           const QString &separator = QStringLiteral(" "));

    // What a click with this command id does.
    void Click(std::int32_t id);

private:
    void Reset();
    void CreateEnd();
    void AddWord(int group, const QString &word, const QString &typeClass = {},
                 std::int16_t caretOffset = 0, std::int16_t selLength = 0,
                 const QString &imageKey = {});
    void SelectField(const Word &field);
    int ImageIndex(const QString &key) const;
    // A field's name as it goes into the box.
    QString InsertedName(const QString &name) const;

    Flavour m_flavour;
    std::shared_ptr<rok2::wct> m_host;
    forms::ImageListPtr m_images;
    std::array<QList<Word>, 4> m_groups;
    QPointer<dvw> m_dvw;
    std::int32_t m_buttonWidth = 0;
};

} // namespace CorvaneVm2
