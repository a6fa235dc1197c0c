/*
 * Gives a test a working directory and settings of its own for the life of one object, and starts
 * a reader for it. The constructor fills one temporary folder, makes it the current directory and
 * points two environment variables into another; the destructor puts all three back. These belong
 * to the whole process, so objects whose lives overlap must end in reverse order.
 */
#include "support/program_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "support/scripted_prompts.h"
#include "ui/shell/book_main.h"

namespace tomelet::testing {

const QStringList& ProgramDir::bitmapNames() {
    static const QStringList names = {"open.bmp",  "close.bmp",  "addlist.bmp", "bookmark.bmp",
                                      "index.bmp", "chfont.bmp", "quit.bmp"};
    return names;
}

ProgramDir::ProgramDir(const QStringList& without) : m_previous(QDir::currentPath()) {
    for (const QString& name : bitmapNames()) {
        if (without.contains(name)) continue;
        const QString from = QStringLiteral(TOMELET_ICON_DIR "/") + name;
        if (!QFile::copy(from, path() + name)) qFatal("cannot copy %s", qPrintable(from));
    }
    QDir::setCurrent(m_dir.path());
    // qgetenv gives an empty array for an unset variable and for one set to nothing; the flag
    // tells the destructor whether to set it again or remove it.
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // What the reader keeps of its own (the chapters of converted books) stays in the test's folder.
    m_hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_previousData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_config.path() + QStringLiteral("/data")));
}

// Members are destroyed after this body, so the process has already left the temporary directory
// when it is deleted.
ProgramDir::~ProgramDir() {
    QDir::setCurrent(m_previous);
    if (m_hadConfig)
        qputenv("XDG_CONFIG_HOME", m_previousConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (m_hadData)
        qputenv("XDG_DATA_HOME", m_previousData);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString ProgramDir::path() const { return m_dir.path() + u'/'; }

void ProgramDir::write(const QString& name, const QByteArray& bytes) const {
    QFile f(path() + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray ProgramDir::read(const QString& name) const {
    QFile f(path() + name);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

QByteArray corpusFile(const QString& relativePath) {
    QFile f(QStringLiteral(TOMELET_CORPUS_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly)) {
        // qFail marks the test as failed but does not leave the caller, which goes on with empty
        // bytes.
        QTest::qFail(qPrintable(QStringLiteral("corpus file missing: ") + f.fileName()), __FILE__, __LINE__);
        return QByteArray();
    }
    return f.readAll();
}

// Null when load() fails, so callers check before use. The event loop runs once so that pending
// show and resize events are handled before the test looks at the window.
std::unique_ptr<BookMain> startReader(ScriptedPrompts& prompts, QSize innerSize) {
    auto main = std::make_unique<BookMain>(prompts);
    if (!main->load()) return nullptr;
    main->showNormal();
    main->resize(innerSize);
    QCoreApplication::processEvents();
    return main;
}

}  // namespace tomelet::testing
