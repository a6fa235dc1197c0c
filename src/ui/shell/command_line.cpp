#include "ui/shell/command_line.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/opening/book_formats.h"
#include "ui/base/reader_texts.h"
#include "ui/find/find_bar.h"
#include "ui/pages/page_options.h"
#include "ui/shell/book_main.h"
#include "ui/shell/reader_keys.h"

namespace tomelet {

namespace {

// One line of a section of the help: what is typed, and what it does.
struct HelpRow {
    QString what;
    QString does;
};

// A titled block of the help; the rows of all sections share one column for their descriptions.
struct HelpSection {
    QString title;
    std::vector<HelpRow> rows;
};

const QCommandLineOption& helpOption() {
    static const QCommandLineOption option({QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("Shows this help and ends."));
    return option;
}

const QCommandLineOption& versionOption() {
    static const QCommandLineOption option({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Shows the reader's name and version and ends."));
    return option;
}

// "-h, --help"
QString optionNames(const QCommandLineOption& option) {
    QStringList names;
    // A name of one character gets one dash, a longer one two: "h" becomes "-h", "help" becomes
    // "--help".
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return names.join(QStringLiteral(", "));
}

// The toolbar's shortcuts, as the help lists them.
std::vector<HelpRow> keyRows() {
    std::vector<HelpRow> rows;
    for (const auto& [key, does] : toolbarShortcuts()) rows.push_back({key, does});
    return rows;
}

// The page options' keys, as the help lists them.
std::vector<HelpRow> pageOptionRows() {
    std::vector<HelpRow> rows;
    for (const auto& [key, does] : pageOptionShortcuts()) rows.push_back({key, does});
    return rows;
}

// The reader's other keys, as the help lists them.
std::vector<HelpRow> readerRows() {
    std::vector<HelpRow> rows;
    for (const auto& [key, does] : readerKeyRows()) rows.push_back({key, does});
    for (const auto& [key, does] : findKeyRows()) rows.push_back({key, does});
    return rows;
}

// The sections of the help, in order. Another section (keys, say) is one more entry here.
std::vector<HelpSection> helpSections() {
    return {
        {QStringLiteral("Options:"),
         {{optionNames(helpOption()), helpOption().description()},
          {optionNames(versionOption()), versionOption().description()}}},
        {QStringLiteral("Arguments:"),
         {{QStringLiteral("FILE"),
           QStringLiteral("A book to open (") + bookExtensionsText() +
               QStringLiteral(", or any other file that holds text, which opens as plain text), as "
                              "\"Browse Drive\" on "
                              "the bookshelf opens one: a file from outside the book directory is offered "
                              "for moving or copying into it. When a reader already runs in the program "
                              "directory, that reader comes forward and opens the book, and this one "
                              "ends.")}}},
        {QStringLiteral("Keys in the reader's window (each while its toolbar button is enabled):"),
         keyRows()},
        {QStringLiteral("Keys of the page options (also in the pages' context menu), each on or off:"),
         pageOptionRows()},
        {QStringLiteral("Other keys in the reader's window:"), readerRows()},
    };
}

// Breaks `text` into lines of at most `width` characters at blanks.
QStringList wrapped(const QString& text, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. With width 10, "open the" (8) and "book" (4) would
        // make 13, so "book" starts a new line. A word longer than the width is not cut: it stands
        // alone on a line that is too long.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // An empty text gives no lines at all, and commandLineHelp then prints nothing for that row,
    // not even its left side.
    if (!line.isEmpty()) lines << line;
    return lines;
}

QString failure(const QString& what) {
    return QStringLiteral("tomelet: %1\nTry 'tomelet --help' for more information.\n").arg(what);
}

// `file` made absolute against `startDir`. Its folder is resolved as the system resolves it ("..", a
// linked folder); the file keeps the name it was given, so a link to a book keeps its own name.
QString absoluteFile(const QString& file, const QString& startDir) {
    const QString given = QDir::isAbsolutePath(file) ? file : startDir + u'/' + file;
    const qsizetype slash = given.lastIndexOf(u'/');
    const QString name = given.mid(slash + 1);
    // The folder as written, ".." and all: the system resolves it from left to right.
    const QString folder =
        QFileInfo(slash == 0 ? QStringLiteral("/") : given.left(slash)).canonicalFilePath();
    // The folder is empty when it does not exist, and a name that is empty, "." or ".." means a
    // folder, not a file. The path is then only tidied as text, without asking the disk.
    if (folder.isEmpty() || name.isEmpty() || name == u"." || name == u"..") return QDir::cleanPath(given);
    // From "/home/ann", "../b/x.txt" becomes "/home/b/x.txt"; if "/home/b" links to "/data/b", it
    // becomes "/data/b/x.txt".
    return QDir(folder).filePath(name);
}

}  // namespace

QString commandLineHelp() {
    constexpr int kLineWidth = 79;
    const std::vector<HelpSection> sections = helpSections();
    qsizetype column = 0;
    for (const HelpSection& section : sections)
        for (const HelpRow& row : section.rows) column = std::max(column, row.what.size());
    // If the longest left side has 13 characters, descriptions start at column 17 and wrap at 79 -
    // 17 = 62.
    column += 4;  // two blanks before, two after
    QString text = QStringLiteral(
                       "Usage: tomelet [options] [FILE]\n%1: a reader for long texts, two facing "
                       "pages at a time.\n")
                       .arg(kProgramCaption);
    for (const HelpSection& section : sections) {
        text += u'\n' + section.title + u'\n';
        for (const HelpRow& row : section.rows) {
            const QStringList lines = wrapped(row.does, kLineWidth - static_cast<int>(column));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Only the first line of a description carries the left side; the others are
                // padded with blanks to the same column.
                const QString left = i == 0 ? QStringLiteral("  ") + row.what : QString();
                text += left.leftJustified(column, u' ') + lines[i] + u'\n';
            }
        }
    }
    return text;
}

CommandLine readCommandLine(const QStringList& arguments, const QString& startDir) {
    QCommandLineParser parser;
    parser.addOption(helpOption());
    parser.addOption(versionOption());
    parser.addPositionalArgument(QStringLiteral("FILE"), QString());
    // A word after one dash is one option, as the window system's own are (-style, -reverse): read
    // before QApplication has taken those off the line, "-reverse" must not be "-r -e -v ...".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const bool parsed = parser.parse(arguments);
    CommandLine line;
    if (parser.isSet(helpOption())) {
        line.action = CommandLine::Action::Help;
        line.output = commandLineHelp();
        return line;
    }
    if (parser.isSet(versionOption())) {
        line.action = CommandLine::Action::Version;
        line.output = kProgramCaption + u'\n';
        return line;
    }
    line.action = CommandLine::Action::Fail;
    if (!parsed) {
        line.output = failure(parser.errorText());
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        line.output = failure(QStringLiteral("Only one file can be opened at a time."));
        return line;
    }
    if (files.size() == 1 && files[0].isEmpty()) {
        line.output = failure(QStringLiteral("The file name is empty."));
        return line;
    }
    line.action = CommandLine::Action::Run;
    if (files.size() == 1) line.file = absoluteFile(files[0], startDir);
    return line;
}

}  // namespace tomelet
