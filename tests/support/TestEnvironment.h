#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tallyfox {
class ZuPrefs;
}

namespace tallyfox::test {

// Resets every process-wide object of the program to its state at launch: the clock, the
// scanners' counters, the session globals. Called before each isolated test.
void resetGlobals();

// A test that runs in its own temporary home folder, so the store and every file the program
// writes stay away from the user's machine, with the globals reset and no store yet.
// XDG_CONFIG_HOME is unset for the test, so the store's folder is "<home>/.config/tallyfox".
class IsolatedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds `gPrefs` afresh from the files now in the temporary home.
    ZuPrefs& freshPrefs();

    QString homePath() const { return m_home->path(); }
    // A path under the temporary home.
    QString homeFile(const QString& relative) const;

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedHome;
    std::optional<QByteArray> m_savedConfigHome;
    std::unique_ptr<ZuPrefs> m_prefs;
};

// A fixture file under tests/data, and a file of the real-world corpus.
QString dataPath(const QString& relative);
QString corpusPath(const QString& relative);
QByteArray readFile(const QString& path);

} // namespace tallyfox::test
