/*
 * Sets up the state the controller tests start from: a real Controller over a scripted window,
 * scripted prompts and panels, launched once its preferences are stored. A test first scripts the
 * answers it expects to need, then hands over a file or clipboard text, and reads the outcome from
 * the window's state, the recorded alerts or the session. Settings travel through gPrefs, so a
 * helper that changes them has to run before the step that reads them.
 */
#pragma once

#include "ScriptedMainWindow.h"

#include "core/app/Controller.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "support/QtPrinters.h"
#include "support/SessionTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <ostream>

// Readable failure messages for the lists of texts the session's tests compare.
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
class ControllerTest : public SessionTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before anything here touches gPrefs, user or panels, none of which
        // this class declares.
        SessionTest::SetUp();
        gPrefs->setObject(QVariantList{QStringLiteral("Food"), QStringLiteral("Auto:Fuel")},
                          listKey::categories);
        gPrefs->setObject(QVariantList{}, options::listKey);
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        OutputFormats().awakeFromNib();
        // The preferences above are stored before the controller is built and launched, so
        // whatever it reads at launch is already there.
        controller = std::make_unique<Controller>(&window, *user, *panels);
        controller->applicationDidFinishLaunching();
    }
    void TearDown() override
    {
        // The controller was given references to *user and *panels, so it is destroyed before the
        // base class tears down.
        controller.reset();
        SessionTest::TearDown();
    }

    // ---- The store ----

    void setOptions(const QStringList& names)
    {
        // Replaces the whole list: an option set earlier in the test is off again unless it is
        // named here too.
        QVariantList list;
        for (const QString& name : names)
            list.append(name);
        gPrefs->setObject(list, options::listKey);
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
        // insert() overwrites a key that is there, so a test names only the fields that differ
        // from the defaults above.
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            record.insert(it.key(), it.value());
        gPrefs->setObject(record, settings::controlSettings);
    }

    // ---- Input ----

    // Hands a file to the application, as a drop or the command line does.
    bool open(const QString& name, const QString& content)
    {
        // The result tells whether the hand-over was accepted, not whether the file was read: a
        // missing file still gives true, a file offered during an open session false.
        return controller->application(writeFile(name, content));
    }
    void openClipboard(const QString& text)
    {
        window.clipboard = text;
        controller->processClipboard();
    }

    // ---- What the user saw ----

    const MainWindowState& shown() const { return window.state; }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const auto& alert : user->alerts)
            titles.append(alert.message);
        return titles;
    }

    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 4000)
    {
        // The limit is checked between rounds of events, and the condition is tested once more at
        // the end, so one that came true in the last round still counts.
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return condition();
    }

    // Declared before the controller, which keeps its address: members are destroyed in reverse
    // order, so the window goes last.
    ScriptedMainWindow window;
    std::unique_ptr<Controller> controller;
};

} // namespace tallyfox::test
