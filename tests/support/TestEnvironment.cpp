/*
 * Gives each test its own home folder and puts the environment back afterwards. SetUp saves HOME
 * and XDG_CONFIG_HOME before changing them, and TearDown undoes the steps with the store gone
 * before its folder. No store exists until a test calls freshPrefs, which needs the temporary home
 * in place.
 */
#include "support/TestEnvironment.h"

#include "core/base/AppIdentity.h"
#include "core/base/AtomicFile.h"
#include "core/base/Clock.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/find.h"

#include <QDir>
#include <QFile>

namespace tallyfox::test {

void resetGlobals()
{
    clock::setNowForTesting(QDateTime());
    gPrefs = nullptr;
    resetOutputDateFormatters();
    resetScanCounters();
    AtomicFile::clearInjectedFailuresForTesting();
}

void IsolatedTest::SetUp()
{
    m_home = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_home->isValid());
    m_savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // The store's folder follows HOME only while XDG_CONFIG_HOME is unset.
    m_savedConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                            ? std::optional<QByteArray>(qgetenv("XDG_CONFIG_HOME"))
                            : std::nullopt;
    qunsetenv("XDG_CONFIG_HOME");
    resetGlobals();
}

void IsolatedTest::TearDown()
{
    // Clears gPrefs while the store it points to still exists; the other way round it would dangle
    // for a moment.
    resetGlobals();
    m_prefs.reset();
    qputenv("HOME", m_savedHome);
    if (m_savedConfigHome)
        qputenv("XDG_CONFIG_HOME", *m_savedConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    m_home.reset();
}

ZuPrefs& IsolatedTest::freshPrefs()
{
    // A second call destroys the previous store, so references kept from an earlier call become
    // invalid.
    m_prefs = std::make_unique<ZuPrefs>(applicationIdentifier());
    gPrefs = m_prefs.get();
    return *m_prefs;
}

QString IsolatedTest::homeFile(const QString& relative) const
{
    return m_home->path() + u'/' + relative;
}

QString dataPath(const QString& relative)
{
    return QStringLiteral(TALLYFOX_TEST_DATA) + u'/' + relative;
}

QString corpusPath(const QString& relative)
{
    return QStringLiteral(TALLYFOX_CORPUS) + u'/' + relative;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tallyfox::test
