/*
 * Checks what the main window shows and allows for different inputs, and how the run settings
 * remembered in the preferences fill it in. A test stores its options, accounts, formats or
 * settings first, since the window is filled in when the input is opened; it then opens a file
 * through the controller and reads the resulting window state. Where one test opens several
 * inputs, cancel() ends the session in between. Today is 3/15/2024 in these tests, which is where
 * that date comes from when nothing has set it.
 */
#include "ControllerTestSupport.h"

#include "core/prefs/KeyedArchive.h"
#include "core/prefs/OutputDates.h"
#include "core/session/Intake.h"
#include "support/ScriptedPrompts.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

using RunSettingsTest = test::ControllerTest;

namespace {

// Delimited text with a heading row and one transaction. Such an input cannot be processed until
// the input format field holds the name of a stored format.
const QString csvText = u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s;

// Builds a dictionary that is accepted as it stands, so a test can spoil one entry and know the
// cause of a refusal. The saved text picks the branch: QIF text gives the continuation layout,
// delimited text the normal layout with an input format to name, and empty text an alert that
// there is nothing to process.
QVariantMap continuationData(const QString& savedText)
{
    // The index points into the "qif" list, which has one entry, so 0 is in range and the 7 of a
    // later test is not.
    return {
        {u"qif"_s, QVariantList{QVariantMap{{u"date"_s, u"3/1/2024"_s}, {u"amount"_s, u"-4.50"_s}}}},
        {u"fileAsString"_s, savedText},
        {u"currentTransactionIndex"_s, qint64(0)},
        {u"numberOfTransactionsAppended"_s, qint64(0)},
        {u"outputFormatText"_s, u"QIF"_s},
        {u"sameDateSwitch"_s, true},
        {u"sameNumberSwitch"_s, false},
        {u"outputDateString"_s, u"3/31/2024"_s},
        {u"outputNumberString"_s, u"1001"_s},
        {u"account"_s, u"Checking"_s},
    };
}

} // namespace

// ---- The window's layouts ----

TEST_F(RunSettingsTest, anOrdinaryInputShowsTheNormalLayout)
{
    open(u"june.qif"_s, test::bankQIF);
    const MainWindowState& s = shown();
    EXPECT_TRUE(s.helpButtonInput && s.helpButtonAccount && s.helpButtonTransactions && s.helpButtonOutput);
    EXPECT_FALSE(s.helpButtonContinuation);
    EXPECT_FALSE(s.continuationWarning);
    EXPECT_TRUE(s.transactionsNormal);
    EXPECT_FALSE(s.transactionsContinuation);
    EXPECT_TRUE(s.outputFormatText.shown);
    EXPECT_FALSE(s.outputFormatFixed.shown);
    EXPECT_TRUE(s.outputDateString.editable);
    EXPECT_TRUE(s.outputNumberString.editable);
    EXPECT_TRUE(s.sameDateSwitch.enabled);
    EXPECT_TRUE(s.sameNumberSwitch.enabled);
    EXPECT_FALSE(s.outputFormatPrompt2);
    EXPECT_FALSE(s.extractFormatPrompt2);
    EXPECT_EQ(s.inputFrom, u"june.qif"_s);
    // QIF without the append option: the account is for the finance program to name.
    EXPECT_FALSE(s.quickenAccountText.shown);
    EXPECT_EQ(s.quickenAccountFixed,
              (LabelState{true, u"(Specify proper account in your financial software.)"_s}));
    // QIF output without appending needs neither an account nor a stored format, so the run can
    // start at once.
    EXPECT_TRUE(s.processTheTransactionsButton);
}

TEST_F(RunSettingsTest, aContinuationShowsItsSettingsReadOnly)
{
    const QString path = homeFile(u"june.qifk"_s);
    ASSERT_TRUE(KeyedArchive::writeFile(path, continuationData(u"!Type:Bank\n"_s)));
    EXPECT_TRUE(controller->application(path));
    // A refused file leaves its reason in an alert, so the failure message prints that text.
    ASSERT_TRUE(controller->session().processing) << lastAlertText().toStdString();
    const MainWindowState& s = shown();
    EXPECT_EQ(controller->source(), u"Continuation file \"june.qifk\""_s);
    EXPECT_EQ(s.inputFrom, u"june.qifk"_s);
    EXPECT_FALSE(s.helpButtonInput || s.helpButtonAccount || s.helpButtonTransactions || s.helpButtonOutput);
    EXPECT_TRUE(s.helpButtonContinuation);
    EXPECT_TRUE(s.continuationWarning);
    EXPECT_FALSE(s.transactionsNormal);
    EXPECT_TRUE(s.transactionsContinuation);
    EXPECT_FALSE(s.quickenAccountText.shown);
    EXPECT_EQ(s.quickenAccountFixed, (LabelState{true, u"Checking"_s}));
    EXPECT_FALSE(s.outputFormatText.shown);
    EXPECT_EQ(s.outputFormatFixed, (LabelState{true, u"QIF"_s}));
    EXPECT_FALSE(s.outputFormatPrompt1 || s.outputFormatPrompt2);
    // The values are shown, editable and text. The saved 3/31/2024 differs from today's date, so
    // it can only have come from the file.
    EXPECT_EQ(s.outputDateString, (FieldState{true, false, u"3/31/2024"_s}));
    EXPECT_EQ(s.outputNumberString, (FieldState{true, false, u"1001"_s}));
    // The values are shown, enabled and on: both switches can be seen but not used, and they keep
    // the saved true and false.
    EXPECT_EQ(s.sameDateSwitch, (SwitchState{true, false, true}));
    EXPECT_EQ(s.sameNumberSwitch, (SwitchState{true, false, false}));
    EXPECT_FALSE(s.qifTypePopUp);
    EXPECT_FALSE(s.dontTreatAsQIFButton);
    EXPECT_TRUE(s.processTheTransactionsButton);
    // Off although a session is open; with an ordinary input this command would be on.
    EXPECT_FALSE(controller->validateMenuItem(MenuCommand::continueFromWhereIStoppedLastTime));
    // The switches cannot be changed.
    controller->setSameDateSwitch(false);
    EXPECT_TRUE(shown().sameDateSwitch.on);

    // The next ordinary input has the normal layout again.
    controller->cancel();
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_TRUE(shown().transactionsNormal);
    EXPECT_FALSE(shown().continuationWarning);
    EXPECT_TRUE(shown().outputDateString.editable);
}

TEST_F(RunSettingsTest, aContinuationOfInvestmentQIFIsAcceptedAndSeveralAccountHeadersToo)
{
    // The text names two accounts, Brokerage and then Other. The account of the first header is
    // the one taken, and the second header does not make the file unusable.
    QVariantMap data = continuationData(u"!Account\nNBrokerage\nTPort\n^\n!Type:Invst\n!Account\nNOther\n"_s);
    data.remove(u"qif"_s);
    // The list stands under "iqif" in place of "qif". It is empty while the index is still 0, and
    // the file is accepted, so an index equal to the length of the list passes.
    data.insert(u"iqif"_s, QVariantList{});
    const QString path = homeFile(u"inv.qifk"_s);
    ASSERT_TRUE(KeyedArchive::writeFile(path, data));
    // The intake takes it, with the account of its first header, for a front end that converts
    // investments.
    Input input;
    // A result that tests as false means that the file was read; its content is then in input.
    ASSERT_FALSE(intake::readFile(path, input));
    test::ScriptedPrompts prompts;
    const intake::Result result = intake::classify(input, prompts);
    // The result may hold something other than a classification, and std::get would then throw, so
    // the kind is asserted first.
    ASSERT_TRUE(std::holds_alternative<intake::Classification>(result));
    EXPECT_EQ(std::get<intake::Classification>(result).accountType, InvestmentType);
    EXPECT_EQ(std::get<intake::Classification>(result).account, u"Brokerage"_s);
    // The desktop takes it in its continuation layout, to be resumed.
    controller->application(path);
    EXPECT_TRUE(controller->session().processing);
    EXPECT_TRUE(shown().continuationWarning);
    EXPECT_NE(lastAlertTitle(), u"Investment Transactions"_s);
}

TEST_F(RunSettingsTest, aContinuationWithDelimitedOutputTakesTheTextBranchInTheNormalLayout)
{
    // A continuation's QIF layout first, so that the text branch has something to undo.
    const QString qifPath = homeFile(u"a.qifk"_s);
    ASSERT_TRUE(KeyedArchive::writeFile(qifPath, continuationData(u"!Type:Bank\n"_s)));
    controller->application(qifPath);
    // Ends the first session but leaves its layout behind, which is what the second file has to
    // replace.
    controller->cancel();

    const QString path = homeFile(u"b.qifk"_s);
    // Same dictionary, but the saved text is not QIF, so it is read as delimited text. The "QIF"
    // and "Checking" saved beside it do not bring the continuation layout back.
    ASSERT_TRUE(KeyedArchive::writeFile(path, continuationData(u"3/1/2024,Coffee,-4.50\n"_s)));
    controller->application(path);
    ASSERT_TRUE(controller->session().processing) << lastAlertText().toStdString();
    EXPECT_TRUE(controller->doingExtract());
    EXPECT_TRUE(shown().transactionsNormal);
    EXPECT_FALSE(shown().continuationWarning);
    EXPECT_FALSE(shown().processTheTransactionsButton); // an input format must be named
}

TEST_F(RunSettingsTest, aContinuationThatHeldNoOutputHasNothingToProcess)
{
    const QString path = homeFile(u"empty.qifk"_s);
    // The dictionary is otherwise valid and its "qif" list even has an entry, but the saved text
    // is what gets processed. The alert is therefore about missing transactions and not about an
    // unreadable file.
    ASSERT_TRUE(KeyedArchive::writeFile(path, continuationData(QString())));
    controller->application(path);
    EXPECT_EQ(lastAlertTitle(), u"No Transactions"_s);
    EXPECT_EQ(lastAlertText(),
              u"Continuation file \"empty.qifk\" contains no QIF transactions to process."_s);
}

TEST_F(RunSettingsTest, aFileThatIsNotAContinuationIsRefusedAsSuch)
{
    // Each of the four dictionaries differs from a valid one in a single entry: an index past the
    // one-entry list, a count below zero, no list, and a number where the account's name belongs.
    QVariantMap badIndex = continuationData(u"!Type:Bank\n"_s);
    badIndex.insert(u"currentTransactionIndex"_s, qint64(7));
    QVariantMap negative = continuationData(u"!Type:Bank\n"_s);
    negative.insert(u"numberOfTransactionsAppended"_s, qint64(-1));
    QVariantMap noList = continuationData(u"!Type:Bank\n"_s);
    noList.remove(u"qif"_s);
    QVariantMap textAccount = continuationData(u"!Type:Bank\n"_s);
    textAccount.insert(u"account"_s, qint64(3));
    const QList<std::pair<const char*, QVariant>> cases = {
        {"indexBeyondTheList", badIndex},
        {"negativeCount", negative},
        {"noTransactionList", noList},
        {"accountOfTheWrongKind", textAccount},
        {"notADictionary", QVariantList{u"x"_s}},
    };
    for (const auto& [name, root] : cases) {
        SCOPED_TRACE(name);
        const QString path = homeFile(QString::fromLatin1(name) + u".qifk"_s);
        ASSERT_TRUE(KeyedArchive::writeFile(path, root));
        // Without this, a case that raised no alert would pass on the title left by the case
        // before it.
        user->alerts.clear();
        controller->application(path);
        EXPECT_EQ(lastAlertTitle(), u"Continuation File Not Read"_s);
        EXPECT_FALSE(controller->session().processing);
    }
    user->alerts.clear();
    // Good QIF, but the extension decides how the file is read: it must be a continuation, and
    // there is no falling back to an ordinary input.
    controller->application(writeFile(u"text.qifk"_s, u"!Type:Bank\nD1/2/24\nT5\n^\n"_s));
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Not Read"_s);
}

TEST_F(RunSettingsTest, theContinuationExtensionCountsOnlyInLowerCase)
{
    // The same kind of content that is refused under "qifk" opens here as an ordinary file,
    // because the extension is compared with its case.
    open(u"june.QIFK"_s, test::bankQIF);
    EXPECT_TRUE(controller->session().processing);
    EXPECT_FALSE(controller->continuationData().has_value());
    EXPECT_EQ(controller->source(), u"File \"june.QIFK\""_s);
}

// ---- The remembered run settings ----

TEST_F(RunSettingsTest, theWindowIsFilledInFromTheRememberedSettings)
{
    // The format has to be stored, and for bank inputs, before the file is opened; otherwise the
    // field would fall back to QIF.
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Description"_s, u"Amount"_s});
    // The value 2 stands for a date range, so the two date fields and the label between them are
    // shown. With 0 or 1 they are hidden.
    setRunSettings({{u"whichTransactions"_s, qint64(2)},
                    {u"dateFrom"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
                    {u"dateTo"_s, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
                    {u"outputDate"_s, u"2/29/2024"_s},
                    {u"outputNumberString"_s, u"77"_s},
                    {u"outputFormat"_s, u"Bank CSV"_s},
                    {u"inputQIFType"_s, qint64(2)}});
    open(u"june.qif"_s, test::bankQIF);
    const MainWindowState& s = shown();
    EXPECT_EQ(s.whichTransactions, 2);
    EXPECT_EQ(s.dateFromString, (FieldState{true, true, u"2/1/2024"_s}));
    EXPECT_EQ(s.dateToString, (FieldState{true, true, u"2/29/2024"_s}));
    EXPECT_TRUE(s.toLabel);
    EXPECT_FALSE(s.invalidRangeWarning);
    EXPECT_EQ(s.outputDateString.text, u"2/29/2024"_s);
    EXPECT_EQ(s.outputNumberString.text, u"77"_s);
    EXPECT_EQ(s.outputFormatText.text, u"Bank CSV"_s);
    EXPECT_EQ(s.inputQIFType.selected, 2);
}

TEST_F(RunSettingsTest, incompleteOrMissingSettingsAreReplacedByTheDefaults)
{
    // Stored directly with a single entry, so the set is incomplete. It is then replaced as a
    // whole, and even the entry that was there goes from 1 to 0.
    gPrefs->setObject(QVariantMap{{u"whichTransactions"_s, qint64(1)}}, settings::controlSettings);
    open(u"june.qif"_s, test::bankQIF);
    const QVariantMap stored = gPrefs->objectForKey(settings::controlSettings).toMap();
    EXPECT_EQ(stored.value(u"whichTransactions"_s).toLongLong(), 0);
    EXPECT_EQ(stored.value(u"outputFormat"_s).toString(), u"QIF"_s);
    // The default is stored as a date-time, while the test above stores a text under the same key;
    // the field can be filled from either.
    EXPECT_EQ(stored.value(u"outputDate"_s).typeId(), QMetaType::QDateTime);
    EXPECT_EQ(shown().whichTransactions, 0);
    EXPECT_FALSE(shown().dateFromString.shown);
    EXPECT_EQ(shown().outputDateString.text, u"3/15/2024"_s);
}

TEST_F(RunSettingsTest, aRememberedOutputFormatThatIsGoneFallsBackToQIF)
{
    // Left in the field, a name that is not stored would turn the process button off.
    setRunSettings({{u"outputFormat"_s, u"Deleted Format"_s}});
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_EQ(shown().outputFormatText.text, u"QIF"_s);
}

TEST_F(RunSettingsTest, theOutputFormatListOffersTheFormatsOfTheInputsType)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s});
    addOutputFormat(u"Card CSV"_s, u"Credit Card"_s, true, {u"Date"_s});
    setRunSettings({{u"outputFormat"_s, u"Card CSV"_s}});
    open(u"june.qif"_s, test::bankQIF);
    // QIF is offered without having been stored, together with the stored format of the input's
    // type.
    EXPECT_EQ(shown().outputFormatText.items, (QStringList{u"Bank CSV"_s, u"QIF"_s}));
    // The remembered card format is not offered for a bank input.
    EXPECT_EQ(shown().outputFormatText.text, u"QIF"_s);
}

// ---- The process button ----

TEST_F(RunSettingsTest, appendingQIFNeedsAnAccount)
{
    // Without this option QIF output asks for no account, and the button would be on in all four
    // cases.
    setOptions({options::append});
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> accounts;
        QString typed;
        bool enabled;
    };
    // One account of the input's type leaves no doubt, so the field may stay empty; with two, one
    // of them has to be named. Visa is a card account and the input a bank file, so it counts as
    // none.
    const QList<Case> cases = {
        {"oneAccountEvenWithAnEmptyField", {{u"Checking"_s, u"Bank"_s}}, QString(), true},
        {"twoAccountsAndNone", {{u"Checking"_s, u"Bank"_s}, {u"Savings"_s, u"Bank"_s}}, QString(), false},
        {"twoAccountsAndOne", {{u"Checking"_s, u"Bank"_s}, {u"Savings"_s, u"Bank"_s}}, u"Savings"_s, true},
        {"noAccountOfTheType", {{u"Visa"_s, u"CCard"_s}}, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the session of the case before, so that the file is opened with the new accounts.
        // On the first pass there is no session to end.
        controller->cancel();
        setAccounts(c.accounts);
        open(u"june.qif"_s, test::bankQIF);
        ASSERT_TRUE(controller->session().processing);
        // Typed after opening, because opening fills the field when there is a single account; the
        // empty text clears it again.
        controller->controlTextDidChange(MainWindowField::quickenAccountText, c.typed);
        EXPECT_EQ(shown().processTheTransactionsButton, c.enabled);
    }
    // A single account fills the field by itself.
    controller->cancel();
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_EQ(shown().quickenAccountText.text, u"Checking"_s);
    EXPECT_EQ(window.focused, MainWindowField::quickenAccountText);
    // No account of the type: the fixed text says so.
    controller->cancel();
    setAccounts({{u"Visa"_s, u"CCard"_s}});
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_EQ(shown().quickenAccountFixed, (LabelState{true, u"(ERROR: No account of above type found.)"_s}));
}

TEST_F(RunSettingsTest, delimitedOutputNeedsAStoredFormat)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Account"_s});
    open(u"june.qif"_s, test::bankQIF);
    // The typed name is looked up among the stored formats. A stored name gives the first prompt
    // and turns the button on, an unknown one gives the second prompt and turns it off, and an
    // empty field brings the first prompt back.
    controller->controlTextDidChange(MainWindowField::outputFormatText, u"Bank CSV"_s);
    EXPECT_TRUE(shown().processTheTransactionsButton);
    EXPECT_TRUE(shown().outputFormatPrompt1);
    EXPECT_FALSE(shown().outputFormatPrompt2);
    // A format with an account column asks for any account name.
    EXPECT_TRUE(shown().quickenAccountText.shown);
    // This test sets up no accounts and the button is on all the same: the name does not have to
    // match a known account.
    EXPECT_TRUE(controller->accounts().allowsAnyName());

    controller->controlTextDidChange(MainWindowField::outputFormatText, u"New Layout"_s);
    EXPECT_FALSE(shown().processTheTransactionsButton);
    EXPECT_FALSE(shown().outputFormatPrompt1);
    EXPECT_TRUE(shown().outputFormatPrompt2);

    controller->controlTextDidChange(MainWindowField::outputFormatText, QString());
    EXPECT_TRUE(shown().outputFormatPrompt1);
    EXPECT_FALSE(shown().outputFormatPrompt2);
}

TEST_F(RunSettingsTest, aNewOutputFormatNameCannotBeDefinedHereWithoutTheEditor)
{
    open(u"june.qif"_s, test::bankQIF);
    controller->controlTextDidChange(MainWindowField::outputFormatText, u"New Layout"_s);
    // The request ends in an alert that quotes the typed name, and the focus goes back to the
    // field where it can be corrected.
    controller->defineOutputFormat(true);
    EXPECT_EQ(lastAlertTitle(), u"No Such Output Format"_s);
    EXPECT_TRUE(lastAlertText().contains(u"\"New Layout\""_s));
    EXPECT_TRUE(controller->session().processing); // the session goes on
    EXPECT_EQ(window.focused, MainWindowField::outputFormatText);
}

TEST_F(RunSettingsTest, aFormatWithoutAnAccountColumnSaysSo)
{
    // Like the format of the same name two tests above, but without an "Account" column. The
    // columns decide whether an account can be typed.
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Amount"_s});
    open(u"june.qif"_s, test::bankQIF);
    controller->controlTextDidChange(MainWindowField::outputFormatText, u"Bank CSV"_s);
    EXPECT_FALSE(shown().quickenAccountText.shown);
    EXPECT_EQ(shown().quickenAccountFixed,
              (LabelState{true, u"(Account not specified in output format.)"_s}));
}

TEST_F(RunSettingsTest, textNeedsAStoredInputFormat)
{
    // The button is on below with nothing typed, so opening the file must already have named the
    // one stored format.
    addInputFormat(u"Plain"_s, formattype::bank, u"Payee"_s);
    open(u"x.txt"_s, csvText);
    EXPECT_TRUE(shown().processTheTransactionsButton);
    // The beginning of a stored name is not enough; the whole name has to match.
    controller->controlTextDidChange(MainWindowField::inputFormatText, u"Pla"_s);
    EXPECT_FALSE(shown().processTheTransactionsButton);
    // Picks by position in the list, and the full name replaces the partial text.
    controller->comboBoxSelectionDidChange(MainWindowField::inputFormatText, 0);
    EXPECT_EQ(shown().inputFormatText.text, u"Plain"_s);
    EXPECT_TRUE(shown().processTheTransactionsButton);
}

// ---- The date range ----

TEST_F(RunSettingsTest, theDateRangeIsCheckedAsTyped)
{
    open(u"june.qif"_s, test::bankQIF);
    // Showing the date fields does not move the focus into them, unlike the switches for the same
    // date and number.
    controller->selectWhichTransactions(2);
    EXPECT_TRUE(shown().dateFromString.shown && shown().dateToString.shown && shown().toLabel);
    EXPECT_EQ(window.focused, std::nullopt);

    struct Case {
        QString from;
        QString to;
        bool valid;
        QString shownFrom;
    };
    // A range is valid when both dates can be read and the first is not after the second; equal
    // dates pass. A readable date is written back with its full year, so 1/5/24 becomes 1/5/2024,
    // while "yesterday" stays as typed. In the last case the empty field becomes 3/15/2024, which
    // lies before 3/20/2024.
    const QList<Case> cases = {
        {u"1/5/24"_s, u"3/1/2024"_s, true, u"1/5/2024"_s},
        {u"3/1/2024"_s, u"3/1/2024"_s, true, u"3/1/2024"_s},
        {u"3/2/2024"_s, u"3/1/2024"_s, false, u"3/2/2024"_s},
        {u"yesterday"_s, u"3/1/2024"_s, false, u"yesterday"_s},
        {QString(), u"3/20/2024"_s, true, u"3/15/2024"_s}, // an empty field is today
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        controller->controlTextDidChange(MainWindowField::dateFromString, c.from);
        controller->controlTextDidChange(MainWindowField::dateToString, c.to);
        // The check compares the two fields, so it comes after both are typed. In between, the new
        // start would be held against the end of the case before.
        controller->checkDateRange();
        EXPECT_EQ(controller->dateRangeOK(), c.valid);
        EXPECT_EQ(shown().invalidRangeWarning, !c.valid);
        EXPECT_EQ(shown().processTheTransactionsButton, c.valid);
        EXPECT_EQ(shown().dateFromString.text, c.shownFrom);
    }
    // The choice 1 uses no dates, so the fields, their label and the warning are hidden together.
    controller->selectWhichTransactions(1);
    EXPECT_FALSE(shown().dateFromString.shown || shown().dateToString.shown || shown().toLabel ||
                 shown().invalidRangeWarning);
    EXPECT_TRUE(shown().processTheTransactionsButton);
}

TEST_F(RunSettingsTest, theDateFieldsFollowTheDayAndMonthOrder)
{
    setRunSettings({{u"whichTransactions"_s, qint64(2)},
                    {u"dateFrom"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
                    {u"dateTo"_s, QDateTime(QDate(2024, 2, 29), QTime(0, 0))}});
    open(u"june.qif"_s, test::bankQIF);
    // The dates themselves are kept and written in the new order: 1 February goes from 2/1/2024 to
    // 1/2/2024. Reading the old text again would turn it into 2 January, and 2/29/2024 would be no
    // date at all.
    controller->setDateFormatters(dayFirstOrder);
    EXPECT_EQ(shown().dateFromString.text, u"1/2/2024"_s);
    EXPECT_EQ(shown().dateToString.text, u"29/2/2024"_s);
    EXPECT_EQ(shown().outputDateString.text, u"15/3/2024"_s);
    EXPECT_EQ(gPrefs->objectForKey(settings::outputDateFormat).toString(), u"d/M/yyyy"_s);
    // Can be read only with the day first. It is 31 January, a day before the start of the range,
    // so the range is invalid although both dates are good.
    controller->controlTextDidChange(MainWindowField::dateToString, u"31/1/24"_s);
    controller->checkDateRange();
    EXPECT_EQ(shown().dateToString.text, u"31/1/2024"_s);
    EXPECT_FALSE(controller->dateRangeOK());
}

TEST_F(RunSettingsTest, theSameDateAndNumberSwitchesFocusTheirFields)
{
    open(u"june.qif"_s, test::bankQIF);
    controller->setSameDateSwitch(true);
    EXPECT_EQ(window.focused, MainWindowField::outputDateString);
    controller->setSameNumberSwitch(true);
    EXPECT_EQ(window.focused, MainWindowField::outputNumberString);
    // Cleared so that a focus set by the next call would show; turning a switch off must not move
    // it.
    window.focused.reset();
    controller->setSameNumberSwitch(false);
    EXPECT_EQ(window.focused, std::nullopt);
    EXPECT_TRUE(shown().sameDateSwitch.on);
    EXPECT_FALSE(shown().sameNumberSwitch.on);
}

TEST_F(RunSettingsTest, continuingTheDatesStartsAfterTheLastRun)
{
    struct Case {
        QDate lastEnd;
        QString from;
    };
    // The range starts on the day after the stored end and runs to today: 29 February 2024 gives 1
    // March. After an end of today or later, that start would lie beyond the range's own end, so
    // it is held at today.
    const QList<Case> cases = {
        {QDate(2024, 2, 29), u"3/1/2024"_s},
        {QDate(2024, 3, 15), u"3/15/2024"_s}, // ended today: starts today
        {QDate(4001, 1, 1), u"3/15/2024"_s},  // took all transactions: starts today
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastEnd.toString().toStdString());
        controller->cancel();
        // Off between sessions, even after a run's end has been stored: the command works on an
        // open input.
        EXPECT_FALSE(controller->validateMenuItem(MenuCommand::continueFromWhereIStoppedLastTime));
        setRunSettings({{u"dateTo"_s, QDateTime(c.lastEnd, QTime(0, 0))}});
        open(u"june.qif"_s, test::bankQIF);
        ASSERT_TRUE(controller->validateMenuItem(MenuCommand::continueFromWhereIStoppedLastTime));
        // Picks the date range and fills in both fields in one step, so the run can start without
        // anything typed.
        controller->continueFromWhereIStoppedLastTime();
        EXPECT_EQ(shown().whichTransactions, 2);
        EXPECT_EQ(shown().dateFromString.text, c.from);
        EXPECT_EQ(shown().dateToString.text, u"3/15/2024"_s);
        EXPECT_TRUE(controller->dateRangeOK());
        EXPECT_TRUE(shown().processTheTransactionsButton);
    }
}

TEST_F(RunSettingsTest, theTabOrderRunsThroughTheVisibleFields)
{
    // The option and the account bring up the account field, and the choice 2 further down brings
    // up the date fields. Hidden fields are left out of the order, so all three settings are
    // needed for the full list.
    setOptions({options::append});
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    open(u"june.qif"_s, test::bankQIF);
    controller->selectWhichTransactions(2);
    EXPECT_EQ(shown().tabOrder, (QList<MainWindowField>{
                                    MainWindowField::quickenAccountText, MainWindowField::dateFromString,
                                    MainWindowField::dateToString, MainWindowField::outputFormatText,
                                    MainWindowField::outputDateString, MainWindowField::outputNumberString}));
}

// ---- The output file part ----

TEST_F(RunSettingsTest, qifOutputAppendsOnlyToAnAccountFileWithTheOption)
{
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    // Begins with an account header, under which more transactions can be added. The plain file
    // has only a type header, and that alone keeps it from being appended to.
    const QString previous =
        writeFile(u"out/previous.qif"_s, u"!Account\nNChecking\nTBank\n^\n!Type:Bank\n"_s);
    const QString plain = writeFile(u"out/plain.qif"_s, u"!Type:Bank\nD1/2/24\nT5\n^\n"_s);

    // The file is fit for appending from the start, so the missing option is the one reason for
    // the first refusal.
    setRunSettings({{u"outputFilePath"_s, previous}});
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_FALSE(controller->doAppend()); // the option is off
    EXPECT_FALSE(shown().appendSwitch.shown);
    EXPECT_TRUE(shown().outputFileMessage);
    controller->cancel();

    setOptions({options::append});
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_TRUE(controller->doAppend());
    EXPECT_EQ(shown().outputFileName, (LabelState{true, u"previous.qif"_s}));
    // For QIF the remembered file stands in a fixed text and the switch starts on; the pop-up
    // belongs to delimited output.
    EXPECT_EQ(shown().appendSwitch, (SwitchState{true, true, true}));
    EXPECT_FALSE(shown().appendPopUp.shown);
    EXPECT_FALSE(shown().outputFileMessage);
    controller->cancel();

    setRunSettings({{u"outputFilePath"_s, plain}});
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_FALSE(controller->doAppend()); // no account header to append under
    EXPECT_TRUE(shown().outputFileMessage);
}

TEST_F(RunSettingsTest, delimitedOutputOffersThePreviousFileOfItsKind)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Amount"_s});
    // The boolean tells commas from tabs: true for the format above, false for this one.
    addOutputFormat(u"Bank Tabs"_s, u"Bank"_s, false, {u"Date"_s, u"Amount"_s});
    const QString csv = writeFile(u"out/previous.csv"_s, u"1/2/2024,5.00\n"_s);
    const QString upperTxt = writeFile(u"out/previous.TXT"_s, u"1/2/2024\t5.00\n"_s);
    struct Case {
        const char* name;
        QString format;
        QString path;
        bool popUp;
        bool switchOn;
    };
    // The previous file is offered when it exists and its extension fits the delimiter: csv for
    // commas, txt for tabs, whatever the case of the letters. So previous.TXT is passed over for
    // "Bank CSV" and offered for "Bank Tabs".
    const QList<Case> cases = {
        {"csvFileForCommas", u"Bank CSV"_s, csv, true, true},
        {"upperCaseTxtForCommas", u"Bank CSV"_s, upperTxt, false, false},
        {"upperCaseTxtForTabs", u"Bank Tabs"_s, upperTxt, true, true},
        {"noFile", u"Bank CSV"_s, homeFile(u"out/none.csv"_s), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->cancel();
        setRunSettings({{u"outputFilePath"_s, c.path}, {u"outputFormat"_s, c.format}});
        open(u"june.qif"_s, test::bankQIF);
        // True even where no previous file is offered and the switch is off, so it must not be
        // taken for the state of the switch.
        EXPECT_TRUE(controller->doAppend());
        EXPECT_EQ(shown().appendPopUp.shown, c.popUp);
        EXPECT_EQ(shown().appendSwitch, (SwitchState{true, true, c.switchOn}));
        EXPECT_FALSE(shown().outputFileMessage);
        // Either the pop-up offers the previous file, with choosing one later as its second item,
        // or the fixed text says that the file is chosen later. The two are not shown together.
        if (c.popUp) {
            EXPECT_EQ(shown().appendPopUp.items,
                      (QStringList{QFileInfo(c.path).fileName(),
                                   u"File Selected after \"Process Transactions\""_s}));
            EXPECT_FALSE(shown().outputFileName.shown);
        } else {
            EXPECT_EQ(shown().outputFileName,
                      (LabelState{true, u"File selected after \"Process Transactions\""_s}));
        }
    }
}

// ---- Menus ----

TEST_F(RunSettingsTest, anOpenSessionAllowsOnlyTheReadingOptionsAndHelp)
{
    const QList<MenuCommand> commands = {MenuCommand::processFile,         MenuCommand::processClipboard,
                                         MenuCommand::importExtractFormat, MenuCommand::exportExtractFormat,
                                         MenuCommand::preferences,         MenuCommand::help,
                                         MenuCommand::readingOption};
    for (MenuCommand command : commands)
        EXPECT_TRUE(controller->validateMenuItem(command));
    // Opening an input must tell the window that its menus have changed. The test asks for at
    // least one more notice and does not fix their number.
    const int before = window.menuChanges;
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_GT(window.menuChanges, before);
    for (MenuCommand command : commands) {
        const bool allowed = command == MenuCommand::help || command == MenuCommand::readingOption;
        EXPECT_EQ(controller->validateMenuItem(command), allowed) << int(command);
    }
    // Kept out of the list because it goes the other way: it needs an open session, while most of
    // the others are closed by one.
    EXPECT_TRUE(controller->validateMenuItem(MenuCommand::continueFromWhereIStoppedLastTime));
    controller->cancel();
    for (MenuCommand command : commands)
        EXPECT_TRUE(controller->validateMenuItem(command));
}

TEST_F(RunSettingsTest, theReadingOptionsCarryTheConvertersTags)
{
    // The tags are flags: the first entry has none, the next two have one each, and the last joins
    // both with a bitwise or. The entries are looked up by position, so their order counts too.
    ASSERT_EQ(qifReadingOptions().size(), 4);
    EXPECT_EQ(qifReadingOptions().at(0).tag, 0);
    EXPECT_EQ(qifReadingOptions().at(1).tag, BankingCreditCardQIF::swapDescriptionAndMemoTag);
    EXPECT_EQ(qifReadingOptions().at(2).tag, BankingCreditCardQIF::invertSignTag);
    EXPECT_EQ(qifReadingOptions().at(3).tag,
              BankingCreditCardQIF::swapDescriptionAndMemoTag | BankingCreditCardQIF::invertSignTag);
    ASSERT_EQ(qfxReadingOptions().size(), 2);
    // Here the converter's constant is a position in the list, not a tag as for QIF; moving the
    // entries would make it point at another title.
    EXPECT_EQ(qfxReadingOptions().at(BankingCreditCardQIF::swapDescriptionAndMemoQFXIndex).title,
              u"Memo as Description, Payee as Memo"_s);
}
