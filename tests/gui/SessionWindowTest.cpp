/*
 * Plays the user at the session window: files are dropped, commands triggered and keys typed, then
 * the widgets, the recorded alerts and the controller's state are compared with what should
 * follow. Stored formats, accounts and preferences are mostly set before the drop whose reading
 * depends on them, and one test adds a format after it on purpose. The window takes one input at a
 * time, so a test that needs a second one cancels the first. Alerts normally go to `user`, which
 * records them; tests that need the real message box redirect `asking` and afterwards set it back.
 */
#include "SessionWindowSupport.h"

#include "core/prefs/KeyedArchive.h"
#include "gui/app/QtPrompts.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

using namespace tallyfox;
using namespace Qt::StringLiterals;

using SessionWindowTest = test::SessionWindowTest;

namespace {

// The first heading is "Posted" rather than "Date" because a line beginning with D can get the
// whole text taken for QIF, as a later test shows. "Payee" is the word that the stored formats of
// these tests look for.
const QString csvText = u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n3/2/2024,Books,-20.00\n"_s;

// Puts a short header and the outer element around `body`, so that the body alone decides which
// kind of statement the input is.
QString ofx(const QString& body)
{
    return u"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n"_s + body + u"\n</OFX>\n"_s;
}

} // namespace

// ---- Intake of each kind ----

TEST_F(SessionWindowTest, aDroppedQIFFileFillsInTheWindow)
{
    EXPECT_FALSE(window->sessionShown());
    // An ASSERT, because without an open session none of the checks below would mean anything.
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    EXPECT_TRUE(window->sessionShown());
    EXPECT_EQ(labelText(u"inputFrom"_s), u"june.qif"_s);
    EXPECT_EQ(labelText(u"inputAccountType"_s), u"Bank"_s);
    EXPECT_TRUE(isShown(u"qifTypePopUp"_s));
    EXPECT_TRUE(isShown(u"dontTreatAsQIFButton"_s));
    EXPECT_FALSE(isShown(u"qfxTypePopUp"_s));
    EXPECT_FALSE(isShown(u"inputFormatText"_s));
    EXPECT_FALSE(isShown(u"extractFormatPrompt"_s));
    EXPECT_EQ(widget<QComboBox>(u"inputQIFType"_s)->count(), 4);
    EXPECT_EQ(widget<QComboBox>(u"inputQIFType"_s)->currentIndex(), 0);
    EXPECT_FALSE(isShown(u"quickenAccountText"_s));
    // Without the append option there is no account to choose, so fixed text stands where the
    // account field would be.
    EXPECT_EQ(labelText(u"quickenAccountFixed"_s), u"(Specify proper account in your financial software.)"_s);
    EXPECT_EQ(fieldText(u"outputFormatText"_s), u"QIF"_s);
    EXPECT_TRUE(widget<QRadioButton>(u"allTransactionsCell"_s)->isChecked());
    // The date fields belong to the date range button; with all transactions chosen they stay
    // hidden.
    EXPECT_FALSE(isShown(u"dateFromString"_s));
    EXPECT_TRUE(isShown(u"outputFileMessage"_s));
    EXPECT_TRUE(processEnabled());
    EXPECT_TRUE(user->alerts.isEmpty());
}

TEST_F(SessionWindowTest, anOFXStatementShowsTheOFXReadingOptions)
{
    // The credit card message set in the body is what leads to "Credit Card" below; no account
    // type is given anywhere else in the input.
    ASSERT_TRUE(dropFile(u"stmt.qfx"_s, ofx(u"<CREDITCARDMSGSRSV1><ACCTID>4111</ACCTID>"_s)));
    EXPECT_EQ(labelText(u"inputAccountType"_s), u"Credit Card"_s);
    EXPECT_TRUE(isShown(u"qfxTypePopUp"_s));
    EXPECT_FALSE(isShown(u"qifTypePopUp"_s));
    auto* options = widget<QComboBox>(u"qfxInputType"_s);
    ASSERT_EQ(options->count(), 2);
    EXPECT_EQ(options->itemText(1), u"Memo as Description, Payee as Memo"_s);
    options->setCurrentIndex(1);
    // `setCurrentIndex` does not send `activated`, which Qt keeps for choices made by the user, so
    // the test sends it itself to let the controller learn of the choice.
    Q_EMIT options->activated(1);
    EXPECT_EQ(controller->windowState().qfxInputType.selected, 1);
}

TEST_F(SessionWindowTest, textIsReadWithTheInputFormatItMatches)
{
    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Payee"_s);
    // The second format looks for text that `csvText` lacks. It must not be chosen, yet it is
    // still listed, which is why the box holds two entries below.
    addInputFormat(u"Other"_s, formattype::bank, u"no such text"_s);
    ASSERT_TRUE(dropFile(u"export.csv"_s, csvText));
    EXPECT_TRUE(isShown(u"inputFormatText"_s));
    EXPECT_TRUE(isShown(u"extractFormatPrompt"_s));
    EXPECT_FALSE(isShown(u"qifTypePopUp"_s));
    EXPECT_EQ(fieldText(u"inputFormatText"_s), u"Plain CSV"_s);
    EXPECT_EQ(widget<QComboBox>(u"inputFormatText"_s)->count(), 2);
    EXPECT_EQ(labelText(u"inputAccountType"_s), u"Bank"_s);
    EXPECT_TRUE(processEnabled());

    // Typing completes to a stored name, the completed tail selected.
    clear(u"inputFormatText"_s);
    // An empty name stands for no format, so the account type that came from the format is lost
    // with it and processing is blocked.
    EXPECT_FALSE(processEnabled());
    EXPECT_EQ(labelText(u"inputAccountType"_s), u"Unknown"_s);
    type(u"inputFormatText"_s, u"pl"_s);
    auto* edit = widget<QComboBox>(u"inputFormatText"_s)->lineEdit();
    EXPECT_EQ(edit->text(), u"Plain CSV"_s);
    // The two typed letters take the stored name's capitals, "pl" becoming "Pl", and the remaining
    // "ain CSV" is selected so that the next key typed replaces it.
    EXPECT_EQ(edit->selectedText(), u"ain CSV"_s);
    EXPECT_TRUE(processEnabled());
}

TEST_F(SessionWindowTest, textWithoutAFormatAsksForTheNameOfANewOne)
{
    ASSERT_TRUE(dropFile(u"export.csv"_s, csvText));
    EXPECT_EQ(labelText(u"inputAccountType"_s), u"Unknown"_s);
    EXPECT_TRUE(isShown(u"extractFormatPrompt"_s));
    EXPECT_FALSE(processEnabled());
    // No format is stored here, so the typed name completes to nothing and the prompt for an
    // unknown name takes the place of the first one.
    type(u"inputFormatText"_s, u"My Bank"_s);
    EXPECT_FALSE(isShown(u"extractFormatPrompt"_s));
    EXPECT_TRUE(isShown(u"extractFormatPrompt2"_s));
    // Return on an unknown input format name raises the alert and also ends the session. An
    // unknown output format name, tested further down, leaves the session open.
    QTest::keyClick(widget<QComboBox>(u"inputFormatText"_s)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(lastAlertTitle(), u"No Input Format"_s);
    EXPECT_FALSE(window->sessionShown());
}

TEST_F(SessionWindowTest, aCSVTakenForQIFIsReadAsTextOnRequest)
{
    // No stored format knows the text when it comes, so its "D" line is taken for QIF's.
    ASSERT_TRUE(dropFile(u"export.csv"_s, u"Date,Description,Amount\n3/1/2024,Coffee,-4.50\n"_s));
    EXPECT_EQ(labelText(u"inputAccountType"_s), u"Bank or Credit Card"_s);
    // Stored only after the drop, so the click below has to look through the formats again; a
    // result remembered from the intake would not contain this one.
    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Description"_s);
    click(u"dontTreatAsQIFButton"_s);
    EXPECT_TRUE(isShown(u"inputFormatText"_s));
    EXPECT_EQ(fieldText(u"inputFormatText"_s), u"Plain CSV"_s);
    EXPECT_FALSE(isShown(u"dontTreatAsQIFButton"_s));
}

TEST_F(SessionWindowTest, theClipboardCommandTakesTheClipboardsText)
{
    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Payee"_s);
    QGuiApplication::clipboard()->setText(csvText);
    // The command reads the clipboard at once, unlike the scan on activation, which waits a
    // second.
    action(u"processClipboardMenuItem"_s)->trigger();
    EXPECT_TRUE(window->sessionShown());
    EXPECT_EQ(labelText(u"inputFrom"_s), u"Clipboard"_s);
    EXPECT_EQ(fieldText(u"inputFormatText"_s), u"Plain CSV"_s);
}

// Every refusal of the intake, through the window: the alert names the input, the window goes
// back to its welcome.
TEST_F(SessionWindowTest, everyRefusalOfTheIntakeIsShownAndEndsTheSession)
{
    // One input with the alert it must raise. The name serves both as the name of the dropped file
    // and as the trace label of a failing case.
    struct Case {
        QString name;
        QString content;
        QString title;
        QString text;
    };
    // Each content is cut down to the one trait that gets it refused. In two.qif, for example,
    // account B has no transactions: its header after A's transaction is enough to count as
    // multiple accounts.
    const QList<Case> cases = {
        {u"lists.qif"_s, u"!Option:AutoSwitch\n!Account\nNChecking\nNSavings\nTBank\n^\n"_s,
         u"QIF List Import"_s,
         u"File \"lists.qif\" appears to be an unsupported or corrupted QIF export; it cannot be imported."_s},
        {u"cats.qif"_s, u"!Type:Cat\nNFood\n^\n"_s, u"No Transactions"_s,
         u"File \"cats.qif\" contains no QIF transactions to process."_s},
        {u"two.qif"_s, u"!Account\nNA\nTBank\n^\n!Type:Bank\nD1/2/24\nT5\n^\n!Account\nNB\nTBank\n^\n"_s,
         u"Invalid Input"_s,
         u"File \"two.qif\" contains transactions for multiple accounts; it cannot be processed.  Tallyfox "
         u"handles "
         u"only one account at a time."_s},
        {u"acct.qif"_s, u"!Account\nNChecking\nTBank\n^\n"_s, u"Invalid Input"_s,
         u"File \"acct.qif\" contains no transactions; it cannot be processed."_s},
        {u"inv.qif"_s, u"!Type:Invst\nD1/2/24\n^\n"_s, u"Invalid Input"_s,
         u"File \"inv.qif\" contains INVESTMENT QIF, which is not supported by Tallyfox. It cannot be processed."_s},
        {u"note.ofx"_s, u"OFXHEADER:100\n<OFX></OFX>\n"_s, u"Invalid Input"_s,
         u"File \"note.ofx\" appears to contain QFX/OFX but does not represent Bank or Credit Card "
         u"transactions; it "
         u"cannot be processed."_s},
        {u"words.txt"_s, u"no dates here\n"_s, u"Invalid Input"_s,
         u"The input is not in QIF format, and does not appear to contain a date.  It cannot be processed."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Several cases share the title "Invalid Input", so an alert left over from the case
        // before could satisfy the title check of one that raised none.
        user->alerts.clear();
        dropFile(c.name, c.content);
        EXPECT_EQ(lastAlertTitle(), c.title);
        EXPECT_EQ(lastAlertText(), c.text);
        EXPECT_FALSE(window->sessionShown());
        // The enabled menu item shows that the refusal has also released the menus, which an open
        // session keeps disabled; the next case needs an idle window too.
        EXPECT_TRUE(action(u"processFileMenuItem"_s)->isEnabled());
    }
    // The clipboard command without text.
    user->alerts.clear();
    QGuiApplication::clipboard()->clear();
    action(u"processClipboardMenuItem"_s)->trigger();
    EXPECT_EQ(lastAlertTitle(), u"Clipboard Empty"_s);
    EXPECT_EQ(lastAlertText(),
              u"The clipboard does not appear to contain any text and cannot be processed."_s);
}

TEST_F(SessionWindowTest, aRefusalIsARealAlertOverTheWindow)
{
    QtPrompts qtPrompts;
    qtPrompts.setMainWindow(window.get());
    // `qtPrompts` is local to this test, so the target has to be set back to `user` before the
    // function ends; otherwise `asking` would be left with a destroyed object.
    asking->setTarget(qtPrompts);
    QString shown;
    // Arranged before the drop, because the alert has to be answered while the drop is still
    // running: `shown` is compared as soon as `dropFile` returns.
    test::whenShown(u"alert"_s, [&shown](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        // The title is the box's main text and the message its informative text; the bar between
        // them lets one comparison cover both.
        shown = message->text() + u'|' + message->informativeText();
        QTest::keyClick(box, Qt::Key_Return);
    });
    dropFile(u"words.txt"_s, u"no dates here\n"_s);
    EXPECT_EQ(shown,
              u"Invalid Input|The input is not in QIF format, and does not appear to contain a date.  It "
              u"cannot be processed."_s);
    asking->setTarget(*user);
}

TEST_F(SessionWindowTest, aSecondDropIsRefusedWhileASessionIsOpen)
{
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    // The refused drop reports false and leaves the open session untouched. Once that session is
    // cancelled, the very same file is accepted, so the refusal depended on the session and not on
    // the file.
    EXPECT_FALSE(dropFile(u"july.qif"_s, test::bankQIF));
    EXPECT_EQ(labelText(u"inputFrom"_s), u"june.qif"_s);
    click(u"cancelButton"_s);
    EXPECT_FALSE(window->sessionShown());
    EXPECT_TRUE(dropFile(u"july.qif"_s, test::bankQIF));
}

// ---- Layouts ----

TEST_F(SessionWindowTest, aContinuationShowsItsOwnLayout)
{
    // What a continuation file holds: one transaction, none appended so far, and the settings of
    // the run it continues. The number switch is on and the date switch off, so the checks below
    // can tell a restored switch from one merely left at a default.
    const QVariantMap data = {
        {u"qif"_s, QVariantList{QVariantMap{{u"date"_s, u"3/1/2024"_s}, {u"amount"_s, u"-4.50"_s}}}},
        {u"fileAsString"_s, u"!Type:Bank\n"_s},
        {u"currentTransactionIndex"_s, qint64(0)},
        {u"numberOfTransactionsAppended"_s, qint64(0)},
        {u"outputFormatText"_s, u"QIF"_s},
        {u"sameDateSwitch"_s, false},
        {u"sameNumberSwitch"_s, true},
        {u"outputDateString"_s, u"3/31/2024"_s},
        {u"outputNumberString"_s, u"1001"_s},
        {u"account"_s, u"Checking"_s},
    };
    const QString path = homeFile(u"june.qifk"_s);
    ASSERT_TRUE(KeyedArchive::writeFile(path, data));
    // `drop` takes the path of a file already on disk, since the archive writer has to make this
    // one; `dropFile` would write it from text.
    ASSERT_TRUE(drop(path));
    const QStringList shown = {u"helpButtonContinuation"_s, u"continuationWarning"_s,
                               u"transactionsContinuation"_s, u"quickenAccountFixed"_s,
                               u"outputFormatFixed"_s};
    // The editable account and output format are hidden because labels with fixed text replace
    // them; the choice of how to read the input is hidden as well.
    const QStringList hidden = {u"helpButtonInput"_s,  u"helpButtonAccount"_s,   u"helpButtonTransactions"_s,
                                u"helpButtonOutput"_s, u"transactionsNormal"_s,  u"quickenAccountText"_s,
                                u"outputFormatText"_s, u"outputFormatPrompt1"_s, u"outputFormatPrompt2"_s,
                                u"qifTypePopUp"_s,     u"inputFormatText"_s};
    for (const QString& name : shown)
        EXPECT_TRUE(isShown(name)) << name.toStdString();
    for (const QString& name : hidden)
        EXPECT_FALSE(isShown(name)) << name.toStdString();
    EXPECT_EQ(labelText(u"quickenAccountFixed"_s), u"Checking"_s);
    EXPECT_EQ(labelText(u"outputFormatFixed"_s), u"QIF"_s);
    // The number can be read but not changed, and both switches are locked, because a continuation
    // goes on with the values it was saved with.
    EXPECT_TRUE(widget<QLineEdit>(u"outputNumberString"_s)->isReadOnly());
    EXPECT_EQ(fieldText(u"outputNumberString"_s), u"1001"_s);
    EXPECT_TRUE(widget<QCheckBox>(u"sameNumberSwitch"_s)->isChecked());
    EXPECT_FALSE(widget<QCheckBox>(u"sameNumberSwitch"_s)->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>(u"sameDateSwitch"_s)->isEnabled());
    EXPECT_TRUE(processEnabled());

    // The same window now takes an ordinary file, so whatever the continuation hid, showed or
    // locked has to be undone. The cancel comes first because an open session refuses drops.
    click(u"cancelButton"_s);
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    for (const QString& name : {u"helpButtonInput"_s, u"transactionsNormal"_s, u"outputFormatText"_s})
        EXPECT_TRUE(isShown(name)) << name.toStdString();
    for (const QString& name :
         {u"helpButtonContinuation"_s, u"continuationWarning"_s, u"transactionsContinuation"_s})
        EXPECT_FALSE(isShown(name)) << name.toStdString();
    EXPECT_FALSE(widget<QLineEdit>(u"outputNumberString"_s)->isReadOnly());
}

// ---- The process button and the fields ----

TEST_F(SessionWindowTest, appendingNeedsAListedAccountTypedOrChosen)
{
    setOptions({options::append});
    // The QIF file is for a bank account, so only the two Bank accounts are offered for it; Visa,
    // a CCard account, is left out and the list counts two.
    setAccounts({{u"Checking"_s, u"Bank"_s}, {u"Savings"_s, u"Bank"_s}, {u"Visa"_s, u"CCard"_s}});
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    EXPECT_TRUE(isShown(u"quickenAccountText"_s));
    EXPECT_FALSE(isShown(u"quickenAccountFixed"_s));
    EXPECT_EQ(widget<QComboBox>(u"quickenAccountText"_s)->count(), 2);
    EXPECT_TRUE(widget<QComboBox>(u"quickenAccountText"_s)->lineEdit()->hasFocus());
    EXPECT_FALSE(processEnabled());

    // The letter completes to "Savings", the only offered name that begins with it. A complete
    // listed name is what enables the process button.
    type(u"quickenAccountText"_s, u"s"_s);
    EXPECT_EQ(fieldText(u"quickenAccountText"_s), u"Savings"_s);
    EXPECT_TRUE(processEnabled());
    // Only listed names: a letter that completes nothing is refused.
    type(u"quickenAccountText"_s, u"x"_s);
    // With "avings" selected after the completion, the x would make "Sx", which no account begins
    // with, so the field keeps the last good name.
    EXPECT_EQ(fieldText(u"quickenAccountText"_s), u"Savings"_s);

    auto* accounts = widget<ZuNSComboBoxPlus>(u"quickenAccountText"_s);
    accounts->setCurrentIndex(0);
    // Picking from the list is imitated in two steps: the index is set, then the signal that
    // reports the chosen text is sent by hand.
    Q_EMIT accounts->itemChosen(accounts->itemText(0));
    EXPECT_EQ(fieldText(u"quickenAccountText"_s), u"Checking"_s);
    EXPECT_TRUE(processEnabled());
}

TEST_F(SessionWindowTest, theDateRangeIsReadAndCheckedInTheFields)
{
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    click(u"dateRangeCell"_s);
    EXPECT_TRUE(isShown(u"dateFromString"_s));
    EXPECT_TRUE(isShown(u"toLabel"_s));
    EXPECT_TRUE(isShown(u"dateToString"_s));
    EXPECT_TRUE(processEnabled());

    clear(u"dateFromString"_s);
    type(u"dateFromString"_s, u"1/5/24"_s);
    // Leaving the field with Tab ends the editing, and that is when the two-digit year is read and
    // the date written back as 1/5/2024.
    QTest::keyClick(widget<QLineEdit>(u"dateFromString"_s), Qt::Key_Tab);
    EXPECT_EQ(fieldText(u"dateFromString"_s), u"1/5/2024"_s);
    EXPECT_FALSE(isShown(u"invalidRangeWarning"_s));

    clear(u"dateToString"_s);
    // One day before the start of 1/5/2024, so the range runs backwards; the warning appears and
    // the button is blocked once Return ends the editing.
    type(u"dateToString"_s, u"1/4/2024"_s);
    QTest::keyClick(widget<QLineEdit>(u"dateToString"_s), Qt::Key_Return);
    EXPECT_TRUE(isShown(u"invalidRangeWarning"_s));
    EXPECT_FALSE(processEnabled());

    clear(u"dateToString"_s);
    // Start and end on the same day make a valid range of one day, so only an end before the start
    // is refused.
    type(u"dateToString"_s, u"1/5/2024"_s);
    QTest::keyClick(widget<QLineEdit>(u"dateToString"_s), Qt::Key_Return);
    EXPECT_FALSE(isShown(u"invalidRangeWarning"_s));
    EXPECT_TRUE(processEnabled());

    click(u"lastMonthCell"_s);
    EXPECT_FALSE(isShown(u"dateFromString"_s));
    EXPECT_TRUE(processEnabled());
}

TEST_F(SessionWindowTest, continuingTheDatesFromTheMenuFillsTheRange)
{
    // The settings of an earlier run, stored before the drop because the session fills its fields
    // from them. Its range covers February 2024, a leap year, and so ends on the 29th.
    gPrefs->setObject(QVariantMap{{u"whichTransactions"_s, qint64(2)},
                                  {u"dateFrom"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
                                  {u"dateTo"_s, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
                                  {u"outputDate"_s, u"3/1/2024"_s},
                                  {u"outputFilePath"_s, QString()},
                                  {u"outputFormat"_s, u"QIF"_s}},
                      settings::controlSettings);
    // The command fills in the fields of a session, so without one it has to be disabled.
    EXPECT_FALSE(action(u"continueFromWhereIStoppedLastTimeMenuItem"_s)->isEnabled());
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    EXPECT_EQ(fieldText(u"dateFromString"_s), u"2/1/2024"_s);
    QAction* continueDates = action(u"continueFromWhereIStoppedLastTimeMenuItem"_s);
    ASSERT_TRUE(continueDates->isEnabled());
    continueDates->trigger();
    EXPECT_TRUE(widget<QRadioButton>(u"dateRangeCell"_s)->isChecked());
    // The earlier range ended on 2/29/2024, so the new one starts the day after. It runs to
    // 3/15/2024, the same day that the output date shows in the preferences test.
    EXPECT_EQ(fieldText(u"dateFromString"_s), u"3/1/2024"_s);
    EXPECT_EQ(fieldText(u"dateToString"_s), u"3/15/2024"_s);
}

TEST_F(SessionWindowTest, theAppendPartOffersThePreviousFileOfTheFormatsKind)
{
    addOutputFormat(u"Bank CSV"_s, true);
    // The file is really written to disk, and its path goes into the stored settings as the
    // previous output file.
    const QString previous = writeFile(u"out/last.csv"_s, u"2/1/2024,5.00\n"_s);
    gPrefs->setObject(QVariantMap{{u"whichTransactions"_s, qint64(0)},
                                  {u"dateFrom"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
                                  {u"dateTo"_s, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
                                  {u"outputDate"_s, u"3/1/2024"_s},
                                  {u"outputFilePath"_s, previous},
                                  {u"outputFormat"_s, u"Bank CSV"_s}},
                      settings::controlSettings);
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    EXPECT_EQ(fieldText(u"outputFormatText"_s), u"Bank CSV"_s);
    EXPECT_TRUE(isShown(u"appendPopUp"_s));
    EXPECT_TRUE(widget<QCheckBox>(u"appendSwitch"_s)->isChecked());
    auto* popUp = widget<QComboBox>(u"appendPopUp"_s);
    // The previous file is offered first, by its name without the folder; the second entry puts
    // the choice off until processing.
    ASSERT_EQ(popUp->count(), 2);
    EXPECT_EQ(popUp->itemText(0), u"last.csv"_s);
    EXPECT_EQ(popUp->itemText(1), u"File Selected after \"Process Transactions\""_s);

    // QIF without the append option: no append part, the file is chosen after the button.
    clear(u"outputFormatText"_s);
    // One letter is enough, as QIF is the only output format here that begins with Q.
    type(u"outputFormatText"_s, u"Q"_s);
    EXPECT_EQ(fieldText(u"outputFormatText"_s), u"QIF"_s);
    EXPECT_FALSE(isShown(u"appendPopUp"_s));
    EXPECT_FALSE(isShown(u"appendSwitch"_s));
    EXPECT_TRUE(isShown(u"outputFileMessage"_s));

    // A format whose kind of file is not the previous one's: switch off, file chosen later.
    addOutputFormat(u"Bank Tabs"_s, false);
    clear(u"outputFormatText"_s);
    // "Bank " fits both stored formats; the T is what tells Bank Tabs from Bank CSV, so the
    // completion cannot land on the wrong one.
    type(u"outputFormatText"_s, u"Bank T"_s);
    EXPECT_EQ(fieldText(u"outputFormatText"_s), u"Bank Tabs"_s);
    EXPECT_FALSE(isShown(u"appendPopUp"_s));
    EXPECT_TRUE(isShown(u"appendSwitch"_s));
    EXPECT_FALSE(widget<QCheckBox>(u"appendSwitch"_s)->isChecked());
    EXPECT_EQ(labelText(u"outputFileName"_s), u"File selected after \"Process Transactions\""_s);
    // The switch starts off for this format but is not locked: a click turns it on, and the
    // controller's state has to follow the widget.
    click(u"appendSwitch"_s);
    EXPECT_TRUE(controller->windowState().appendSwitch.on);
}

TEST_F(SessionWindowTest, anUnknownOutputFormatNameSaysSoOnReturn)
{
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    clear(u"outputFormatText"_s);
    // No output format begins with these letters, so the text stays as typed and the prompt for an
    // unknown name appears before Return is pressed.
    type(u"outputFormatText"_s, u"Zed"_s);
    EXPECT_TRUE(isShown(u"outputFormatPrompt2"_s));
    EXPECT_FALSE(isShown(u"outputFormatPrompt1"_s));
    EXPECT_FALSE(processEnabled());
    QTest::keyClick(widget<QComboBox>(u"outputFormatText"_s)->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(lastAlertTitle(), u"No Such Output Format"_s);
    // The session stays open, so the name can be corrected without dropping the file again.
    EXPECT_TRUE(window->sessionShown());
}

// ---- Menus, help, preferences ----

TEST_F(SessionWindowTest, anOpenSessionDisablesTheMenusButHelp)
{
    // These commands would start a second input or change stored data under an open session. The
    // list is gone through three times: before the session, during it and after the cancel.
    const QStringList guarded = {
        u"processFileMenuItem"_s,         u"processClipboardMenuItem"_s, u"importExtractFormatMenuItem"_s,
        u"exportExtractFormatMenuItem"_s, u"preferencesMenuItem"_s,      u"editDescriptionsMenuItem"_s,
        u"editAccountsMenuItem"_s,        u"editCategoriesMenuItem"_s,   u"editInstructionsMenuItem"_s};
    for (const QString& name : guarded)
        EXPECT_TRUE(action(name)->isEnabled()) << name.toStdString();
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    for (const QString& name : guarded)
        EXPECT_FALSE(action(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(action(u"helpMenuItem"_s)->isEnabled());
    EXPECT_TRUE(widget<QComboBox>(u"inputQIFType"_s)->isEnabled());
    // The expected keys are taken from the platform's own standard ones. Where a platform has none
    // for the preferences, the expected sequence is empty and the item must have none either.
    EXPECT_EQ(action(u"processFileMenuItem"_s)->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(action(u"preferencesMenuItem"_s)->shortcut(), QKeySequence(QKeySequence::Preferences));
    click(u"cancelButton"_s);
    for (const QString& name : guarded)
        EXPECT_TRUE(action(name)->isEnabled()) << name.toStdString();
}

TEST_F(SessionWindowTest, thePreferencesOpenFromTheMenuWithTheMenusDisabled)
{
    bool disabledWhileOpen = false;
    // Runs while `trigger` below has the window open. Clicking OK from here is what lets that call
    // return, so the state of the menus has to be noted before the click.
    test::whenShown(u"preferencesWindow"_s, [&](QWidget* preferences) {
        disabledWhileOpen =
            !action(u"processFileMenuItem"_s)->isEnabled() && controller->session().processing;
        auto* dayFirst = preferences->findChild<QCheckBox*>(u"outputEuropeanDates"_s);
        ASSERT_NE(dayFirst, nullptr);
        dayFirst->setChecked(true);
        QTest::mouseClick(preferences->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
    });
    action(u"preferencesMenuItem"_s)->trigger();
    EXPECT_TRUE(disabledWhileOpen);
    EXPECT_FALSE(controller->session().processing);
    EXPECT_TRUE(action(u"processFileMenuItem"_s)->isEnabled());

    // The day now comes first in the date fields.
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    // The date is 15 March 2024; with the month first it would read 3/15/2024.
    EXPECT_EQ(fieldText(u"outputDateString"_s), u"15/3/2024"_s);
}

TEST_F(SessionWindowTest, theExportMenuListsTheStoredInputFormats)
{
    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Payee"_s);
    // Stored second but sorted first, so the expected titles check the order of the menu and not
    // the order of storing.
    addInputFormat(u"Another"_s, formattype::bank, u"Other"_s);
    auto* menu = window->findChild<QMenu*>(u"exportExtractFormatMenu"_s);
    ASSERT_NE(menu, nullptr);
    // The menu is never opened on screen here, so the signal that has it list the formats is sent
    // by hand before its items are read.
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    for (QAction* item : menu->actions())
        titles.append(item->text());
    EXPECT_EQ(titles, (QStringList{u"Another"_s, u"Plain CSV"_s}));

    const QString path = homeFile(u"plain.lxef"_s);
    // The answer to the save panel is set before the command, which asks for the path while it
    // runs. Item 1 is "Plain CSV", after "Another".
    panels->answerSave(path);
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(lastAlertTitle(), u"Input Format Exported"_s);
}

// ---- The clipboard scan ----

TEST_F(SessionWindowTest, activationTakesDatedClipboardTextASecondLater)
{
    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Payee"_s);
    QGuiApplication::clipboard()->setText(csvText);
    QElapsedTimer timer;
    // Started before the signal, so the time measured covers the whole delay of the scan.
    timer.start();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    // Nothing may happen at once; the session has to come from the delayed scan.
    EXPECT_FALSE(window->sessionShown());
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->sessionShown(); }, 3000));
    // The delay is a second, checked with some room because Qt's coarse timers may fire up to 5
    // percent off: 50 of 1000 milliseconds, which leaves 950.
    EXPECT_GE(timer.elapsed(), 950);
    EXPECT_EQ(labelText(u"inputFrom"_s), u"Clipboard"_s);
    EXPECT_EQ(fieldText(u"inputFormatText"_s), u"Plain CSV"_s);
}

TEST_F(SessionWindowTest, activationLeavesUndatedClipboardTextAndOpenSessionsAlone)
{
    QGuiApplication::clipboard()->setText(u"nothing with a date"_s);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    // To show that nothing happens, the wait has to outlast the one-second delay; a shorter one
    // would pass before the scan had run.
    QTest::qWait(1300);
    EXPECT_FALSE(window->sessionShown());

    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    // This text has dates and would be taken if the window were idle, so only the open session can
    // be what keeps it out.
    QGuiApplication::clipboard()->setText(csvText);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QTest::qWait(1300);
    EXPECT_EQ(labelText(u"inputFrom"_s), u"june.qif"_s);
}

// An alert waits for its answer: the clipboard scan due while it is shown neither closes it nor
// opens a session behind it. Text the scan took once is not offered again by itself.
TEST_F(SessionWindowTest, noClipboardScanEndsAnAlertAndTakenTextIsNotOfferedAgain)
{
    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Payee"_s);
    QGuiApplication::clipboard()->setText(csvText);
    QtPrompts qtPrompts;
    qtPrompts.setMainWindow(window.get());
    asking->setTarget(qtPrompts);
    QString shown;
    bool stayed = false;
    // Runs while the alert is up. The wait of 1500 milliseconds outlasts the scan's delay, so the
    // scan falls due with the box still unanswered.
    test::whenShown(u"alert"_s, [&](QWidget* box) {
        shown = qobject_cast<QMessageBox*>(box)->text();
        // The program becomes active while the alert is shown, as it does when it starts with it.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(1500);
        stayed = box->isVisible();
        // If the scan had closed the box there would be nothing left to answer; the check of
        // `stayed` then reports it.
        if (stayed)
            QTest::keyClick(box, Qt::Key_Return);
    });
    // Opening a file that does not exist counts as handled, so the call returns true although the
    // file cannot be read. The alert is shown and answered within this call.
    EXPECT_TRUE(controller->application(homeFile(u"missing.qif"_s)));
    asking->setTarget(*user);
    EXPECT_EQ(shown, u"File Not Read"_s);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(window->sessionShown());

    // The next activation takes the text; once that session is over, the text is left alone.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->sessionShown(); }, 3000));
    EXPECT_EQ(labelText(u"inputFrom"_s), u"Clipboard"_s);
    // The clipboard still holds the same dated text and no session is open, so only the memory of
    // having taken it can hold back the next scan.
    click(u"cancelButton"_s);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    QTest::qWait(1300);
    EXPECT_FALSE(window->sessionShown());
}

// ---- Input formats from files ----

TEST_F(SessionWindowTest, anInputFormatIsImportedUnderTheNameConfirmedInTheRenameWindow)
{
    // The format stays stored while its exported copy is imported, so the proposed name is already
    // in use and the rename window has to say so.
    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Payee"_s);
    const QString path = homeFile(u"plain.lxef"_s);
    panels->answerSave(path);
    ASSERT_TRUE(Formats().exportFormat(u"Plain CSV"_s, *ports));

    panels->answerOpen(path);
    QString proposed;
    bool duplicateShown = false;
    bool menusDisabled = false;
    // The proposed name and the duplicate message are read before typing, since a new name may
    // change both.
    test::whenShown(u"renameFormatWindow"_s, [&](QWidget* rename) {
        auto* name = rename->findChild<QLineEdit*>(u"formatNameField"_s);
        proposed = name->text();
        duplicateShown = rename->findChild<QLabel*>(u"duplicateMsg"_s)->isVisibleTo(rename);
        menusDisabled = !action(u"processFileMenuItem"_s)->isEnabled();
        // With the whole name selected, the typed text replaces the proposal instead of being
        // added to it.
        name->selectAll();
        QTest::keyClicks(name, u"Card Export"_s);
        QTest::mouseClick(rename->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);
    });
    action(u"importExtractFormatMenuItem"_s)->trigger();
    EXPECT_EQ(proposed, u"Plain CSV"_s);
    EXPECT_TRUE(duplicateShown);
    EXPECT_TRUE(menusDisabled);
    EXPECT_EQ(lastAlertTitle(), u"Input Format Imported"_s);
    EXPECT_TRUE(Formats().formatForName(u"Card Export"_s).has_value());
    // The import adds a format beside the old one; the stored format of the same name must not be
    // replaced or renamed.
    EXPECT_TRUE(Formats().formatForName(u"Plain CSV"_s).has_value());
    EXPECT_TRUE(action(u"processFileMenuItem"_s)->isEnabled());
}

// ---- The keyboard ----

TEST_F(SessionWindowTest, eachItemOfAMenuHasAnAccessKeyOfItsOwn)
{
    // Two items with one access key take turns being highlighted instead of being chosen.
    for (QAction* menuItem : window->menuBar()->actions()) {
        // Made anew for each menu, because an access key only has to be unique among the items
        // that are open together.
        QMap<QChar, QString> taken;
        for (QAction* item : menuItem->menu()->actions()) {
            const QString text = item->text();
            const qsizetype amp = text.indexOf(u'&');
            // Items without an ampersand, separators among them, have no access key, nor does one
            // whose ampersand is the last character.
            if (amp < 0 || amp + 1 >= text.size())
                continue;
            // Access keys ignore case, so "&Save" and "a&s" would clash on the same key.
            const QChar key = text.at(amp + 1).toLower();
            EXPECT_FALSE(taken.contains(key)) << menuItem->text().toStdString() << ": " << text.toStdString()
                                              << " and " << taken.value(key).toStdString();
            // Entered after the check, so a clash is reported with the text of the earlier item
            // that holds the key.
            taken.insert(key, text);
        }
    }
}
