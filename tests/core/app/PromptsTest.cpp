/*
 * Checks what the user is shown, and what becomes of the answers, for three kinds of prompt: the
 * status alert with its sheet, the warning about a transaction, and the question asked on cancel.
 * A test queues the scripted user's answers first, calls the code, and then reads back what that
 * user recorded. Some answers are remembered in the preferences, so the tests that look there
 * begin with freshPrefs(); what an earlier test stored would upset their counts and lists.
 */
#include "core/prefs/CancelConfirm.h"
#include "core/informat/ErrorWarning.h"
#include "core/app/StatusAlert.h"

#include "core/base/AppIdentity.h"
#include "core/informat/Formats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/ZuPrefs.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QFile>

using namespace tallyfox;
using namespace Qt::StringLiterals;

class PromptsTest : public test::IsolatedTest {
protected:
    // Hands out the queued answers in order and records what was shown. GoogleTest makes a new
    // fixture for each test, so no unused answer reaches the next one.
    test::ScriptedPrompts user;
};

// --- the status alert ------------------------------------------------------------------------

TEST(FormatWithArgument, fillsTheOnePlaceholderAndLeavesCompleteTextsAlone)
{
    // An argument that is absent differs from one that is null: std::nullopt leaves the text
    // untouched, while QString() is still put in and gives two bare quotes. With an argument, "%%"
    // becomes one percent sign, and a percent sign followed by something else stays as it is.
    const struct {
        QString format;
        std::optional<QString> argument;
        QString text;
    } cases[] = {
        {u"File \"%@\" contains no transactions."_s, u"june.qif"_s,
         u"File \"june.qif\" contains no transactions."_s},
        {u"%@ is not readable."_s, u"The clipboard"_s, u"The clipboard is not readable."_s},
        {u"Reached 100% of %@"_s, u"x"_s, u"Reached 100% of x"_s},
        {u"100%% of %@"_s, u"the file"_s, u"100% of the file"_s},
        {u"\"%@\""_s, QString(), u"\"\""_s},
        // An argument is put in as it is, never read as a format itself.
        {u"Name: %@."_s, u"50%@ off"_s, u"Name: 50%@ off."_s},
        // A complete text is shown verbatim, percent signs and all.
        {u"Finished Processing 3 Transactions (100%)"_s, std::nullopt,
         u"Finished Processing 3 Transactions (100%)"_s},
        {u"A %@ that stays"_s, std::nullopt, u"A %@ that stays"_s},
        {u"Ends with %"_s, u"x"_s, u"Ends with %"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatWithArgument(c.format, c.argument), c.text) << c.format.toStdString();
}

TEST_F(PromptsTest, theStatusAlertEndsTheSessionBeforeItShowsItsText)
{
    // Holds the number of alerts already shown at each call of the callback. The expected list {0}
    // proves that it ran once and that it ran first; a call after the alert would have added 1.
    QList<qsizetype> alertsWhenTheSessionEnded;
    SessionStatusAlert statusAlert(
        user, [this, &alertsWhenTheSessionEnded] { alertsWhenTheSessionEnded.append(user.alerts.size()); });
    statusAlert.title(u"Invalid File"_s, u"File \"%@\" is not a QIF file."_s, u"a.qif"_s);
    EXPECT_EQ(alertsWhenTheSessionEnded, (QList<qsizetype>{0}));
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts[0].message, u"Invalid File"_s);
    EXPECT_EQ(user.alerts[0].informativeText, u"File \"a.qif\" is not a QIF file."_s);
    EXPECT_TRUE(user.alerts[0].buttons.isEmpty());
}

TEST_F(PromptsTest, theInformationalSheetShowsTheFormattedTextAndEndsNothing)
{
    bool sessionEnded = false;
    // A callback that ends the session is at hand while the sheet is shown, so the flag would
    // catch one that was run.
    SessionStatusAlert statusAlert(user, [&sessionEnded] { sessionEnded = true; });
    ZuBeginOkAlertSheet(user, u"Wrong Selection"_s, u"\"%@\" is not a date."_s, u"Amount"_s);
    ASSERT_EQ(user.sheets.size(), 1);
    EXPECT_EQ(user.sheets[0].message, u"Wrong Selection"_s);
    EXPECT_EQ(user.sheets[0].informativeText, u"\"Amount\" is not a date."_s);
    EXPECT_TRUE(user.alerts.isEmpty());
    EXPECT_FALSE(sessionEnded);
}

// --- the transaction warning -----------------------------------------------------------------

namespace {
// Has no "dontWarn" entry, so a warning about this format is shown until the switch has been
// answered.
QVariantMap bankFormat()
{
    return {{u"Name"_s, u"My Bank"_s}, {u"DateDelimiter"_s, u"/"_s}};
}
} // namespace

TEST_F(PromptsTest, theWarningShowsItsTextsAndAnswersTheButton)
{
    ErrorWarning warning(user);
    // The first value is the button, true for the one that skips; the second is the do-not-warn
    // switch.
    user.answerWarning({true, false});
    user.answerWarning({false, false});
    EXPECT_TRUE(warning.format(bankFormat(), u"No amount"_s, u"01/02 COFFEE"_s, u"Skip Transaction"_s));
    EXPECT_FALSE(warning.format(std::nullopt, u"No date"_s, u"COFFEE 2.50"_s, u"Skip Transaction"_s));
    ASSERT_EQ(user.warnings.size(), 2);
    EXPECT_EQ(user.warnings[0].message, u"No amount"_s);
    EXPECT_EQ(user.warnings[0].text, u"01/02 COFFEE"_s);
    EXPECT_EQ(user.warnings[0].defaultButtonTitle, u"Skip Transaction"_s);
    // The do-not-warn switch is offered only when a format could keep the answer.
    EXPECT_TRUE(user.warnings[0].showDontWarnSwitch);
    EXPECT_FALSE(user.warnings[1].showDontWarnSwitch);
}

TEST_F(PromptsTest, dontWarnOnceSilencesThisReadingAndStoresTheFormatForLaterReadings)
{
    // The count of formats below is exact, so the store must start without any.
    freshPrefs();
    ErrorWarning warning(user);

    user.answerWarning({true, true});
    EXPECT_TRUE(warning.format(bankFormat(), u"No amount"_s, u"t1"_s, u"Skip Transaction"_s));
    // The input format store keeps the format with its "dontWarn" entry.
    ASSERT_EQ(Formats().numberOfFormats(), 1);
    const std::optional<InputFormatRecord> stored = Formats().formatForName(u"My Bank"_s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(u"dontWarn"_s), QVariant(true));
    // Qt compares numeric variants by value, so a stored 1 would equal true as well; the type has
    // to be checked apart.
    EXPECT_EQ(stored->value(u"dontWarn"_s).typeId(), QMetaType::Bool);
    EXPECT_EQ(stored->value(u"DateDelimiter"_s), QVariant(u"/"_s));

    // The rest of this reading: every warning answers skip at once.
    EXPECT_TRUE(warning.dontWarn());
    EXPECT_TRUE(warning.format(bankFormat(), u"No amount"_s, u"t2"_s, u"Skip Transaction"_s));
    EXPECT_TRUE(warning.format(std::nullopt, u"No amount"_s, u"t3"_s, u"Skip Transaction"_s));
    EXPECT_EQ(user.warnings.size(), 1);

    // A later reading starts with reset: the stored format stays silent, another one warns.
    warning.reset();
    // The stored copy is silent through its own entry, as reset() has cleared the switch.
    EXPECT_TRUE(warning.format(*stored, u"No amount"_s, u"t4"_s, u"Skip Transaction"_s));
    EXPECT_EQ(user.warnings.size(), 1);
    user.answerWarning({false, false});
    // This map has the stored format's name but no "dontWarn" entry, and the warning is shown: the
    // map passed in decides, not the record in the store.
    EXPECT_FALSE(warning.format(bankFormat(), u"No amount"_s, u"t5"_s, u"Skip Transaction"_s));
    EXPECT_EQ(user.warnings.size(), 2);
    EXPECT_EQ(Formats().numberOfFormats(), 1);
}

TEST_F(PromptsTest, dontWarnWithCancelStillCancelsAndWithoutAFormatStoresNothing)
{
    freshPrefs();
    ErrorWarning warning(user);
    user.answerWarning({false, true});
    // The switch does not turn a cancel into a skip. Without a format there is nothing to store,
    // yet the rest of this reading is silenced.
    EXPECT_FALSE(warning.format(std::nullopt, u"No date"_s, u"x"_s, u"Skip Transaction"_s));
    EXPECT_EQ(Formats().numberOfFormats(), 0);
    EXPECT_TRUE(warning.dontWarn());
}

TEST_F(PromptsTest, aFormatWithADontWarnEntryIsNeverWarnedAbout)
{
    ErrorWarning warning(user);
    QVariantMap format = bankFormat();
    format.insert(u"dontWarn"_s, false); // the entry counts by its presence
    EXPECT_TRUE(warning.format(format, u"No amount"_s, u"x"_s, u"Skip Transaction"_s));
    EXPECT_TRUE(user.warnings.isEmpty());
}

// --- the cancel question ---------------------------------------------------------------------

class CancelConfirmTest : public PromptsTest {
protected:
    // Fresh preferences hold no option list at all, which is not the same as an empty one; the
    // last test depends on it.
    void SetUp() override
    {
        PromptsTest::SetUp();
        freshPrefs();
    }
    // Replaces the whole list, so no option is left over from an earlier case.
    void setOptions(const QVariantList& list) { gPrefs->setObject(list, options::listKey); }
};

TEST_F(CancelConfirmTest, theOptionsAnswerWithoutAskingAndJustStopWins)
{
    // The third case lists justFinishLater first, so justStop wins by precedence and not by its
    // place in the list.
    const struct {
        QVariantList list;
        CancelAnswer answer;
    } cases[] = {
        {{options::justStop}, CancelAnswer::Stop},
        {{options::justFinishLater}, CancelAnswer::FinishLater},
        {{options::justFinishLater, options::justStop}, CancelAnswer::Stop},
    };
    for (const auto& c : cases) {
        setOptions(c.list);
        EXPECT_EQ(CancelConfirm::cancelConfirm(user), c.answer);
    }
    EXPECT_EQ(user.cancelSheets, 0);
}

TEST_F(CancelConfirmTest, withoutTheOptionsTheSheetAnswers)
{
    // An option of older versions is not consulted.
    setOptions({options::converted22, options::dontConfirmCancel});
    for (const CancelAnswer answer :
         {CancelAnswer::Stop, CancelAnswer::FinishLater, CancelAnswer::FinishNow}) {
        user.answerCancel({answer, false, false});
        EXPECT_EQ(CancelConfirm::cancelConfirm(user), answer);
    }
    EXPECT_EQ(user.cancelSheets, 3);
    EXPECT_EQ(gPrefs->objectForKey(options::listKey).toList(),
              (QVariantList{options::converted22, options::dontConfirmCancel}));
}

TEST_F(CancelConfirmTest, theSheetsSwitchesTurnTheOptionsOnUntilTheStoreIsWritten)
{
    setOptions({options::converted22});
    // The second value is the switch for stopping, the third the one for finishing later. A switch
    // acts from the next question on: this call still returns FinishNow.
    user.answerCancel({CancelAnswer::FinishNow, false, true});
    EXPECT_EQ(CancelConfirm::cancelConfirm(user), CancelAnswer::FinishNow);
    EXPECT_EQ(gPrefs->objectForKey(options::listKey).toList(),
              (QVariantList{options::converted22, options::justFinishLater}));
    EXPECT_FALSE(QFile::exists(gPrefs->prefsPath())); // written by the next synchronize

    // From now on the question is not asked.
    EXPECT_EQ(CancelConfirm::cancelConfirm(user), CancelAnswer::FinishLater);
    EXPECT_EQ(user.cancelSheets, 1);

    // Writing the list anew drops justFinishLater, which would otherwise answer before the sheet
    // could.
    setOptions({options::converted22});
    user.answerCancel({CancelAnswer::Stop, true, false});
    EXPECT_EQ(CancelConfirm::cancelConfirm(user), CancelAnswer::Stop);
    EXPECT_TRUE(Preferences::isOn(options::justStop));
}

TEST_F(CancelConfirmTest, withoutAnOptionListTheSwitchesChangeNothing)
{
    // Both switches are on, but there is no list to add them to, and none is created.
    user.answerCancel({CancelAnswer::FinishLater, true, true});
    EXPECT_EQ(CancelConfirm::cancelConfirm(user), CancelAnswer::FinishLater);
    EXPECT_FALSE(gPrefs->objectForKey(options::listKey).isValid());
}
