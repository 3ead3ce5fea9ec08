/*
 * Wraps a name in quotes, doubling closing ones: a]b between [ and ] becomes [a]]b].
 */
#include "platform/ado/quotedname.h"

namespace ado {

QString quotedName(const QString &name, const QString &open, const QString &close) {
    // An empty close means that open ends the name too.
    const QString closing = close.isEmpty() ? open : close;
    QString inner = name;
    if (!closing.isEmpty())
        inner.replace(closing, closing + closing);
    return open + inner + closing;
}

} // namespace ado
