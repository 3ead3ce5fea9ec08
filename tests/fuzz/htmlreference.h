#pragma once

#include "tessary/model/scribble/clipboardtable.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace fuzz {

// What the program read of an HTML table and of a cell before its reader
// was made quicker: the measure its results are held to.
std::optional<tessary::PastedTable> referenceHtmlTable(const QString &html);
QString referenceCellText(QStringView html);

} // namespace fuzz
