#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tomelet {
class BookMain;
}

namespace tomelet::testing {

class ScriptedPrompts;

// A fresh program directory made the current directory for as long as the object lives, holding
// the seven toolbar bitmaps except those named in `without`. The reader's own settings file goes to a
// fresh config directory of the same life (XDG_CONFIG_HOME), so that every test starts with the
// options off and none reaches the user's settings.
class ProgramDir {
public:
    explicit ProgramDir(const QStringList& without = {});
    ~ProgramDir();
    ProgramDir(const ProgramDir&) = delete;
    ProgramDir& operator=(const ProgramDir&) = delete;

    // The directory, ending in "/".
    QString path() const;
    QString file(const QString& name) const { return path() + name; }
    // Writes a file into the directory (bytes as given).
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

    static const QStringList& bitmapNames();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QString m_previous;
    QByteArray m_previousConfig;
    bool m_hadData = false;
    QByteArray m_previousData;
    bool m_hadConfig = false;
};

// Reads a file of the shared corpus; fails the test (returns empty) when it is missing.
QByteArray corpusFile(const QString& relativePath);

// A started reader at a fixed inner size, shown offscreen.
std::unique_ptr<BookMain> startReader(ScriptedPrompts& prompts, QSize innerSize = QSize(1000, 700));

}  // namespace tomelet::testing
