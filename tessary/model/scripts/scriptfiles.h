#pragma once

#include <QString>

#include <functional>

// Where the DDL script files of a connection's objects lie, how they are
// named, and how a file is compared with the database's text.
namespace tessary {

class CTable;

namespace ScriptFiles {

// The folder for a connection whose properties come from connFile (a
// connection file, or the database file standing in for one): the file's
// "ScriptPath" taken from the file's folder, else a folder beside the file
// named by its base name and " Scripts". Empty without a file.
QString folderFor(const QString &connFile, const QString &scriptPath);

// A name made safe as one component of a path: separators, "%" and control
// characters are written as "%" and two hex digits, and a name of dots
// alone has its dots written so too. Different names stay different.
QString fileComponent(const QString &name);

// The file of an object inside folder, or empty when the result would not
// lie inside it.
QString fileIn(const QString &folder, const QString &schema, const QString &caption,
               const QString &extension);

// The extension of an object type's script file.
QString extensionOf(int objectType);

// Two scripts are the same when they differ only in comments, blanks, tabs
// and line breaks.
bool sameScript(const QString &a, const QString &b);

// Writes the script of an object through the SQL command window; set by the
// program's main window. True when the file was written.
// The largest script file read, into the command window or to compare with
// the database: a larger one is refused with its size rather than held in
// memory and laid out in the editor at length.
constexpr qint64 MaxBytes = qint64(8) << 20;

using ScriptWriter = std::function<bool(const CTable &table, const QString &text)>;
extern ScriptWriter writeScript;

// How a script file holds its text, so that a file read and written again
// keeps its bytes but for what the user changed: its character set (UTF-8,
// or the single-byte Latin-1 of older files, which any bytes read back as
// they were), a byte-order mark, its line end and whether its last line
// ends. A file made new gets UTF-8 and CR LF, its last line ended.
struct TextForm {
    bool latin1 = false;
    bool byteOrderMark = false;
    QString lineEnd = QStringLiteral("\r\n");
    bool lastLineEnded = true;
};

struct ReadText {
    QString text; // the line ends as the file has them
    TextForm form;
};
ReadText readText(const QByteArray &bytes);
// The form of the file there, or the one given when there is no such file.
TextForm formOfFile(const QString &file, const TextForm &otherwise = {});
// The bytes of a text in a form: every line break (CR LF, CR or LF) the
// form's line end, one more at the end when the form's last line ends and
// the text's does not. Characters Latin-1 has not make the file UTF-8.
QByteArray bytesOf(const QString &text, const TextForm &form);

// Writes text and a line end, in the form of the file that is there, to
// file, making its folders first; false (with error 75 raised and caught in
// Err) when that fails.
bool writeFile(const QString &file, const QString &text);

} // namespace ScriptFiles
} // namespace tessary
