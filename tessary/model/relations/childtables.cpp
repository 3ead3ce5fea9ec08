#include "tessary/model/relations/childtables.h"

#include "platform/ado/adoconstants.h"
#include "platform/ado/recordset.h"
#include "platform/com/dispatch.h"
#include "platform/forms/promptservice.h"
#include "platform/forms/runtime.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/model/connection/cconnection.h"
#include "tessary/model/connection/sqlliteral.h"
#include "tessary/model/general/outsidehelpers.h"
#include "tessary/model/objects/cnode.h"
#include "tessary/model/objects/ctable.h"
#include "tessary/model/relations/relationentry.h"
#include "tessary/model/relations/relations.h"
#include "tessary/model/tablewindow/frmtab.h"
#include "tessary/model/tree/ctree.h"

#include <QPointer>

namespace tessary::Relations {

namespace {

// Relation values are read as into a buffer of 100 characters.
constexpr int EntryBuffer = 100;

// The current value of a column of a table window's data table.
vb::Variant currentValue(frmTab *window, const QString &column) {
    if (!window)
        vb::raiseError(91);
    return com::callByName(ColumnOf(window->dvw1(), column), u"Value", com::InvokePropertyGet);
}

// A binary key of up to four bytes is looked up as the number they make,
// the first byte lowest.
vb::Variant keyValue(const vb::Variant &value) {
    if (value.varType() != (vb::vbArray | vb::vbByte))
        return value;
    const QByteArray bytes = value.bytes();
    if (bytes.size() > 4)
        return value;
    std::uint32_t number = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i)
        number = (number << 8) | std::uint8_t(bytes.at(i));
    return vb::Variant(std::int32_t(number));
}

// A name in a criterion of the recordset's Find, in brackets so that any
// name reads back as written.
QString criterionName(const QString &name) {
    return u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']';
}

void illegalSyntax(const QString &file, const QString &key, const QString &value) {
    forms::MsgBox(Global::FormatText(QStringLiteral("Illegal syntax in file {0}: {1}={2}"),
                                     {file, key, value}),
                  forms::vbOKOnly);
}

void tableNotFound(const QString &name) {
    forms::MsgBox(Global::FormatText(QStringLiteral("Table '{0}' not found"), {name}),
                  forms::vbExclamation);
}

void openPlainChild(const CTable &current, const vb::Variant &parts) {
    const std::int32_t first = parts.lBound();
    const QString column = vb::CStr(parts.at(first));
    const QString childName = vb::CStr(parts.at(first + 1));
    const QString childColumn = vb::CStr(parts.at(first + 2));
    const CConnection con = current.Connection();
    // The filter becomes part of the child window's statement: the name is
    // decorated and the value written as a literal, so that neither can
    // change what the statement does. It is the value shown when the user
    // asked, also when the child's level is read first.
    frmTab *window = FindTabForm(current.Node);
    const vb::Variant value = currentValue(window, column);
    const QString filter = Global::FormatText(
        QStringLiteral("{0}={1}"), {con.DecorateName(childColumn), SqlValueLiteral(con, value)});
    // A window closed while the child was looked up asked for nothing any
    // more.
    const QPointer<frmTab> asking(window);
    con.TableThen(childName, [asking, childName, filter](std::optional<CTable> child) {
        if (!asking || asking->isUnloaded())
            return;
        if (!child) {
            tableNotFound(childName);
            return;
        }
        vb::resumeNext([&] { child->OpenNodeCopy(filter); });
    });
}

void moveToMatch(frmTab *relatedWindow, const QString &criterion);
void openRelatedAt(const CConnection &con, const CTable &related, const QString &criterion);
void moveToSettledMatch(frmTab *relatedWindow, const QString &criterion);

void openValueDependentChild(const CTable &current, const QString &entry) {
    frmTab *window = FindTabForm(current.Node);
    const QString column = entry.chopped(1);
    const vb::Variant value = keyValue(currentValue(window, column));
    QString valueText;
    vb::resumeNext([&] { valueText = vb::CStr(value); });
    const QString key = entry + valueText;
    const QString section = CNode(current.Node).SqlName(QString(), true);
    const CConnection con = current.Connection();
    const QString file = con.FileName();
    QString target;
    vb::resumeNext(
        [&] { target = sys::GetPrivateProfileString(section, key, QString(), file, EntryBuffer); });
    if (const qsizetype nul = target.indexOf(QChar(0)); nul >= 0)
        target.truncate(nul);
    const RelationEntry relation = RelationEntry::parse(target);
    if (relation.kind != RelationEntry::Lookup && relation.kind != RelationEntry::Child) {
        illegalSyntax(file, key, target);
        return;
    }
    // The match is the value shown when the user asked, also when the
    // related table's level is read first.
    const QString criterion = Global::FormatText(
        QStringLiteral("{0}={1}"),
        {criterionName(relation.otherColumn),
         Global::ValueUtility().SqlLiteral(currentValue(window, relation.column))});
    const QPointer<frmTab> asking(window);
    con.TableThen(relation.otherTable,
                  [asking, con, relation, criterion](std::optional<CTable> related) {
                      if (!asking || asking->isUnloaded())
                          return;
                      if (!related) {
                          tableNotFound(relation.otherTable);
                          return;
                      }
                      vb::resumeNext([&] { openRelatedAt(con, *related, criterion); });
                      vb::Err().Clear();
                  });
}

void openRelatedAt(const CConnection &con, const CTable &related, const QString &criterion) {
    related.OpenNode();
    frmTab *relatedWindow = FindTabForm(related.Node);
    if (!relatedWindow)
        return;
    // A window opened just now reads its records in the background: it
    // moves to the match once that work has ended.
    bool refreshing = false;
    vb::resumeNext([&] {
        refreshing = vb::CBool(
            com::callByName(relatedWindow->dvw1(), u"Refreshing", com::InvokePropertyGet));
    });
    vb::Err().Clear();
    const ado::ConnectionPtr engine = con.AdoConnection();
    if (refreshing && engine) {
        const QPointer<frmTab> later(relatedWindow);
        engine->whenIdle([later, criterion] {
            if (later && !later->isUnloaded())
                vb::resumeNext([&] { moveToMatch(later, criterion); });
        });
        return;
    }
    moveToMatch(relatedWindow, criterion);
}

void moveToMatch(frmTab *relatedWindow, const QString &criterion) {
    // A record being edited there is not left behind unsaved: the user
    // saves or drops it, or keeps it and the window stays where it is. A
    // save the engine makes ends later: the move follows it.
    const QPointer<frmTab> later(relatedWindow);
    relatedWindow->SettleEditedRecordThen([later, criterion](bool settled) {
        if (settled && later && !later->isUnloaded())
            vb::resumeNext([&] { moveToSettledMatch(later, criterion); });
        vb::Err().Clear();
    });
}

void moveToSettledMatch(frmTab *relatedWindow, const QString &criterion) {
    const auto rs = com::callByName(relatedWindow->dvw1(), u"Recordset", com::InvokePropertyGet)
                        .objectAs<ado::Recordset>();
    if (!rs)
        return;
    // The search runs on a clone, so that the window moves once, to the
    // match: forward from the record shown, then from the first record for a
    // match above it. No match leaves the window where it was.
    const ado::RecordsetPtr search = rs->Clone();
    const vb::Variant fromFirst{std::int32_t(ado::adBookmarkFirst)};
    const bool onRow = !rs->EOF_() && !rs->BOF();
    if (onRow)
        search->setBookmark(rs->Bookmark());
    search->Find(criterion, 0, ado::adSearchForward, onRow ? vb::Variant::missing() : fromFirst);
    if (search->EOF_() && onRow)
        search->Find(criterion, 0, ado::adSearchForward, fromFirst);
    if (search->EOF_())
        return;
    rs->setBookmark(search->Bookmark());
    com::callByName(relatedWindow->dvw1(), u"Sync", com::InvokeMethod);
}

} // namespace

void OpenChild(const QString &tag) {
    CTable current;
    vb::resumeNext([&] {
        if (CTree *tree = gTree())
            current = tree->ActiveTable();
    });
    if (current.isNothing())
        return;
    QString text = tag;
    const vb::Variant parts = Global::ValueUtility().SplitArray(text);
    const std::int32_t count = parts.uBound() - parts.lBound() + 1;
    if (count == 3) {
        openPlainChild(current, parts);
        return;
    }
    const QString entry = vb::CStr(parts.at(parts.lBound()));
    if (entry.endsWith(u'?'))
        openValueDependentChild(current, entry);
}

} // namespace tessary::Relations
