#pragma once

#include "tessary/model/connection/cconnection.h"
#include "tessary/model/dialect/sqlterm.h"
#include "tessary/model/objects/cnode.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tessary {

// The source of one database object as the design mode of the command
// window edits it: read from the database by the object's dialect, or by
// the provider's own dictionary where the dialect names no query, or taken
// from a template for a new object. Owner and object names reach the
// database only as bound values or decorated names.
class ObjectDesign {
public:
    // An existing object: the node of the object (an empty template), or a
    // new object of that type placed at the node with its template.
    ObjectDesign(CNode node, std::int32_t objectType, QString templ);

    // Reads the source. Raises when the provider cannot give it: the
    // caller shows that the design can't be retrieved.
    void load();

    // What the command window takes over.
    std::int32_t objectType() const { return m_objectType; }
    bool isNew() const { return m_new; }
    const QString &objectName() const { return m_objectName; }
    const QString &text() const { return m_text; }
    // The clause the text starts with, cut out by the window; the clauses
    // Execute puts in front of an existing and of a new object.
    const QString &createPrefix() const { return m_createPrefix; }
    const QString &alterPrefix() const { return m_alterPrefix; }
    const QString &newPrefix() const { return m_newPrefix; }
    // The dialect's term that drops an existing object of this kind, for
    // engines that change such an object only by dropping and creating it
    // again; empty where the alter prefix does it.
    const QString &dropTerm() const { return m_dropTerm; }
    // The term that reads the statements of what goes with the object when
    // it is dropped (a view's triggers), to be run again after the create.
    const QString &keepTerm() const { return m_keepTerm; }
    // The words after one of which the object's name stands.
    const QStringList &keywords() const { return m_keywords; }
    // The query of the object's state for the status bar, or an empty one.
    const TermStatement &statusQuery() const { return m_status; }
    // Sequences of the dictionary engines offer their ALTER terms.
    bool offersAlterSequenceTerms() const { return m_alterSequenceTerms; }

private:
    void readOracleSource();
    void readOracleView();
    void readOracleSynonym();
    void readOracleSequence();
    void readOracleTrigger();
    void readOracleProgram();
    // Runs a statement and gives its rows' first columns joined; raises when
    // no row comes back.
    QString joinedRows(const TermStatement &statement) const;
    // The one row of a dictionary query; raises unless exactly one comes back.
    QHash<QString, vb::Variant> singleRow(const TermStatement &statement) const;
    QString decoratedFieldNames(const QString &sql) const;

    CNode m_node;
    CConnection m_connection;
    ado::ConnectionPtr m_ado;
    std::int32_t m_objectType;
    bool m_new;
    QString m_template;
    QString m_objectName;
    QString m_owner;
    QString m_catalog;
    QString m_sqlName;
    QString m_kind;
    QString m_provider;

    QString m_text;
    QString m_createPrefix = QStringLiteral("CREATE ");
    QString m_alterPrefix = QStringLiteral("ALTER ");
    QString m_newPrefix = QStringLiteral("CREATE ");
    QString m_dropTerm;
    QString m_keepTerm;
    QStringList m_keywords;
    TermStatement m_status;
    bool m_alterSequenceTerms = false;
};

// Where the object's name stands in a design text: after the earliest of the
// keywords (any letter case, a whole word followed by a blank or a line
// break) before the first template term in the first 500 characters.
// Comments do not count. Positions are 0-based indexes into text.
struct ObjectNamePlace {
    qsizetype afterKeyword = 0; // right after the one blank that follows the keyword
    qsizetype name = 0;         // the name's first character
};
std::optional<ObjectNamePlace> FindObjectNamePlace(const QString &text,
                                                   const QStringList &keywords);

} // namespace tessary
