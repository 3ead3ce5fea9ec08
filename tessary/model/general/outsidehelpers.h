#pragma once

#include "interfaces/outside/helpers.h"

#include <QStringList>

// The outside helper objects as the program reaches them: each created on
// first use and kept for the life of the process. A helper library that
// cannot be loaded raises the creation error (429) at that first use, and
// again at the next.
namespace tessary::Global {

CorvaneUtil::ITextFormatter &TextFormatter();
CorvaneUtil::IValueUtility &ValueUtility();
CorvaneUtil::IPropertiesDialog &PropertiesDialog();

// The message template with "{0}", "{1}"... replaced by the arguments, through
// the text formatter.
QString FormatText(const QString &templ, const QStringList &args);

} // namespace tessary::Global
