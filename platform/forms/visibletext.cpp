#include "platform/forms/visibletext.h"

namespace forms {

namespace {

bool hidden(char32_t c) {
    // Control characters (C0, DEL, C1) and the format characters, which
    // hold the marks and overrides of direction and the joiners.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

QString visibleText(const QString &text) {
    qsizetype i = 0;
    for (; i < text.size(); ++i)
        if (hidden(text[i].unicode()))
            break;
    if (i == text.size())
        return text;
    QString shown = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (hidden(c))
            shown += QStringLiteral("\\u") +
                     QString::number(c, 16).rightJustified(4, QLatin1Char('0')).toUpper();
        else
            shown += text[i];
    }
    return shown;
}

} // namespace forms
