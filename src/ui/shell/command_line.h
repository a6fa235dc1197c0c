#pragma once

#include <QString>
#include <QStringList>

namespace tomelet {

// What the reader was asked on its command line:
//     tomelet [--help] [--version] [FILE]
struct CommandLine {
    enum class Action {
        Run,      // start the reader (and open `file` when it is not "")
        Help,     // print `output` (the help) and end
        Version,  // print `output` (the name and version) and end
        Fail,     // print `output` (what is wrong) as an error and end with a failure
    };
    Action action = Action::Run;
    // The file to open, made absolute against the folder the reader was started in; "" for none.
    QString file;
    // The text to print, ending in a line break; "" for Run.
    QString output;
};

// Reads `arguments` (the program's name first, as QCoreApplication::arguments() gives them). A
// relative FILE is taken against `startDir`, the current directory the reader was started in (an
// installed reader changes to its program directory later). --help and --version win over anything
// else on the line.
CommandLine readCommandLine(const QStringList& arguments, const QString& startDir);

// The text --help prints: usage, options, arguments.
QString commandLineHelp();

}  // namespace tomelet
