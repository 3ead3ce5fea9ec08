#pragma once

#include "tessary/model/dialect/coconnection.h"
#include "tessary/sqlwindow/sqltemplate.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

// A table the user chose for the fields and tables of the templates.
struct ChosenTable {
    QString name; // as written in SQL
    QString alias;
};
using ChosenTables = std::optional<std::vector<ChosenTable>>; // none: not chosen yet

// The terms of one SQL command window: read from its connection's dialect,
// in the section the window uses (the connection's own until a "$section$"
// prefix changes it), with the window's default text for "Default Command".
class TemplateTerms : public TemplateSource {
public:
    explicit TemplateTerms(COConnectionPtr connection = {});

    QString lookupTerm(const QString &name) override;
    void setSection(const QString &section) override { m_section = section; }
    QString buildFieldList() override;

    void setConnection(COConnectionPtr connection) { m_connection = std::move(connection); }
    QString section() const { return m_section; }
    void setDefaultText(const QString &text) { m_defaultText = text; }
    // The field picker of the term "field list": offered the fields of the
    // chosen tables, it gives the checked (field, alias) pairs.
    using PickedFields = std::vector<std::pair<QString, QString>>;
    void setFieldPicker(std::function<PickedFields(const QStringList &fields)> picker) {
        m_fieldPicker = std::move(picker);
    }

    // The tables the field and table lists come from; the picker is asked
    // for them when a list needs them and none were chosen yet.
    const ChosenTables &chosenTables() const { return m_chosenTables; }
    void setChosenTables(ChosenTables tables) { m_chosenTables = std::move(tables); }
    void setTablePicker(std::function<ChosenTables()> picker) { m_tablePicker = std::move(picker); }

    // The data format text of a value or name input. Name inputs list the
    // dialect's "SV#" query for the name, else the names given before;
    // an asked-once input is a plain text input; "data type" lists the
    // provider's types and the current value; field and table names list
    // the chosen tables and their columns.
    QString valueList(const QString &name, TemplateInputKind kind,
                      const QString &currentValue = QString());
    // The list of an input for any term: every term name of the dialect
    // section and of the defaults, sorted once each, offered as the term.
    QString allTermsOptions();
    // An answer to a name input, offered again as a suggestion.
    void rememberName(const QString &name, const QString &answer);

    // Asked-once inputs: whether the name got its input in this step, and
    // its last answer, which the next step offers again.
    bool askedOnce(const QString &name) const;
    void setAskedOnce(const QString &name, bool asked);
    QString lastAnswer(const QString &name) const;
    void setLastAnswer(const QString &name, const QString &answer);
    void clearAskedOnce();

private:
    void chooseTablesOnce();
    // The decorated fields of the chosen tables of a type category, or all
    // for a negative category; with more than one table each has its
    // table's alias (or name) and "." in front.
    QStringList chosenFields(int category) const;
    QString tableList(const QString &name) const;

    COConnectionPtr m_connection;
    ChosenTables m_chosenTables;
    std::function<ChosenTables()> m_tablePicker;
    QString m_section;
    QString m_defaultText;
    std::function<PickedFields(const QStringList &)> m_fieldPicker;
    QHash<QString, QStringList> m_names; // in the order given
    struct AskedOnce {
        bool asked = false;
        QString answer;
    };
    QHash<QString, AskedOnce> m_askedOnce;
};

} // namespace tessary
