#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The two readings of the program's command line: its words for the start
// routine, and its file words (with their read-only switches) for the files
// opened at start.
namespace tessary {
class MDIForm1;
}

namespace tessary::Start {

// The words of text, split at blanks; a word in double quotes keeps its
// blanks and loses its quotes, and a quoted part that is never closed is
// dropped with everything after it. One empty word when there is none.
QStringList SplitCommandLine(const QString &text);

// The program's start (as Main) from the process's arguments, each one word
// as the system gave it, so that a file name holding blanks and double
// quotes is opened whole.
std::unique_ptr<MDIForm1> MainFromArguments(const QStringList &arguments, int &exitCode);

} // namespace tessary::Start

namespace tessary::Global {

// The number of file words: words not starting with "-"; a word starting with
// a double quote runs to the next one or to the end of the line. Puts one
// blank in front of text, which the caller's text keeps.
std::int16_t CountCommandLineFiles(QString &text);

// The file word number index (from 1): file is set to its text (without
// quotes) and attr to 1 when a switch whose second character is a lower-case
// "r" stands between it and the file word before it. attr is 0 first; file is
// left unchanged when there is no such word.
void GetCommandLineFile(const QString &text, std::int16_t index, std::int32_t &attr, QString &file);

// A database file to open at start, with its attribute (1 read-only).
struct CommandLineFile {
    QString file;
    std::int32_t attr = 0;
    bool operator==(const CommandLineFile &) const = default;
};

// The file words of a command-line text, each read as GetCommandLineFile
// reads it.
QList<CommandLineFile> CommandLineFiles(const QString &text);

// The same of the process's arguments, each one word as the system gave it:
// a name that holds both a blank and a double quote, which no quoting of
// the text can carry, stays whole.
QList<CommandLineFile> CommandLineFiles(const QStringList &arguments);

} // namespace tessary::Global
