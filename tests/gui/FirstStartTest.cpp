/*
 * Runs the first start against real alert windows and checks what it asks and what it leaves in
 * the preferences store. answerInOrder starts a timer that presses the buttons, and it has to be
 * called before startUp, which waits in each alert. The timer records the texts of every alert in
 * shown, which the test compares afterwards with the expected notice and question.
 */
#include "core/app/Startup.h"

#include "core/base/AppIdentity.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "gui/app/QtPrompts.h"
#include "support/TestEnvironment.h"

#include "GuiTestHelpers.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace tallyfox;
using namespace Qt::StringLiterals;

class FirstStartTest : public test::IsolatedTest {
protected:
    // Answers the alerts as they come, each with the button of that title, and notes their
    // messages and texts.
    void answerInOrder(const QStringList& buttons)
    {
        // Kept in a member because the timer goes on using the list after this function has
        // returned.
        m_answers = buttons;
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, qApp, [this, timer] {
            auto* box = qobject_cast<QMessageBox*>(test::visibleWindow(u"alert"_s));
            // An alert can still be visible at the next tick, 10 ms later; remembering the last
            // one keeps it from using up two answers.
            if (!box || box == m_lastBox)
                return;
            m_lastBox = box;
            shown.append({box->text(), box->informativeText()});
            const QString title = m_answers.takeFirst();
            for (QAbstractButton* button : box->buttons()) {
                // If no button has the title, nothing is pressed and the alert stays open.
                if (button->text() == title)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
            if (m_answers.isEmpty()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start(10);
    }

    QtPrompts windows;
    QList<std::pair<QString, QString>> shown;

private:
    QStringList m_answers;
    QMessageBox* m_lastBox = nullptr;
};

// Nothing here checks for updates, so there is no question about it.
TEST_F(FirstStartTest, theNoticeAndTheQuestionComeInRealWindowsAndTheStoreIsWritten)
{
    answerInOrder({u"OK"_s, u"Just Convert"_s});
    const std::unique_ptr<ZuPrefs> store = startUp(windows);

    // A hard stop, since the lines below index into the list.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].first, u"Tallyfox First Run"_s);
    EXPECT_EQ(shown[0].second, displayText(settings::firstRunText));
    EXPECT_EQ(shown[1].first, u"Tallyfox Primary Usage?"_s);

    EXPECT_TRUE(QFile::exists(ZuPrefs::pathForIdentifier(applicationIdentifier())));
    EXPECT_EQ(store->objectForKey(options::listKey).toList(),
              (QVariantList{options::dontAddCategories, options::textConfirmAllTransactions,
                            options::converted22, options::accountsInCategories}));
    EXPECT_FALSE(store->objectForKey(settings::checkForUpdates).isValid());
}
