/*
 * Turns the entries of a folder's schema.ini into a TextLayout and turns single parts of a layout
 * back into entry text. readTextLayout finds the file through schemaIniPath, takes the section
 * named after the text file, and hands its Format entry to parseFormat and each ColN entry to
 * parseColumnValue. formatText and columnValueText are the opposite direction and write what those
 * two parsers read. A missing file or section is no error and gives the default layout; only a
 * column entry that cannot be accepted ends the reading without one.
 */
#include "platform/ado/textlayout.h"

#include "platform/sys/profile.h"

#include <QDir>
#include <QFileInfo>

namespace ado::text {

// Compares names without regard to case, so that a file spelled "SCHEMA.INI" is also found where
// the file system tells cases apart. With no match the path returned names a file that does not
// exist yet, so callers must test for it.
QString schemaIniPath(const QString &folder) {
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("schema.ini"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return dir.filePath(QStringLiteral("Schema.ini"));
}

// Splits an entry such as "Order No" Long Width 10 into name, type and width. The column is reset
// first, so after a false result it may be partly filled and must not be used.
bool parseColumnValue(const QString &value, TextColumn &column) {
    const QString v = value.trimmed();
    column = {};
    QString rest;
    if (v.startsWith(QLatin1Char('"'))) {
        // The last quote closes the name, so a name may itself hold quotes. A position of 0 is the
        // opening quote found again: the name was never closed.
        const qsizetype close = v.lastIndexOf(QLatin1Char('"'));
        if (close <= 0)
            return false;
        column.name = v.mid(1, close - 1);
        rest = v.mid(close + 1).trimmed();
    } else {
        const qsizetype blank = v.indexOf(QLatin1Char(' '));
        column.name = blank < 0 ? v : v.left(blank);
        rest = blank < 0 ? QString() : v.mid(blank + 1).trimmed();
    }
    if (rest.isEmpty())
        return true;
    const QStringList words = rest.split(QLatin1Char(' '));
    // An entry may give a width without a type; the type then stays empty instead of becoming
    // "Width".
    if (words.first() != QLatin1String("Width"))
        column.type = words.first();
    const qsizetype at = words.indexOf(QLatin1String("Width"));
    if (at >= 0) {
        if (at + 1 >= words.size())
            return false;
        bool ok = false;
        const int width = words.at(at + 1).toInt(&ok);
        // A width that is no count of characters is refused, not read as
        // none: the file would read otherwise than it was written.
        if (!ok || width < 0)
            return false;
        column.width = width;
    }
    return true;
}

// The name is always quoted, since parseColumnValue would end an unquoted one at its first blank.
// A width of 0 stands for none and is left out.
QString columnValueText(const TextColumn &column) {
    QString text = QLatin1Char('"') + column.name + QLatin1Char('"');
    if (!column.type.isEmpty())
        text += QLatin1Char(' ') + column.type;
    if (column.width > 0)
        text += QStringLiteral(" Width ") + QString::number(column.width);
    return text;
}

void parseFormat(const QString &text, TextLayout &layout) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0) {
        layout.format = TextLayout::Format::TabDelimited;
        layout.delimiter = QLatin1Char('\t');
    } else if (t.compare(QLatin1String("FixedLength"), Qt::CaseInsensitive) == 0) {
        // The delimiter is left as it was.
        layout.format = TextLayout::Format::FixedLength;
    } else if (t.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && t.size() > 11 &&
               t.endsWith(QLatin1Char(')'))) {
        layout.format = TextLayout::Format::Delimited;
        // "Delimited(" takes positions 0 to 9, so in "Delimited(;)" position 10 is the semicolon.
        // The size test above sends "Delimited()", 11 characters long, to the CSV branch.
        layout.delimiter = t.at(10);
    } else {
        // CSVDelimited, an empty value and anything unknown read as CSV.
        layout.format = TextLayout::Format::CsvDelimited;
        layout.delimiter = QLatin1Char(',');
    }
}

QString formatText(const TextLayout &layout) {
    switch (layout.format) {
    case TextLayout::Format::TabDelimited:
        return QStringLiteral("TabDelimited");
    case TextLayout::Format::FixedLength:
        return QStringLiteral("FixedLength");
    case TextLayout::Format::Delimited:
        return QStringLiteral("Delimited(") + layout.delimiter + QLatin1Char(')');
    case TextLayout::Format::CsvDelimited:
        break;
    }
    return QStringLiteral("CSVDelimited");
}

// Returns nothing only for a refused column; message, which may be null, then says why.
std::optional<TextLayout> readTextLayout(const QString &folder, const QString &fileName,
                                         QString *message, int maxColumns, int maxWidth) {
    TextLayout layout;
    const QString path = schemaIniPath(folder);
    if (!QFileInfo::exists(path))
        return layout;
    const sys::ProfileFile ini(path);
    if (!ini.containsSection(fileName))
        return layout;
    // Values are read as the profile functions give them into a buffer of
    // 512 characters.
    auto read = [&](const char *key) {
        return ini.value(fileName, QString::fromLatin1(key), QString()).left(511);
    };
    const QString format = read("Format");
    parseFormat(format, layout);
    // Kept apart because parseFormat gives CSV for an empty entry too, and the format alone would
    // not show whether the section named one.
    layout.formatGiven = !format.trimmed().isEmpty();
    const QString header = read("ColNameHeader").trimmed();
    if (!header.isEmpty())
        layout.header = header.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0 &&
                        header != QLatin1String("0");
    layout.characterSet = read("CharacterSet").trimmed();
    layout.decimalSymbol = read("DecimalSymbol").trimmed();
    bool ok = false;
    const int scan = read("MaxScanRows").trimmed().toInt(&ok);
    // An absent, unreadable or negative entry keeps the layout's default; 0 is accepted.
    if (ok && scan >= 0)
        layout.maxScanRows = scan;
    // Columns must be numbered without a gap: the first empty entry ends the list, so with Col3
    // missing, Col4 is not read.
    for (int n = 1;; ++n) {
        const QString value = read(qPrintable(QStringLiteral("Col%1").arg(n)));
        if (value.trimmed().isEmpty())
            break;
        if (n > maxColumns) {
            if (message)
                *message = QStringLiteral("The section [%1] in %2 names more than the %3 columns "
                                          "a table of text files takes.")
                               .arg(fileName, path, QString::number(maxColumns));
            return std::nullopt;
        }
        TextColumn column;
        if (!parseColumnValue(value, column)) {
            // The last three texts are filled in by one call, so a percent sign followed by a
            // digit in a file name or value is not taken for a placeholder.
            if (message)
                *message = QStringLiteral("The column Col%1 of [%2] in %3 cannot be read: %4")
                               .arg(n)
                               .arg(fileName, path, value);
            return std::nullopt;
        }
        if (column.width > maxWidth) {
            if (message)
                *message = QStringLiteral("The column Col%1 of [%2] in %3 is %4 characters wide, "
                                          "wider than the %5 a column of a text file may be.")
                               .arg(QString::number(n), fileName, path,
                                    QString::number(column.width), QString::number(maxWidth));
            return std::nullopt;
        }
        layout.columns.push_back(column);
    }
    return layout;
}

} // namespace ado::text
