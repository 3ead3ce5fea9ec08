// The section of Schema.ini the editor shows: reading its keys into the
// window, and writing back the keys whose values the user changed.
#include "tessary/designer/schemaini/frmschemaini_p.h"

#include "platform/ado/textfile.h"
#include "platform/ado/textlayout.h"
#include "platform/sys/profile.h"
#include "platform/vb/conversions.h"
#include "platform/vb/err.h"
#include "tessary/designer/grd/grd.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tessary {

namespace {

const QString keyFormat = QStringLiteral("Format");
const QString keyColumn = QStringLiteral("Col");
const QString delimitedPrefix = QStringLiteral("Delimited(");
const QString customDelimited = QStringLiteral("Delimited(*)");
// A value is read as into a buffer of 512 characters.
constexpr int valueBuffer = 512;

// A value as the profile file must hold it to give it back: one wholly in
// double quotes (a quoted name alone) would lose them when read. A name
// alone that needs no quotes is written bare; only one with blanks or
// quotes keeps them, doubled.
QString profileValue(const QString &value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
        value.endsWith(QLatin1Char('"'))) {
        static const QRegularExpression plain(QStringLiteral("^[^\\s\"';=\\[\\]]+$"));
        const QString name = value.mid(1, value.size() - 2);
        if (plain.match(name).hasMatch())
            return name;
        return QLatin1Char('"') + value + QLatin1Char('"');
    }
    return value;
}

} // namespace

QString frmSchemaIniPrivate::boxKey(std::size_t box) {
    static const std::array<QString, 3> keys = {QStringLiteral("ColNameHeader"),
                                                QStringLiteral("CharacterSet"),
                                                QStringLiteral("DecimalSymbol")};
    return keys.at(box);
}

QString frmSchemaIniPrivate::sectionOfTable(const QString &dbTableName) {
    // The driver names a file with an extension as a table whose last "#"
    // stands for the dot.
    QString section = dbTableName;
    if (const qsizetype hash = section.lastIndexOf(QLatin1Char('#')); hash >= 0)
        section[hash] = QLatin1Char('.');
    return section;
}

QString frmSchemaIniPrivate::fileOfDataSource(const QString &dataSource) {
    // The file the provider reads: in the folder, whatever the case of an
    // existing one's name. A folder named without its trailing separator is
    // the same folder, never a file beside it.
    if (QFileInfo(dataSource).isDir())
        return ado::text::schemaIniPath(dataSource);
    return dataSource + QStringLiteral("Schema.ini");
}

bool frmSchemaIniPrivate::readSection(QString &why) {
    const sys::ProfileFile ini(mstrFile);
    auto read = [&](const QString &key) {
        return ini.value(mstrSection, key, QString()).left(valueBuffer - 1);
    };

    QString format = read(keyFormat);
    m_formatGuessed = false;
    // A file whose section gives no format is read by what its first line
    // holds: a tab-separated file shows as such, not as the comma default,
    // and the key is written only when the user chooses a format.
    if (format.isEmpty()) {
        QFile data(QFileInfo(mstrFile).absolutePath() + u'/' + mstrSection);
        if (data.open(QIODevice::ReadOnly)) {
            ado::text::TextLayout guessed;
            ado::text::guessFormat(
                ado::text::decodeText(data.read(64 * 1024), read(QStringLiteral("CharacterSet"))),
                guessed);
            if (guessed.format == ado::text::TextLayout::Format::TabDelimited) {
                format = ado::text::formatText(guessed);
                m_formatGuessed = true;
            }
        }
    }
    if (format.startsWith(delimitedPrefix, Qt::CaseInsensitive)) {
        setBoxValue(txtFormat, customDelimited);
        // The one character after the parenthesis; none in "Delimited()".
        const qsizetype at = delimitedPrefix.size();
        setBoxValue(txtCustomDelimiter, at < format.size() - 1 ? vb::Variant(format.mid(at, 1))
                                                               : vb::Variant(vb::Null));
    } else {
        setBoxValue(txtFormat, format);
        setBoxValue(txtCustomDelimiter, vb::Null);
    }
    for (std::size_t i = 0; i < txt1.size(); ++i) {
        const QString text = read(vb::CStr(txt1[i]->Tag()));
        setBoxValue(txt1[i], text.isEmpty() ? vb::Variant(vb::Null) : vb::Variant(text));
    }

    grd1->setRows(0);
    for (std::int32_t n = 1;; ++n) {
        const QString value = read(keyColumn + QString::number(n));
        if (value.isEmpty())
            break;
        ado::text::TextColumn column;
        if (!ado::text::parseColumnValue(value, column)) {
            why = QStringLiteral("The column %1%2 of [%3] in %4 cannot be read:\n%5")
                      .arg(keyColumn)
                      .arg(n)
                      .arg(mstrSection, mstrFile, value);
            return false;
        }
        grd1->setRows(n);
        grd1->setText(n, colColumnName, column.name);
        grd1->setText(n, colColumnType, column.type);
        grd1->setText(n, colColumnWidth,
                      column.width > 0 ? QString::number(column.width) : QString());
    }
    return true;
}

SchemaIniValues frmSchemaIniPrivate::currentValues(QString &why) const {
    SchemaIniValues values;
    why.clear();
    auto fault = [&](const QString &text) {
        if (why.isEmpty())
            why = text;
    };

    const vb::Variant format = boxValue(txtFormat);
    values.format = format.isNull() ? QString() : vb::CStr(format);
    if (values.format.contains(QLatin1Char('*'))) {
        const vb::Variant delimiter = boxValue(txtCustomDelimiter);
        const QString text = delimiter.isNull() ? QString() : vb::CStr(delimiter);
        // The driver reads exactly one character between the parentheses.
        if (text.size() != 1 && values.format != m_shown.format)
            fault(QStringLiteral("A custom delimited format needs one delimiter character."));
        values.format.replace(QLatin1Char('*'), text);
    }
    for (std::size_t i = 0; i < txt1.size(); ++i) {
        const vb::Variant v = boxValue(txt1[i]);
        const QString text = v.isNull() ? QString() : vb::CStr(v);
        if (!text.isEmpty())
            values.boxes[i] = text;
    }

    for (std::int32_t i = 1; i <= grd1->Rows(); ++i) {
        ado::text::TextColumn column;
        column.name = grd1->Text(i, colColumnName);
        column.type = grd1->Text(i, colColumnType).trimmed();
        if (column.name.trimmed().isEmpty())
            fault(QStringLiteral("The column in row %1 has no name.").arg(i));
        if (column.type.contains(QLatin1Char(' ')))
            fault(QStringLiteral("The type of the column %1 is one word: %2")
                      .arg(column.name, column.type));
        const QString width = grd1->Text(i, colColumnWidth).trimmed();
        bool ok = width.isEmpty();
        if (!ok)
            column.width = width.toInt(&ok);
        if (!ok || column.width < 0)
            fault(QStringLiteral("The width of the column %1 is not a number of characters: %2")
                      .arg(column.name, width));
        const QString value = ado::text::columnValueText(column);
        // A column the user entered or changed is whole with a type the
        // provider reads (any other word would silently read as Text); one
        // the file held as it is stays as it was.
        const bool held = m_shown.columns.contains(value);
        if (column.type.isEmpty() && !column.name.trimmed().isEmpty() && !held)
            fault(QStringLiteral("The column %1 has no type: please choose one in its Type cell.")
                      .arg(column.name));
        else if (!column.type.isEmpty() && !column.type.contains(QLatin1Char(' ')) &&
                 !ado::text::isKnownType(column.type) && !held)
            fault(QStringLiteral("The column %1 has the type %2, which a text-file table does "
                                 "not know: please choose one in its Type cell.")
                      .arg(column.name, column.type));
        values.columns << value;
    }
    return values;
}

void frmSchemaIniPrivate::writeSection(const SchemaIniValues &values) const {
    if (values == m_shown)
        return; // nothing changed: the file stays as it is, byte for byte
    sys::ProfileFile ini(mstrFile);
    if (values.format != m_shown.format || (m_formatGuessed && !values.format.isEmpty()))
        ini.setValue(mstrSection, keyFormat, values.format);
    for (std::size_t i = 0; i < values.boxes.size(); ++i) {
        if (values.boxes[i] == m_shown.boxes[i])
            continue;
        // An emptied box gives the key up, so that the driver's default
        // applies instead of the old value.
        if (values.boxes[i])
            ini.setValue(mstrSection, boxKey(i), *values.boxes[i]);
        else
            ini.removeKey(mstrSection, boxKey(i));
    }
    if (values.columns != m_shown.columns) {
        const qsizetype rows = values.columns.size();
        for (qsizetype i = 0; i < rows; ++i)
            if (i >= m_shown.columns.size() || values.columns[i] != m_shown.columns[i])
                ini.setValue(mstrSection, keyColumn + QString::number(i + 1),
                             profileValue(values.columns[i]));
        // Keys past the last row (of deleted rows, or behind a gap) would
        // come back as columns once the rows before them are filled.
        static const QRegularExpression numbered(QStringLiteral("^Col(\\d+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (const QString &key : ini.keys(mstrSection)) {
            const QRegularExpressionMatch m = numbered.match(key);
            if (m.hasMatch() && m.captured(1).toLongLong() > rows)
                ini.removeKey(mstrSection, key);
        }
    }
    ini.save();
}

} // namespace tessary
