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
using ScriptWriter = std::function<bool(const CTable &table, const QString &text)>;
extern ScriptWriter writeScript;

// Writes text and a line end to file, making its folders first; false
// (with error 75 raised and caught in Err) when that fails.
bool writeFile(const QString &file, const QString &text);

} // namespace ScriptFiles
} // namespace tessary
