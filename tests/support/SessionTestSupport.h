#pragma once

#include "core/app/StatusAlert.h"
#include "core/base/Clock.h"
#include "core/base/MacRoman.h"
#include "core/scan/FormatKeys.h"
#include "core/informat/Formats.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/ports/Ports.h"
#include "core/rules/RuleKeys.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <utility>

namespace tallyfox::test {

// What the session's tests share, with a scripted main window (tests/core/app) or the real one
// (tests/gui): a fresh store in a temporary home that names the home as the last folder, a fixed
// day (Friday 15 March 2024), scripted prompts and file panels, and the store and input helpers.
class SessionTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        gPrefs->setObject(homePath(), settings::lastRootDirectory);
        user = std::make_unique<ScriptedPrompts>();
        panels = std::make_unique<ScriptedFilePanels>();
        status = std::make_unique<SessionStatusAlert>(*user);
        ports = std::make_unique<Ports>(Ports{*user, *panels, *status});
    }
    void TearDown() override
    {
        ports.reset();
        status.reset();
        panels.reset();
        user.reset();
        IsolatedTest::TearDown();
    }

    // ---- The store ----

    static void setAccounts(const QList<std::pair<QString, QString>>& accounts)
    {
        QVariantList list;
        for (const auto& [name, type] : accounts)
            list.append(QVariantMap{{acct::name, name}, {acct::type, type}});
        gPrefs->setObject(list, listKey::accounts);
    }
    // A comma-separated input format of one transaction per line: date, description, amount,
    // recognised by `match`.
    static void addInputFormat(const QString& name, const QString& type, const QString& match)
    {
        Formats().addFormat({{informat::name, name},
                             {informat::formatType, type},
                             {informat::match, match},
                             {informat::oneTransactionPerLine, true},
                             {informat::fields, fieldkind::csv},
                             {informat::dateDelimiter, datedelimiter::slash},
                             {informat::dateStart, QStringLiteral("\n")},
                             {informat::dateEnd, QStringLiteral(",")},
                             {informat::date, qint64(0)},
                             {informat::description, qint64(1)},
                             {informat::credit, qint64(2)}});
    }

    // ---- Input ----

    // Writes a file under the home in Mac OS Roman, as the user's files are; answers its path.
    QString writeFile(const QString& name, const QString& content)
    {
        const QString path = homeFile(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toMacRoman(content));
        return path;
    }

    // ---- What the user was asked ----

    QString lastAlertTitle() const
    {
        return user->alerts.isEmpty() ? QString() : user->alerts.last().message;
    }
    QString lastAlertText() const
    {
        return user->alerts.isEmpty() ? QString() : user->alerts.last().informativeText;
    }

    std::unique_ptr<ScriptedPrompts> user;
    std::unique_ptr<ScriptedFilePanels> panels;
    // An information alert that ends no session (the session's tests have their controller's).
    std::unique_ptr<SessionStatusAlert> status;
    std::unique_ptr<Ports> ports;
};

// A small bank QIF file: two transactions.
inline const QString bankQIF = QStringLiteral("!Type:Bank\n"
                                              "D3/1/2024\nT-12.50\nPCOFFEE SHOP\n^\n"
                                              "D3/4/2024\nT1500.00\nPPAYROLL\n^\n");

} // namespace tallyfox::test
