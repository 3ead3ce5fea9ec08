/*
 * Splits one relation text into its kind and names; text that fits no form comes back Illegal with
 * its names empty.
 */
#include "tessary/model/relations/relationentry.h"

#include <QStringList>

namespace tessary {

RelationEntry RelationEntry::parse(const QString &text) {
    RelationEntry entry;
    if (text.endsWith(QLatin1Char('?'))) {
        entry.kind = ValueDependent;
        entry.column = text.chopped(1);
        return entry;
    }
    QStringList sides = text.split(QStringLiteral(">-"));
    Kind kind = Lookup;
    // Two sides mean the separator stands exactly once; an empty side still counts.
    if (sides.size() != 2) {
        sides = text.split(QStringLiteral("-<"));
        kind = Child;
        if (sides.size() != 2)
            return entry;
    }
    const QStringList target = sides[1].split(QLatin1Char('.'));
    if (target.size() < 2 || target.size() > 3)
        return entry;
    entry.kind = kind;
    entry.column = sides[0];
    entry.otherColumn = target.last();
    // For "a>-o.t.c" the table is "o.t" and the column "c".
    entry.otherTable = target.mid(0, target.size() - 1).join(QLatin1Char('.'));
    return entry;
}

} // namespace tessary
