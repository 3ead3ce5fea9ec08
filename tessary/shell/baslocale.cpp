#include "tessary/shell/baslocale.h"

#include <QHash>

namespace tessary::basLocale {

QString LoadStringLang(std::int32_t id) {
    // The program's string table, English.
    static const QHash<std::int32_t, QString> table{
        {2503, QStringLiteral("About ")},
    };
    return table.value(id);
}

} // namespace tessary::basLocale
