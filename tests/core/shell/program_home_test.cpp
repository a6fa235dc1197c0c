/*
 * Checks how an installed reader finds its home directory, fills it with the installation's
 * bitmaps and makes it the current directory. The home comes from the environment, preparing it
 * copies only what is missing, and entering it happens only after that succeeds. Every test builds
 * a small installation and a home path under one temporary root. The environment and the current
 * directory belong to the whole process, so guards put both back before the next test runs.
 */
#include "core/shell/program_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "core/test_files.h"

namespace tomelet {
namespace {

// Sets an environment variable (or unsets it, for nullopt) for as long as the object lives.
class ScopedEnv {
public:
    // The old state is read in the initialisers, before the body changes the variable. An unset
    // variable and an empty one both read as an empty array, so m_had tells them apart for the
    // destructor.
    ScopedEnv(const char* name, std::optional<QByteArray> value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, perhaps after another guard had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// An installation's bitmap folder (three bitmaps and a file that is none) and a place for the home.
class ProgramHomeTest : public ::testing::Test {
protected:
    // The home itself is not created here, so a test starts without one unless it makes it.
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        // Each bitmap holds its own name, so a copy put under the wrong name shows up in the
        // comparison.
        for (const char* name : {"open.bmp", "close.bmp", "quit.bmp"})
            writeBytes(dataDir() + "/" + name, QByteArray("BM bitmap ") + name);
        writeBytes(dataDir() + "/README", "not a bitmap");
    }
    QString dataDir() const { return m_root.path() + "/share/tomelet"; }
    // The home lies two absent folders below the root, so preparing it must create the parents
    // too.
    QString home() const { return m_root.path() + "/user/data/tomelet"; }
    QString bitmap(const char* name) const { return dataDir() + "/" + name; }

    QTemporaryDir m_root;
};

struct PrepareCase {
    const char* what;
    std::function<void(const QString& home)> before;  // what is in the home before
    QStringList kept;                                 // bitmaps that keep their own bytes
};

// GoogleTest finds this by its name and argument type; otherwise it would print the case as raw
// bytes.
void PrintTo(const PrepareCase& c, std::ostream* os) { *os << c.what; }

class PrepareProgramHome : public ProgramHomeTest, public ::testing::WithParamInterface<PrepareCase> {};

TEST_P(PrepareProgramHome, CopiesEveryMissingBitmapAndKeepsThePresentOnes) {
    // The first case has no function, and calling an empty std::function throws.
    if (GetParam().before) GetParam().before(home());
    QString error;
    ASSERT_TRUE(prepareProgramHome(home(), dataDir(), &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    for (const char* name : {"open.bmp", "close.bmp", "quit.bmp"}) {
        const QByteArray bytes = readBytes(home() + "/" + name);
        // An empty bitmap put there beforehand is not in kept, so it must come out with the
        // installation's bytes.
        if (GetParam().kept.contains(name))
            EXPECT_EQ(bytes, QByteArray("the user's own")) << name;
        else
            EXPECT_EQ(bytes, readBytes(bitmap(name))) << name;
    }
    EXPECT_FALSE(QFile::exists(home() + "/README"));
    // Preparing again changes nothing.
    ASSERT_TRUE(prepareProgramHome(home(), dataDir(), &error));
}

// The tests are named Case0 to Case3 by index, because test names allow only letters, digits and
// underscores and the descriptions are sentences.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareProgramHome,
    ::testing::Values(PrepareCase{"a home that does not exist, nor its parents", nullptr, {}},
                      PrepareCase{"an empty home", [](const QString& h) { QDir().mkpath(h); }, {}},
                      PrepareCase{"a home holding some bitmaps and a bookshelf",
                                  [](const QString& h) {
                                      QDir().mkpath(h);
                                      writeBytes(h + "/quit.bmp", "the user's own");
                                      writeBytes(h + "/Book.prf", "Font = X\r\n");
                                  },
                                  {"quit.bmp"}},
                      PrepareCase{"a home with an empty bitmap, which counts as missing",
                                  [](const QString& h) {
                                      QDir().mkpath(h);
                                      writeBytes(h + "/open.bmp", "");
                                      writeBytes(h + "/close.bmp", "the user's own");
                                  },
                                  {"close.bmp"}}),
    [](const ::testing::TestParamInfo<PrepareCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ProgramHomeTest, PreparingFailsWithTheReason) {
    QString error;
    // A file where the home should be.
    writeBytes(m_root.path() + "/blocked", "x");
    // The parent of this home is a regular file, so no folder can be made below it.
    EXPECT_FALSE(prepareProgramHome(m_root.path() + "/blocked/tomelet", dataDir(), &error));
    EXPECT_TRUE(error.contains(m_root.path() + "/blocked/tomelet")) << error.toStdString();
    // A folder where a bitmap should go.
    ASSERT_TRUE(QDir().mkpath(home() + "/close.bmp"));
    // Clearing the text keeps an earlier message from satisfying the next check.
    error.clear();
    EXPECT_FALSE(prepareProgramHome(home(), dataDir(), &error));
    EXPECT_TRUE(error.contains("close.bmp")) << error.toStdString();
    // An installation without bitmaps.
    error.clear();
    // The "user" folder exists only because the home was made below it a few lines earlier. It
    // holds a folder but no bitmap, so this is a present directory with nothing to copy.
    EXPECT_FALSE(prepareProgramHome(m_root.path() + "/other", m_root.path() + "/user", &error));
    EXPECT_TRUE(error.contains(m_root.path() + "/user")) << error.toStdString();
}

TEST_F(ProgramHomeTest, HomeIsTomeletHomeElseTheUsersDataDirectory) {
    {
        // TOMELET_HOME wins over XDG_DATA_HOME and is used without an added folder name. The ".."
        // is resolved from the text alone, as "mine" does not exist.
        ScopedEnv home("TOMELET_HOME", m_root.path().toUtf8() + "/mine/../books");
        ScopedEnv data("XDG_DATA_HOME", "/nowhere");
        EXPECT_EQ(programHomePath(), m_root.path() + "/books");
    }
    {
        ScopedEnv home("TOMELET_HOME", std::nullopt);
        // The user's data directory is shared by programs, so "tomelet" is added to it.
        ScopedEnv data("XDG_DATA_HOME", m_root.path().toUtf8() + "/xdg");
        EXPECT_EQ(programHomePath(), m_root.path() + "/xdg/tomelet");
    }
    {
        // An empty TOMELET_HOME counts as unset.
        ScopedEnv home("TOMELET_HOME", "");
        ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(programHomePath(), QDir::homePath() + "/.local/share/tomelet");
    }
}

// Restores the current directory that a start-up changes.
class EnterProgramHome : public ProgramHomeTest {
protected:
    // TearDown runs before m_root is destroyed, so the process has left the temporary directory
    // when it is deleted.
    void TearDown() override { QDir::setCurrent(m_previous); }
    // Taken when the fixture is built, before the test body can change the directory.
    QString m_previous = QDir::currentPath();
};

TEST_F(EnterProgramHome, InstalledReaderWorksInItsPreparedHome) {
    ScopedEnv env("TOMELET_HOME", home().toUtf8());
    const HomeStartResult result = enterProgramHome(dataDir());
    ASSERT_EQ(result.outcome, HomeStart::Entered) << result.error.toStdString();
    EXPECT_EQ(result.home, home());
    EXPECT_EQ(QDir::currentPath(), home());
    // The relative name finds the copy only if the current directory really is the home.
    EXPECT_EQ(readBytes("open.bmp"), readBytes(bitmap("open.bmp")));
}

TEST_F(EnterProgramHome, ReaderOutsideAnInstallationStaysInTheCurrentDirectory) {
    ScopedEnv env("TOMELET_HOME", home().toUtf8());
    // No such folder exists, and that alone marks the reader as not installed, even though
    // TOMELET_HOME is set.
    const HomeStartResult result = enterProgramHome(m_root.path() + "/build/../share/tomelet-none");
    EXPECT_EQ(result.outcome, HomeStart::NotInstalled);
    EXPECT_EQ(QDir::currentPath(), m_previous);
    // Staying outside must leave no trace: the home is not even created.
    EXPECT_FALSE(QFile::exists(home()));
}

TEST_F(EnterProgramHome, HomeThatCannotBePreparedIsToldAndNotEntered) {
    writeBytes(m_root.path() + "/file", "x");
    // The home path is itself a regular file, so it cannot become a directory.
    ScopedEnv env("TOMELET_HOME", m_root.path().toUtf8() + "/file");
    const HomeStartResult result = enterProgramHome(dataDir());
    EXPECT_EQ(result.outcome, HomeStart::Failed);
    // The message is a fixed sentence, a carriage return and then the reason, which names the
    // path.
    EXPECT_TRUE(result.error.startsWith("The program directory cannot be prepared.\r"))
        << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(m_root.path() + "/file")) << result.error.toStdString();
    EXPECT_EQ(QDir::currentPath(), m_previous);
}

}  // namespace
}  // namespace tomelet
