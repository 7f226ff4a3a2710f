#pragma once

// The help viewer under test: a private runtime folder for each test, the built viewer, and
// what the running viewer says it shows, asked over its socket.

#include "help/ViewerFolder.h"
#include "help/ViewerProtocol.h"
#include "help/ViewerSettings.h"
#include "help/ZuHelp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <csignal>
#include <sys/types.h>

namespace tallyfox::test {

// Polls `done` while the event loop runs, for up to `ms` milliseconds.
inline bool waitUntil(const std::function<bool()>& done, int ms = 10000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Whether the process runs; one that has ended but is not reaped yet does not.
inline bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        // Without /proc the system is asked whether the process exists (signal 0 sends nothing).
        return !QFile::exists(QStringLiteral("/proc/self")) && ::kill(pid_t(pid), 0) == 0;
    }
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() && line.at(end + 2) != 'Z' && line.at(end + 2) != 'X';
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Its own runtime folder (so its own viewer), the built viewer, and an application package whose
// book is the built help book. Any viewer seen is asked to quit at the end.
class ViewerEnvironment {
protected:
    void startViewerEnvironment()
    {
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_runtimeVariable =
            std::make_unique<ScopedEnvironment>("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        m_viewerVariable = std::make_unique<ScopedEnvironment>("PAGELAMP", QByteArray(TALLYFOX_PAGELAMP));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            m_platform = std::make_unique<ScopedEnvironment>("QT_QPA_PLATFORM", QByteArray("offscreen"));
        m_savedBundle = ZuHelp::mainBundle();
        ZuHelp::setMainBundle(
            {{{QStringLiteral("CFBundleHelpBookFolder"), QStringLiteral(TALLYFOX_HELP_BOOK_FOLDER)}},
             QStringLiteral(TALLYFOX_HELP_RESOURCES),
             QByteArray("icon bytes")});
        const auto folder = helpviewer::viewerFolder();
        ASSERT_TRUE(folder);
        m_folder = *folder;
    }
    void endViewerEnvironment()
    {
        // Every viewer this test started goes; a viewer answers its own quit.
        for (qint64 pid : std::as_const(m_viewers)) {
            SendAppleEventToApplication(kAEQuitApplication, quint64(pid));
            waitUntil([pid] { return !test::isRunning(pid); }, 5000);
        }
        ZuHelp::setMainBundle(m_savedBundle);
        m_platform.reset();
        m_viewerVariable.reset();
        m_runtimeVariable.reset();
    }

    QString folder() const { return m_folder; }
    QString settingsFile() const { return helpviewer::settingsPath(m_folder); }
    QString bookFolder() const
    {
        return QStringLiteral(TALLYFOX_HELP_RESOURCES "/" TALLYFOX_HELP_BOOK_FOLDER);
    }

    std::optional<quint64> storedProcessNumber() const
    {
        return helpviewer::ViewerSettings(m_folder, helpviewer::ViewerSettings::Access::Read).processNumber();
    }
    QVariant storedValue(const QString& key) const
    {
        return helpviewer::ViewerSettings(m_folder, helpviewer::ViewerSettings::Access::Read).value(key);
    }
    void storeValue(const QString& key, const QVariant& value) const
    {
        helpviewer::ViewerSettings settings(m_folder, helpviewer::ViewerSettings::Access::Write);
        settings.setValue(key, value);
        settings.synchronize();
    }

    // What the viewer of that process says it shows; nothing when no viewer of ours answers.
    std::optional<QJsonObject> showing(qint64 pid) const
    {
        const auto connection = helpviewer::ViewerConnection::open(m_folder, pid, 500);
        if (!connection)
            return std::nullopt;
        return connection->request({{helpviewer::message::query, helpviewer::message::showing}});
    }
    // Waits for the viewer named in the settings file to show `page` at `anchor`; answers its
    // process number (0 when that did not happen).
    qint64 viewerShowing(const QString& page, const QString& anchor = QString())
    {
        qint64 found = 0;
        waitUntil([&] {
            const auto number = storedProcessNumber();
            if (!number)
                return false;
            const auto answer = showing(qint64(*number));
            if (!answer)
                return false;
            if (!m_viewers.contains(qint64(*number)))
                m_viewers.append(qint64(*number));
            if (answer->value(helpviewer::message::page).toString() != page ||
                answer->value(helpviewer::message::anchor).toString() != anchor)
                return false;
            found = qint64(*number);
            return true;
        });
        return found;
    }
    // A process that has ended but not been reaped yet counts as gone.
    static bool isRunning(qint64 pid) { return test::isRunning(pid); }

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<ScopedEnvironment> m_runtimeVariable;
    std::unique_ptr<ScopedEnvironment> m_viewerVariable;
    std::unique_ptr<ScopedEnvironment> m_platform;
    ZuHelpBundle m_savedBundle;
    QString m_folder;
    QList<qint64> m_viewers;
};

class ViewerTest : public ::testing::Test, protected ViewerEnvironment {
protected:
    void SetUp() override { startViewerEnvironment(); }
    void TearDown() override { endViewerEnvironment(); }
};

} // namespace tallyfox::test
