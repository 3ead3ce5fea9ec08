#pragma once

#include <QChar>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

namespace ado::text {

// The layout of one text-file table as its folder's schema.ini describes it
// (the section named after the file, with its extension). Keys the section
// lacks take the defaults a text driver uses: comma-separated values with
// the column names in the first row, column types guessed from the data.
struct TextColumn {
    QString name;
    QString type;  // as written: "Long", "Text", "Date(yy-mm-dd)"...; empty when not given
    int width = 0; // characters; 0 when not given
    // How a fixed-length file's own lines place values in the width, read
    // from them: a line appended places its values the same way.
    enum class Alignment { Left, Right, Zeros } alignment = Alignment::Left;
    // Whether the file's dates at midnight are written with their time, as
    // its own lines (or, in a file without any, its type: DateTime) have
    // them.
    bool datesWithTime = true;
};

struct TextLayout {
    enum class Format { CsvDelimited, TabDelimited, Delimited, FixedLength };
    Format format = Format::CsvDelimited;
    bool formatGiven = false;           // the section names the format
    QChar delimiter = QLatin1Char(','); // for the delimited formats
    bool header = true;                 // ColNameHeader
    QString characterSet;               // as written; empty for the default
    QString decimalSymbol;              // empty for "."
    int maxScanRows = 25;               // rows read to guess types; 0 for all
    std::vector<TextColumn> columns;    // Col1, Col2... up to the first gap
};

// The name of the schema.ini file of a folder: an existing file of that name
// in any case, else "Schema.ini".
QString schemaIniPath(const QString &folder);

// The layout of fileName (a bare file name with its extension) in folder.
// nullopt, with the reason in message, when the section holds a column key
// that cannot be read, more than maxColumns columns, or a width beyond
// maxWidth characters.
std::optional<TextLayout> readTextLayout(const QString &folder, const QString &fileName,
                                         QString *message = nullptr,
                                         int maxColumns = std::numeric_limits<int>::max(),
                                         int maxWidth = std::numeric_limits<int>::max());

// Reads one "ColN" value: the name (in double quotes, up to the last double
// quote, or up to the first blank), then blank-separated words of which the
// first that is not "Width" is the type and the one after "Width" the width.
// False for a value whose last word is "Width", whose width is no whole
// number from 0 up, or whose opening quote has no partner.
bool parseColumnValue(const QString &value, TextColumn &column);
// The value as written: the name in double quotes, the type, "Width" and the
// width, each part left out when empty.
QString columnValueText(const TextColumn &column);

// Reads and writes the Format key's text.
void parseFormat(const QString &text, TextLayout &layout);
QString formatText(const TextLayout &layout);

} // namespace ado::text
