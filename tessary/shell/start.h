#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tessary {

class MDIForm1;

namespace Start {

// The program's start from its command line. The installer runs ("-install",
// "-uninstall") and the forwarding run ("-a <file>") end without a window;
// a normal run gives the shown main window, or nothing when its loading
// stopped at the start-up check. exitCode tells what the process returns
// when there is no window.
std::unique_ptr<MDIForm1> Main(const QString &commandLine, int &exitCode);

// The command line of the process as one text: each argument as given, in
// double quotes when it holds a blank.
QString commandLineOf(const QStringList &arguments);

// The process's arguments (argv without the program's own) as text. Names
// of files are UTF-8 here: an argument that is not (a name written in
// another character set) stands for no file a text can name, so it is left
// out, and `refused` gets it readably, each byte that is no UTF-8 as \xNN.
QStringList ArgumentsOf(int argc, const char *const *argv, QStringList *refused);

// The program's start from the process's arguments, as the executable runs
// it: an argument that is no UTF-8 is told and left out, the others start
// the program as MainFromArguments does.
std::unique_ptr<MDIForm1> MainFromSystem(int argc, const char *const *argv, int &exitCode);

// The user has answered Quit's last question: from now on the program ends
// within ten seconds, whatever its servers do.
void QuitAnswered();

// The process's end once its event loop has returned: work the data layer
// still runs inside an engine (a server that does not answer its cancel)
// gets what is left of Quit's ten seconds to end. The exit code when none
// is left; otherwise the process ends here without its static destructors,
// which a thread still inside a driver would meet going.
int Finish(int exitCode);

} // namespace Start

} // namespace tessary
