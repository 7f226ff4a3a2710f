#pragma once

#include "ScriptedMainWindow.h"

#include "core/app/Controller.h"
#include "core/app/SessionGlobals.h"
#include "core/base/Clock.h"
#include "core/base/MacRoman.h"
#include "core/informat/FormatKeys.h"
#include "core/informat/Formats.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages for the texts the session's tests compare.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *os << '}';
}

namespace tallyfox::test {

// A session over a fresh store (with a category list and the QIF output format, a fixed day:
// Friday 15 March 2024), a scripted main window, scripted prompts and file panels.
class ControllerTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        gPrefs->setObject(QVariantList{QStringLiteral("Food"), QStringLiteral("Auto:Fuel")},
                          listKey::categories);
        gPrefs->setObject(QVariantList{}, options::listKey);
        gPrefs->setObject(homePath(), settings::lastRootDirectory);
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        OutputFormats().awakeFromNib();
        user = std::make_unique<ScriptedPrompts>();
        panels = std::make_unique<ScriptedFilePanels>();
        controller = std::make_unique<Controller>(&window);
        controller->applicationDidFinishLaunching();
    }
    void TearDown() override
    {
        controller.reset();
        panels.reset();
        user.reset();
        IsolatedTest::TearDown();
    }

    // ---- The store ----

    void setOptions(const QStringList& names)
    {
        QVariantList list;
        for (const QString& name : names)
            list.append(name);
        gPrefs->setObject(list, options::listKey);
    }
    void setAccounts(const QList<std::pair<QString, QString>>& accounts)
    {
        QVariantList list;
        for (const auto& [name, type] : accounts)
            list.append(QVariantMap{{acct::name, name}, {acct::type, type}});
        gPrefs->setObject(list, listKey::accounts);
    }
    // A delimited output format with the columns given (all present).
    void addOutputFormat(const QString& name, const QString& type, bool comma, const QStringList& columns)
    {
        QVariantList order;
        QVariantList present;
        for (const QString& column : columns) {
            order.append(column);
            present.append(true);
        }
        OutputFormats().addFormat({{outformat::name, name},
                                   {outformat::type, type},
                                   {outformat::separator, comma ? outformat::comma : outformat::tab},
                                   {outformat::amount, outformat::oneAmount},
                                   {outformat::order, order},
                                   {outformat::present, present}});
    }
    // A comma-separated bank format: date, description, amount, after a header row.
    void addInputFormat(const QString& name, const QString& type, const QString& match)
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
    void setRunSettings(const QVariantMap& changes)
    {
        QVariantMap record = {
            {QStringLiteral("whichTransactions"), qint64(0)},
            {QStringLiteral("dateFrom"), clock::now()},
            {QStringLiteral("dateTo"), clock::now()},
            {QStringLiteral("outputDate"), clock::now()},
            {QStringLiteral("outputNumberString"), QString()},
            {QStringLiteral("outputFilePath"), QString()},
            {QStringLiteral("outputFormat"), QStringLiteral("QIF")},
            {QStringLiteral("inputQIFType"), qint64(0)},
        };
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            record.insert(it.key(), it.value());
        gPrefs->setObject(record, settings::controlSettings);
    }

    // ---- Input ----

    QString writeFile(const QString& name, const QString& content)
    {
        const QString path = homeFile(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toMacRoman(content));
        return path;
    }
    // Hands a file to the application, as a drop or the command line does.
    bool open(const QString& name, const QString& content)
    {
        return controller->application(writeFile(name, content));
    }
    void openClipboard(const QString& text)
    {
        window.clipboard = text;
        controller->processClipboard();
    }

    // ---- What the user saw ----

    const MainWindowState& shown() const { return window.state; }
    QString lastAlertTitle() const
    {
        return user->alerts.isEmpty() ? QString() : user->alerts.last().message;
    }
    QString lastAlertText() const
    {
        return user->alerts.isEmpty() ? QString() : user->alerts.last().informativeText;
    }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const auto& alert : user->alerts)
            titles.append(alert.message);
        return titles;
    }

    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 4000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return condition();
    }

    ScriptedMainWindow window;
    std::unique_ptr<ScriptedPrompts> user;
    std::unique_ptr<ScriptedFilePanels> panels;
    std::unique_ptr<Controller> controller;
};

// A small bank QIF file: two transactions.
inline const QString bankQIF = QStringLiteral("!Type:Bank\n"
                                              "D3/1/2024\nT-12.50\nPCOFFEE SHOP\n^\n"
                                              "D3/4/2024\nT1500.00\nPPAYROLL\n^\n");

} // namespace tallyfox::test
