#include "platform/ado/installableformats.h"

namespace ado {

const std::vector<InstallableFormat> &installableFormats() {
    // Only what a provider here really opens: text files through the text
    // format of the file database (see textsession.h).
    static const std::vector<InstallableFormat> formats{
        {QStringLiteral("Text"), QStringLiteral("Text Files (*.txt;*.csv;*.tab;*.asc)"),
         QStringLiteral("Text Files (*.txt;*.csv;*.tab;*.asc)"), true, true, false},
    };
    return formats;
}

} // namespace ado
