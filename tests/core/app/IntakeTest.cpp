/*
 * Drives the controller's intake, the way from a file, clipboard text or PDF to an open session,
 * and checks what is accepted, how it is classified and what is said on refusal. Most tests hand
 * over one input and read the session, the window's state and the alerts; parameterised fixtures
 * run one body over tables of refusals, wide encodings and QIF headers. Options, size limits and
 * input formats come from the shared store, so they are set before the input is handed over. A
 * loop whose rounds leave a session open cancels it, since it would turn the next file away.
 */
#include "ControllerTestSupport.h"

#include "core/listimport/ImportQuickenExport.h"
#include "core/rules/Categories.h"

#include <QRandomGenerator>
#include <QStringEncoder>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tallyfox;
using namespace Qt::StringLiterals;

using IntakeTest = test::ControllerTest;

namespace {

// One input with the exact alert it must raise; the input's file name appears in many of the
// texts, so the two have to be changed together.
struct Refusal {
    const char* name;
    QString fileName;
    QString content;
    QString title;
    QString text;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Refusal;
// without it a failure would print the bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* os)
{
    *os << refusal.name;
}

} // namespace

class IntakeRefusalTest : public test::ControllerTest, public ::testing::WithParamInterface<Refusal> {};

// Every refusal names the input, ends the session and leaves the window off the screen.
TEST_P(IntakeRefusalTest, refusesWithItsMessageAndEndsTheSession)
{
    const Refusal& refusal = GetParam();
    open(refusal.fileName, refusal.content);
    ASSERT_EQ(lastAlertTitle(), refusal.title);
    EXPECT_EQ(lastAlertText(), refusal.text);
    EXPECT_FALSE(controller->session().processing);
    EXPECT_FALSE(window.onScreen);
    // A window that was shown and closed again would also be off the screen; the count of displays
    // at zero rules that out.
    EXPECT_EQ(window.displays, 0);
}

// The inputs differ from acceptable ones in a single point. The damaged list has a second N line
// inside one account, and note.csv merely mentions OFXHEADER in a data row, which is enough to
// have it judged as OFX. No name generator is given, so gtest numbers the cases and a new one in
// the middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(
    EveryRefusal, IntakeRefusalTest,
    ::testing::Values(
        Refusal{
            "damagedList", u"lists.qif"_s, u"!Option:AutoSwitch\n!Account\nNChecking\nNSavings\nTBank\n^\n"_s,
            u"QIF List Import"_s,
            u"File \"lists.qif\" appears to be an unsupported or corrupted QIF export; it cannot be imported."_s},
        Refusal{"onlyALIst", u"cats.qif"_s, u"!Type:Cat\nNFood\n^\nNRent\n^\n"_s, u"No Transactions"_s,
                u"File \"cats.qif\" contains no QIF transactions to process."_s},
        Refusal{"onlyEmptyLines", u"empty.qif"_s, u"\n\n\n"_s, u"No Transactions"_s,
                u"File \"empty.qif\" contains no QIF transactions to process."_s},
        Refusal{"emptyFile", u"nothing.qif"_s, QString(), u"No Transactions"_s,
                u"File \"nothing.qif\" contains no QIF transactions to process."_s},
        Refusal{
            "twoAccounts", u"two.qif"_s,
            u"!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/2/24\nT5\n^\n!Account\nNSavings\nTBank\n^\n"_s,
            u"Invalid Input"_s,
            u"File \"two.qif\" contains transactions for multiple accounts; it cannot be processed.  "
            u"Tallyfox "
            u"handles only one account at a time."_s},
        Refusal{"accountWithoutType", u"acct.qif"_s, u"!Account\nNChecking\nTBank\n^\n"_s, u"Invalid Input"_s,
                u"File \"acct.qif\" contains no transactions; it cannot be processed."_s},
        Refusal{"investmentQIF", u"inv.qif"_s, u"!Type:Invst\nD1/2/24\nNBuy\nYACME\n^\n"_s,
                u"Invalid Input"_s,
                u"File \"inv.qif\" contains INVESTMENT QIF, which is not supported by Tallyfox. It cannot be "
                u"processed."_s},
        Refusal{"ofxWithoutStatement", u"note.csv"_s, u"Date,Note\n1/2/2024,OFXHEADER mentioned\n"_s,
                u"Invalid Input"_s,
                u"File \"note.csv\" appears to contain QFX/OFX but does not represent Bank or Credit Card "
                u"transactions; it cannot be processed."_s},
        Refusal{"textWithoutDate", u"words.txt"_s, u"Hello there\nno dates at all\n"_s, u"Invalid Input"_s,
                u"The input is not in QIF format, and does not appear to contain a date.  It cannot be "
                u"processed."_s},
        Refusal{"onlyBlanksAndLineEnds", u"blank.txt"_s, u"   \n  \n"_s, u"Invalid Input"_s,
                u"The input is not in QIF format, and does not appear to contain a date.  It cannot be "
                u"processed."_s}));

TEST_F(IntakeTest, clipboardCommandWithoutTextIsRefused)
{
    // reset() means a clipboard without any text, which is a different state from one that holds
    // an empty string.
    window.clipboard.reset();
    controller->processClipboard();
    EXPECT_EQ(lastAlertTitle(), u"Clipboard Empty"_s);
    EXPECT_EQ(lastAlertText(),
              u"The clipboard does not appear to contain any text and cannot be processed."_s);
    EXPECT_FALSE(controller->session().processing);
}

// A file that joins UTF-8 with bytes of another encoding is said to be mixed, and read all the
// same; its bytes stay as they were.
TEST_F(IntakeTest, aFileOfTwoEncodingsIsSaidToBeMixedAndReadAllTheSame)
{
    // C3 A9 is a complete UTF-8 "é", while FC followed by "n" is not valid UTF-8 but is "ü" in
    // Windows-1252. When editing, mind that a hex escape swallows every hex digit after it: "n"
    // ends \xFC, a letter from a to f would not.
    const QByteArray bytes =
        "!Type:Bank\nD3/1/2024\nT-1.00\nPCaf\xC3\xA9\n^\nD3/2/2024\nT-2.00\nPM\xFCnchen\n^\n";
    const QString path = homeFile(u"mixed.qif"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    controller->application(path);
    ASSERT_EQ(user->alerts.size(), 1);
    EXPECT_EQ(lastAlertTitle(), u"Mixed Text Encodings"_s);
    EXPECT_EQ(lastAlertText(),
              u"File \"mixed.qif\" holds UTF-8 text beside bytes of another encoding; it is read "
              u"as Windows-1252, so some characters may be shown wrongly.  They are written "
              u"back as they were read."_s);
    EXPECT_TRUE(controller->session().processing);
    // The comparison is on bytes, not on text: the input keeps what the file held, and so it can
    // be written back unchanged although it is shown as Windows-1252.
    EXPECT_EQ(controller->input().view(), QByteArrayView(bytes));
}

TEST_F(IntakeTest, theFirstInputWithoutCategoriesWarnsOnceThenGoesThrough)
{
    // SetUp stored a category list, so it has to be removed to reach the first-use state.
    gPrefs->removeObjectForKey(listKey::categories);
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_EQ(lastAlertTitle(), u"No Categories"_s);
    EXPECT_FALSE(controller->session().processing);
    // The refused attempt leaves a category list behind, so the second attempt with the same file
    // no longer meets the warning.
    EXPECT_TRUE(Categories().exists());

    user->alerts.clear();
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_TRUE(user->alerts.isEmpty());
    EXPECT_TRUE(controller->session().processing);
    EXPECT_TRUE(window.onScreen);
}

TEST_F(IntakeTest, appendWithoutAccountsStopsEveryKindOfInput)
{
    // Appending needs an account to append to, and none has been stored here. The loop takes one
    // QIF, one OFX and one plain text input, because each kind is recognised in its own way and
    // all of them must end at the same refusal.
    setOptions({options::append});
    for (const auto& [name, content] : QList<std::pair<QString, QString>>{
             {u"a.qif"_s, test::bankQIF},
             {u"a.ofx"_s, u"OFXHEADER:100\n<OFX><BANKMSGSRSV1><STMTTRN>"_s},
             {u"a.csv"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s}}) {
        user->alerts.clear();
        open(name, content);
        EXPECT_EQ(lastAlertTitle(), u"No Accounts"_s) << name.toStdString();
        EXPECT_FALSE(controller->session().processing);
    }
}

TEST_F(IntakeTest, anUnreadableFileIsReportedWithTheSystemsReason)
{
    // True although nothing was read: the request was dealt with, by an alert.
    EXPECT_TRUE(controller->application(homeFile(u"missing.qif"_s)));
    EXPECT_EQ(lastAlertTitle(), u"File Not Read"_s);
    // Only the beginning is compared, since the rest is the system's own wording and differs
    // between platforms.
    EXPECT_TRUE(lastAlertText().startsWith(u"File \"missing.qif\" could not be read: "_s));
    EXPECT_FALSE(controller->session().processing);
}

// ---- Inputs that are not read ----

namespace {

const QString notRegularText =
    u"%1 is %2, not a regular file, so it was not read.  Tallyfox reads transactions from files and from "
    u"the clipboard."_s;

// A QIF file of exactly `size` bytes (at least 40): one transaction, its payee as long as needed.
QString qifOfSize(qsizetype size)
{
    // The fixed parts take 30 and 3 bytes, so a size of 1049 gives a payee of 1016 letters.
    // Everything is ASCII, which keeps one character to one byte in UTF-8 and Mac Roman alike.
    const QString start = u"!Type:Bank\nD3/1/2024\nT-12.50\nP"_s;
    const QString end = u"\n^\n"_s;
    return start + QString(size - start.size() - end.size(), u'x') + end;
}

} // namespace

#ifdef Q_OS_UNIX
// A pipe would hold the intake up until something wrote to it, a device such as /dev/zero would
// be read until memory ran out, and a file of /proc never ends either: each is refused by what it
// is, before it is opened, and the session stays closed.
TEST_F(IntakeTest, whatIsNotARegularFileIsRefusedByWhatItIs)
{
    const QString pipe = homeFile(u"pipe.qif"_s);
    // Mode 0600 lets the user who runs the test read the pipe, so the refusal cannot come from
    // missing permissions. No writer ever opens it: an intake that tried to read would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString continuationPipe = homeFile(u"pipe.qifk"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(continuationPipe).constData(), 0600), 0);
    // The folder carries a statement's extension, so its name alone would pass it as a QIF file.
    const QString folder = homeFile(u"statements.qif"_s);
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        QString path;
        QString source;
        QString kind;
    };
    QList<Case> cases = {
        {pipe, u"File \"pipe.qif\""_s, u"a named pipe"_s},
        {continuationPipe, u"Continuation file \"pipe.qifk\""_s, u"a named pipe"_s},
        {u"/dev/zero"_s, u"File \"zero\""_s, u"a device"_s},
        {folder, u"File \"statements.qif\""_s, u"a folder"_s},
    };
#ifdef Q_OS_LINUX
    // Linux presents this as a regular file of size 0, so neither its type nor its size gives it
    // away; it needs a check of its own. Other systems may have no such path, hence the condition.
    cases.append(
        {u"/proc/self/status"_s, u"File \"status\""_s, u"a file that the system makes up as it is read"_s});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        user->alerts.clear();
        EXPECT_TRUE(controller->application(c.path));
        EXPECT_EQ(lastAlertTitle(), u"File Not Read"_s);
        EXPECT_EQ(lastAlertText(), notRegularText.arg(c.source, c.kind));
        EXPECT_FALSE(controller->session().processing);
        EXPECT_FALSE(window.onScreen);
    }
}

// An exported input format that is a pipe holds no format, and the import says so at once.
TEST_F(IntakeTest, anExportedInputFormatThatIsAPipeIsNotImported)
{
    // The extension leads to the import of a format and not to the intake, so the refusal of pipes
    // has to hold on that path too, with that path's own title.
    const QString pipe = homeFile(u"format.lxef"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(controller->application(pipe));
    EXPECT_EQ(lastAlertTitle(), lxef::unreadableTitle);
    EXPECT_EQ(Formats().numberOfFormats(), 0);
}
#endif

TEST_F(IntakeTest, anInputLargerThanTheSettingIsRefusedWithItsSize)
{
    // 0.001 MB is 0.001 × 1048576 = 1048.576 bytes, which becomes a limit of 1049.
    gPrefs->setObject(0.001, settings::maximumInputSize);
    const qint64 limit = settings::maximumInputBytes();
    ASSERT_EQ(limit, 1049);

    // The limit itself is still allowed: 1049 bytes are read and, further down, 1050 are refused.
    open(u"fits.qif"_s, qifOfSize(limit));
    EXPECT_TRUE(controller->session().processing) << lastAlertText().toStdString();
    // Without this the next file would be turned away because of the open session, and not for its
    // size.
    controller->cancel();

    user->alerts.clear();
    open(u"over.qif"_s, qifOfSize(limit + 1));
    EXPECT_EQ(lastAlertTitle(), u"Input Too Large"_s);
    // 1050 bytes are 1.025 KB, shown with one decimal as 1.0 KB; the limit is shown as the setting
    // holds it, in MB.
    EXPECT_EQ(
        lastAlertText(),
        u"File \"over.qif\" is 1.0 KB; Tallyfox reads inputs of at most 0.001 MB (the setting "
        u"\"MaximumInputSize\"), so it was not read.  Convert the transactions in smaller parts, or raise "
        u"the setting."_s);
    EXPECT_FALSE(controller->session().processing);

    // Stored as a whole number of megabytes, as a user would write it.
    gPrefs->setInteger(1, settings::maximumInputSize);
    user->alerts.clear();
    // 3 × 1024 × 1024 / 2 is 1572864 bytes, exactly 1.5 MB. Multiplying before dividing keeps the
    // integer result exact.
    open(u"big.qif"_s, qifOfSize(3 * 1024 * 1024 / 2));
    EXPECT_EQ(
        lastAlertText(),
        u"File \"big.qif\" is 1.5 MB; Tallyfox reads inputs of at most 1 MB (the setting "
        u"\"MaximumInputSize\"), so it was not read.  Convert the transactions in smaller parts, or raise "
        u"the setting."_s);
}

TEST_F(IntakeTest, clipboardTextLargerThanTheSettingIsNotTaken)
{
    gPrefs->setObject(0.0001, settings::maximumInputSize); // 105 bytes
    // repeated() applies to the last literal alone: 20 + 20 + 8 × 23 = 224 characters, well above
    // the limit of 105 bytes.
    const QString large =
        u"Posted,Payee,Amount\n"_s + QString(20, u'x') + u"\n3/1/2024,Coffee,-4.50\n"_s.repeated(8);
    // Guards the test itself: if the text were shortened below the limit, the refusal checked next
    // would mean nothing.
    ASSERT_GT(large.size(), settings::maximumInputBytes());

    openClipboard(large);
    EXPECT_EQ(lastAlertTitle(), u"Input Too Large"_s);
    EXPECT_EQ(
        lastAlertText(),
        u"The clipboard holds %1 bytes of text; Tallyfox reads inputs of at most 0.0001 MB (the setting "
        u"\"MaximumInputSize\"), so it was not read.  Copy the transactions in smaller parts, or raise "
        u"the setting."_s.arg(large.size()));
    EXPECT_FALSE(controller->session().processing);

    // Becoming active starts nothing with it.
    window.clipboard = large;
    controller->applicationDidBecomeActive();
    EXPECT_FALSE(controller->clipboardIntakePending());
    window.clipboard = u"3/1/2024,Coffee,-4.50\n"_s;
    // The same setting with a text of 22 characters does schedule an intake, so it was the size
    // that held the large text back.
    controller->applicationDidBecomeActive();
    EXPECT_TRUE(controller->clipboardIntakePending());
}

namespace {

// One encoding with the outcome expected of it. The family picks the branch in the test body:
// "UTF-16" must be read, the other one refused.
struct WideCase {
    const char* name;
    QStringEncoder::Encoding encoding;
    bool byteOrderMark;
    QString family;
    // Goes into the iconv command that the refusal suggests, so only the UTF-32 rows make use of
    // it.
    QString exactName;
};

void PrintTo(const WideCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class WideTextIntakeTest : public test::ControllerTest, public ::testing::WithParamInterface<WideCase> {};

// Read byte by byte, such text shows a NUL between its letters and no date. UTF-16 (with or
// without a byte order mark) is read as the characters it holds; for UTF-32 the intake names its
// encoding instead, and says how to make it readable.
TEST_P(WideTextIntakeTest, isReadAsItsCharactersOrRefusedByItsEncodingsName)
{
    const WideCase& c = GetParam();
    QStringEncoder encoder(c.encoding,
                           c.byteOrderMark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    QString text = test::bankQIF;
    // One letter outside ASCII makes the comparison with the decoded text cover more than plain
    // letters. The ASSERT_NE makes sure that the sample still holds the word being replaced.
    text.replace(u"COFFEE"_s, u"CAF\u00C9"_s);
    ASSERT_NE(text, test::bankQIF);
    const QByteArray bytes = encoder.encode(text);
    const QString path = homeFile(u"wide.qif"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    controller->application(path);
    if (c.family == u"UTF-16"_s) {
        EXPECT_TRUE(user->alerts.isEmpty()) << lastAlertTitle().toStdString();
        // Once decoded, the input is held as UTF-8 whatever the byte order of the file was.
        EXPECT_EQ(controller->input().encoding, TextEncoding::utf8);
        EXPECT_EQ(controller->fileAsString(), text);
        // Ends the UTF-16 cases here; what follows is the refusal that only UTF-32 gets.
        return;
    }
    EXPECT_EQ(lastAlertTitle(), u"Unreadable Text Encoding"_s);
    EXPECT_EQ(lastAlertText(),
              u"File \"wide.qif\" is %1 text, which this version of Tallyfox cannot read.  Save it again as "
              u"UTF-8 or plain text (in a text editor, or with \"iconv -f %2 -t UTF-8\") and open the new "
              u"file."_s.arg(c.family, c.exactName));
    EXPECT_FALSE(controller->session().processing);
}

// The names become part of the test names through the lambda at the end, so they have to be unique
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    EveryWideEncoding, WideTextIntakeTest,
    ::testing::Values(WideCase{"utf16LEWithMark", QStringEncoder::Utf16LE, true, u"UTF-16"_s, u"UTF-16LE"_s},
                      WideCase{"utf16LE", QStringEncoder::Utf16LE, false, u"UTF-16"_s, u"UTF-16LE"_s},
                      WideCase{"utf16BEWithMark", QStringEncoder::Utf16BE, true, u"UTF-16"_s, u"UTF-16BE"_s},
                      WideCase{"utf16BE", QStringEncoder::Utf16BE, false, u"UTF-16"_s, u"UTF-16BE"_s},
                      WideCase{"utf32LEWithMark", QStringEncoder::Utf32LE, true, u"UTF-32"_s, u"UTF-32LE"_s},
                      WideCase{"utf32LE", QStringEncoder::Utf32LE, false, u"UTF-32"_s, u"UTF-32LE"_s},
                      WideCase{"utf32BEWithMark", QStringEncoder::Utf32BE, true, u"UTF-32"_s, u"UTF-32BE"_s},
                      WideCase{"utf32BE", QStringEncoder::Utf32BE, false, u"UTF-32"_s, u"UTF-32BE"_s}),
    [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

namespace {

// One QIF text with what the intake must make of its first lines. In the rows below, type 0 goes
// with the label "Bank", 1 with "Credit Card" and 3 with "Bank or Credit Card", the answer when no
// known header settles it.
struct QIFCase {
    const char* name;
    QString content;
    qint64 type;
    QString label;
    // How many lines are removed from the top, blank ones and the header itself included.
    qsizetype skipped;
    QString account;
};

void PrintTo(const QIFCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class QIFClassificationTest : public test::ControllerTest, public ::testing::WithParamInterface<QIFCase> {};

TEST_P(QIFClassificationTest, setsTheTypeRemovesTheHeaderAndTakesTheAccount)
{
    const QIFCase& c = GetParam();
    open(u"in.qif"_s, c.content);
    ASSERT_TRUE(controller->session().processing) << lastAlertText().toStdString();
    EXPECT_EQ(controller->session().type, c.type);
    EXPECT_EQ(shown().inputAccountType, c.label);
    EXPECT_EQ(controller->skippedLines(), c.skipped);
    EXPECT_EQ(controller->session().account, c.account);
    EXPECT_EQ(controller->controlHelpAnchor(), u"QIF"_s);
    EXPECT_TRUE(shown().qifTypePopUp);
    EXPECT_FALSE(shown().qfxTypePopUp);
    EXPECT_FALSE(shown().inputFormatText.shown);
    // False means that the lines go to the QIF reader and not to the extraction by an input
    // format.
    EXPECT_FALSE(controller->doingExtract());
    EXPECT_TRUE(controller->session().processing);
    EXPECT_TRUE(window.onScreen);
    // The reader starts right after the removed lines: at the first transaction.
    ASSERT_FALSE(controller->fileAsLines().isEmpty());
    // "C*" is there for the case whose first record opens with its cleared line, and "!T" for the
    // headers that are not recognised and therefore stay in place with no line skipped.
    EXPECT_TRUE(controller->fileAsLines().first().startsWith(u'D') ||
                controller->fileAsLines().first().startsWith(u"C*"_s) ||
                controller->fileAsLines().first().startsWith(u"!T"_s));
}

// The skipped counts follow from the texts: two blank lines and the header make 3; "!Account", its
// name, type and "^" plus "!Type:Bank" make 5; the row with option lines and a repeated account
// makes 11. Headers are matched by case, so "!TYPE:BANK" stays and gives type 3. The account is
// the line after "!Account" without its first character, whatever that is: "XChecking" gives
// "Checking".
INSTANTIATE_TEST_SUITE_P(
    EveryHeader, QIFClassificationTest,
    ::testing::Values(
        QIFCase{"bank", u"!Type:Bank\nD1/2/24\nT5\n^\n"_s, 0, u"Bank"_s, 1, QString()},
        QIFCase{"creditCard", u"!Type:CCard\nD1/2/24\nT5\n^\n"_s, 1, u"Credit Card"_s, 1, QString()},
        QIFCase{"upperCaseHeaderStays", u"!TYPE:BANK\nD1/2/24\nT5\n^\n"_s, 3, u"Bank or Credit Card"_s, 0,
                QString()},
        QIFCase{"otherType", u"!Type:Cash\nD1/2/24\nT5\n^\n"_s, 3, u"Bank or Credit Card"_s, 0, QString()},
        QIFCase{"noHeader", u"D1/2/24\nT5\n^\n"_s, 3, u"Bank or Credit Card"_s, 0, QString()},
        QIFCase{"clearedLineFirst", u"C*\nD1/2/24\nT5\n^\n"_s, 3, u"Bank or Credit Card"_s, 0, QString()},
        QIFCase{"blankLinesFirst", u"\n\n!Type:Bank\nD1/2/24\nT5\n^\n"_s, 0, u"Bank"_s, 3, QString()},
        QIFCase{"accountHeader", u"!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/2/24\nT5\n^\n"_s, 0,
                u"Bank"_s, 5, u"Checking"_s},
        QIFCase{"accountNameLetterNotChecked",
                u"!Account\nXChecking\nTBank\n^\n!Type:Bank\nD1/2/24\nT5\n^\n"_s, 0, u"Bank"_s, 5,
                u"Checking"_s},
        QIFCase{"listsBeforeTransactions",
                u"!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n!"
                u"Account\nNChecking\nTBank\n"
                u"^\n!Type:Bank\nD1/2/24\nT5\n^\n"_s,
                0, u"Bank"_s, 11, u"Checking"_s}));

TEST_F(IntakeTest, aUTF8ByteOrderMarkBeforeTheHeaderIsDropped)
{
    // EF BB BF is the UTF-8 byte order mark, carried into the string as the Mac Roman characters
    // of those three bytes. If it stayed, the first line would no longer begin with "!Type:Bank".
    open(u"in.qif"_s, fromMacRoman("\xEF\xBB\xBF!Type:Bank\nD1/2/24\nT5\n^\n"));
    ASSERT_TRUE(controller->session().processing) << lastAlertText().toStdString();
    EXPECT_EQ(controller->session().type, BankType);
    EXPECT_FALSE(controller->doingExtract());
    EXPECT_EQ(controller->fileAsLines().first(), u"D1/2/24"_s);
}

TEST_F(IntakeTest, theLinesTheReaderGetsStartAfterTheHeader)
{
    open(u"in.qif"_s, u"\n!Type:Bank\nD1/2/24\nT5\n^\n"_s);
    // The blank line and the header are gone, and the line end after "^" leaves an empty last
    // element: a reader of these lines has to expect it.
    EXPECT_EQ(controller->fileAsLines(), (QStringList{u"D1/2/24"_s, u"T5"_s, u"^"_s, QString()}));
}

TEST_F(IntakeTest, aCSVWhoseHeaderBeginsWithDIsQIFUntilReadAsText)
{
    // No stored format knows the text: its "D" line is taken for QIF's, and it may be read as
    // text instead (with the format stored by then).
    open(u"export.csv"_s, u"Date,Description,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    EXPECT_EQ(controller->session().type, BankOrCreditCardType);
    EXPECT_FALSE(controller->doingExtract());
    EXPECT_TRUE(shown().dontTreatAsQIFButton);

    addInputFormat(u"Plain CSV"_s, formattype::bank, u"Date,Description,Amount"_s);
    // The stored formats are searched again at this point, so one added after the intake is found,
    // and the same session goes on as text without the file being opened anew.
    controller->dontTreatAsQIF();
    EXPECT_TRUE(controller->doingExtract());
    EXPECT_EQ(shown().inputFormatText.text, u"Plain CSV"_s);
    EXPECT_TRUE(shown().inputFormatText.shown);
    EXPECT_FALSE(shown().qifTypePopUp);
    EXPECT_FALSE(shown().dontTreatAsQIFButton);
    EXPECT_EQ(controller->session().type, BankType);
    EXPECT_EQ(controller->controlHelpAnchor(), u"Text"_s);
}

// A line that begins with "D" is QIF's date line only when it reads as one; otherwise the text is
// QIF only when no stored input format's match text occurs in it.
TEST_F(IntakeTest, aFirstLineBeginningWithDIsQIFOnlyAsADateLineOrWhenNoFormatKnowsTheText)
{
    // A bank's CSV export (old Mac line ends, so its last line is empty) with an empty line in it.
    QString mint = fromMacRoman(test::readFile(test::corpusPath(u"csv/csv2ofx-mint.csv"_s)));
    // Puts the empty line right under the heading row, after the first line end of the file.
    mint.insert(mint.indexOf(u'\r') + 1, u"\r"_s);
    struct Case {
        const char* name;
        QString text;
        QString match; // the stored format's; none stored when empty
        bool qif;
    };
    // The same CSV appears three times to separate the two rules: it is text when a stored
    // format's match text occurs in it, and QIF when no format is stored or the stored one does
    // not match. The two real QIF rows stay QIF although their format's text does occur, because
    // "D6/12/15" and "DJan 5, 2024" read as dates. "Datum" begins with "D" too but is no date, so
    // there the matching format decides.
    const Case cases[] = {
        {"csv with a header a format knows", mint, u"Original Description"_s, false},
        {"csv that no format knows", mint, QString(), true},
        {"csv a format knows by another text", mint, u"Posted Date"_s, true},
        {"qif a format's text occurs in", u"D6/12/15\nPTransfer from Checking\nT1000.00\n^\n"_s,
         u"Transfer from Checking"_s, true},
        {"qif date with a month name", u"DJan 5, 2024\nPCoffee\nT-4.50\n^\n"_s, u"Coffee"_s, true},
        {"tab-separated header", u"Datum\tText\tBetrag\n3.1.2024\tKaffee\t-4,50\n\n"_s, u"Betrag"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.match.isEmpty())
            addInputFormat(u"Bank CSV"_s, formattype::bank, c.match);
        open(u"export.csv"_s, c.text);
        EXPECT_EQ(controller->doingExtract(), !c.qif);
        EXPECT_EQ(controller->controlHelpAnchor(), c.qif ? u"QIF"_s : u"Text"_s);
        if (!c.qif)
            EXPECT_EQ(shown().inputFormatText.text, u"Bank CSV"_s);
        controller->cancel();
        // Formats are kept in the store and outlast cancel(), so they are removed here; otherwise
        // the next case could match the text of an earlier one. Deleting index 0 until none is
        // left avoids counting over a list that shrinks.
        while (Formats().numberOfFormats() > 0)
            Formats().deleteFormatAtIndex(0);
    }
}

TEST_F(IntakeTest, qifWithoutRecordEndsIsText)
{
    // The line begins with "D" and a date, yet no "^" line ends a record, so the text is not taken
    // for QIF. No format is stored either, which leaves the type unknown.
    open(u"paste.txt"_s, u"D3/1/2024 coffee 4.50"_s);
    EXPECT_TRUE(controller->doingExtract());
    EXPECT_EQ(controller->session().type, UnknownType);
    EXPECT_EQ(shown().inputAccountType, u"Unknown"_s);
}

// (A file with NUL bytes is no text and refused: see binaryFilesAreRefusedByName.)
TEST_F(IntakeTest, nulCharactersBecomeBlanks)
{
    // The _s literal knows its full length, so the NULs inside it reach the clipboard; built from
    // a plain C string, the text would end after the first date.
    openClipboard(QString(u"3/1/2024\0coffee\0-4.50"_s));
    EXPECT_FALSE(controller->fileAsString().contains(QChar(u'\0')));
    EXPECT_TRUE(controller->fileAsString().contains(u"3/1/2024 coffee -4.50"_s));
}

// Bytes that no text holds make a file no statement, refused by name before anything is looked
// for in it: read as text, random bytes can show a date ("2-3") and be offered an input format.
// NULs that pad a statement's end, and the end-of-file mark of old DOS files, are no such bytes.
TEST_F(IntakeTest, binaryFilesAreRefusedByName)
{
    QByteArray random;
    // The fixed seed gives the same 400 bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(19);
    for (int i = 0; i < 400; ++i)
        random.append(char(generator.bounded(256)));
    // A date is planted on purpose, so the file cannot be refused merely for lacking one.
    random.insert(200, "2-3");
    QByteArray controls;
    // Twenty dates of 9 bytes alternate with twenty groups of 3 control bytes: 60 of 240 bytes are
    // controls and none is a NUL, so this refusal has to come from the control bytes.
    for (int i = 0; i < 40; ++i)
        controls.append(i % 2 ? "\x01\x02\x1b" : "3/1/2024 ");
    const QByteArray qif = toMacRoman(test::bankQIF);
    // QByteArrayLiteral keeps the NUL in the middle of its text. The two accepted rows carry their
    // odd bytes only after the end of the statement, which is what sets them apart from that row.
    const struct {
        const char* name;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"random bytes with a date in them", random, true},
        {"text with a NUL inside", QByteArrayLiteral("3/1/2024 coffee\0 -4.50\n"), true},
        {"mostly control bytes, no NUL", controls, true},
        {"a statement padded with NULs", qif + QByteArray(64, '\0'), false},
        {"a statement with the DOS end-of-file mark", qif + "\x1a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user->alerts.clear();
        const QString path = homeFile(u"download.qif"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        controller->application(path);
        if (c.refused) {
            EXPECT_EQ(lastAlertTitle(), u"Not a Statement"_s);
            EXPECT_EQ(lastAlertText(), u"File \"download.qif\" is not text: it holds bytes that no statement "
                                       u"holds, so it was not read.  Tallyfox reads QIF, OFX and QFX, CSV and "
                                       u"other text files."_s);
            EXPECT_FALSE(controller->session().processing);
        } else {
            EXPECT_TRUE(user->alerts.isEmpty()) << lastAlertTitle().toStdString();
            EXPECT_EQ(controller->session().type, BankType);
            // Accepted files leave a session open, which would turn away the file of the next
            // round.
            controller->cancel();
        }
    }
}

TEST_F(IntakeTest, textIsTrimmedAndHasItsByteCopies)
{
    // The leading line end, blanks and tab are there to be trimmed; "é" shows which encoding the
    // byte copies use, as its byte in Mac Roman differs from the one in Latin-1.
    open(u"in.txt"_s, u"\n  \t3/1/2024 Café 4.50"_s);
    EXPECT_EQ(controller->fileAsString(), u"3/1/2024 Café 4.50"_s);
    ASSERT_NE(controller->fileAsCString(), nullptr);
    EXPECT_EQ(QByteArray(controller->fileAsCString()), toMacRoman(u"3/1/2024 Café 4.50"_s));
    // A second copy of the same bytes with a line end in front, so that code which looks for line
    // ends finds one before the first line as well.
    EXPECT_EQ(QByteArray(controller->fileAsCStringWithNewlineAtStart()),
              "\n" + toMacRoman(u"3/1/2024 Café 4.50"_s));
    controller->cancel();
    // The byte copy goes with the session, so a pointer from fileAsCString() must not be kept
    // beyond cancel().
    EXPECT_EQ(controller->fileAsCString(), nullptr);
}

// ---- OFX ----

namespace {

QString ofx(const QString& body)
{
    // Adds just the header and the outer element. The body goes in as given, so a test may leave
    // its elements unclosed or cut off.
    return u"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n"_s + body + u"\n</OFX>\n"_s;
}

} // namespace

TEST_F(IntakeTest, ofxStatementsTakeTheirTypeAndAccountNumber)
{
    struct Case {
        QString body;
        qint64 type;
        QString label;
        QString account;
    };
    // The account number ends at the next tag or at the line end, so "12345</ACCTID>" and "12345"
    // followed by a new line both give 12345, and an ACCTID with nothing after it gives no
    // account. In the last row both message sets are named, and the bank's decides the type.
    const QList<Case> cases = {
        {u"<BANKMSGSRSV1><STMTRS><BANKACCTFROM><ACCTID>12345</ACCTID>"_s, BankType, u"Bank"_s, u"12345"_s},
        {u"<BANKMSGSRSV1><STMTRS><BANKACCTFROM><ACCTID>12345\n<ACCTTYPE>CHECKING"_s, BankType, u"Bank"_s,
         u"12345"_s},
        {u"<CREDITCARDMSGSRSV1><CCACCTFROM><ACCTID>4111"_s, CreditCardType, u"Credit Card"_s, u"4111"_s},
        {u"<CREDITCARDMSGSRSV1><ACCTID>"_s, CreditCardType, u"Credit Card"_s, QString()},
        {u"<BANKMSGSRSV1> mentions <CREDITCARDMSGSRSV1>"_s, BankType, u"Bank"_s, QString()},
    };
    for (const Case& c : cases) {
        user->alerts.clear();
        open(u"stmt.qfx"_s, ofx(c.body));
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_TRUE(user->alerts.isEmpty());
        EXPECT_EQ(controller->session().type, c.type);
        EXPECT_EQ(shown().inputAccountType, c.label);
        EXPECT_EQ(controller->session().account, c.account);
        EXPECT_TRUE(shown().qfxTypePopUp);
        EXPECT_FALSE(shown().qifTypePopUp);
        EXPECT_EQ(controller->controlHelpAnchor(), u"QFX"_s);
        // OFX is not split into lines as QIF is; whoever reads it has to work from the whole text.
        EXPECT_TRUE(controller->fileAsLines().isEmpty());
        controller->cancel();
    }
}

TEST_F(IntakeTest, theInputsAccountIsPutIntoTheAccountField)
{
    setOptions({options::append});
    setAccounts({{u"Checking"_s, u"Bank"_s}, {u"Savings"_s, u"Bank"_s}});
    // "Savings" is the second of the stored accounts, so finding it in the field shows that it
    // came from the file and not from the top of the list.
    open(u"stmt.qfx"_s, ofx(u"<BANKMSGSRSV1><ACCTID>Savings</ACCTID>"_s));
    EXPECT_TRUE(shown().quickenAccountText.shown);
    EXPECT_EQ(shown().quickenAccountText.text, u"Savings"_s);
    EXPECT_EQ(shown().quickenAccountText.items, (QStringList{u"Checking"_s, u"Savings"_s}));
}

// ---- Text and input formats ----

TEST_F(IntakeTest, theLongestMatchTextWinsUnlessTheFirstMatchIsAsked)
{
    addInputFormat(u"A Dated"_s, formattype::bank, u"Date"_s);
    addInputFormat(u"B Posted"_s, formattype::creditCard, u"Posted Date"_s);
    // Everything but length favours "A Dated": it is stored first, and "Date" occurs on the first
    // line, ahead of "Posted Date". Only the longer match text, 11 characters against 4, can make
    // "B Posted" win; with the first-match option on, the choice turns round.
    const QString text =
        u"Export of 3/15/2024, Date range\nPosted Date,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s;
    open(u"x.txt"_s, text);
    EXPECT_EQ(shown().inputFormatText.text, u"B Posted"_s);
    EXPECT_EQ(controller->session().type, CreditCardType);
    controller->cancel();

    setOptions({options::formatFirstMatch});
    open(u"x.txt"_s, text);
    EXPECT_EQ(shown().inputFormatText.text, u"A Dated"_s);
    EXPECT_EQ(controller->session().type, BankType);
}

TEST_F(IntakeTest, equalMatchesGoToTheFormatStoredFirst)
{
    // Equal match texts have equal lengths, so length cannot decide and the order in the store
    // does. The formats differ in type, so a wrong choice would also give the session another
    // type.
    addInputFormat(u"Alpha"_s, formattype::bank, u"Payee"_s);
    addInputFormat(u"Beta"_s, formattype::creditCard, u"Payee"_s);
    open(u"x.txt"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    EXPECT_EQ(shown().inputFormatText.text, u"Alpha"_s);
}

TEST_F(IntakeTest, textWithoutAFormatAsksForANameAndCannotRun)
{
    open(u"x.txt"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    EXPECT_EQ(controller->session().type, UnknownType);
    EXPECT_EQ(shown().inputAccountType, u"Unknown"_s);
    EXPECT_TRUE(shown().extractFormatPrompt);
    EXPECT_FALSE(shown().extractFormatPrompt2);
    EXPECT_EQ(shown().inputFormatText.text, QString());
    // With no format there is nothing to read the columns by, so the run stays disabled and the
    // focus goes to the field that asks for a name.
    EXPECT_FALSE(shown().processTheTransactionsButton);
    EXPECT_EQ(window.focused, MainWindowField::inputFormatText);
    EXPECT_EQ(shown().quickenAccountFixed.text, QString()); // "Unknown" shows no account text

    // Typing a name changes which prompt is shown but does not enable the run: the name alone
    // brings no rules for reading the text.
    controller->controlTextDidChange(MainWindowField::inputFormatText, u"My Bank"_s);
    EXPECT_FALSE(shown().extractFormatPrompt);
    EXPECT_TRUE(shown().extractFormatPrompt2);
    EXPECT_FALSE(shown().processTheTransactionsButton);
}

TEST_F(IntakeTest, namingANewFormatStartsLearningOrSaysThatNoneCanBeLearned)
{
    open(u"x.txt"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    controller->controlTextDidChange(MainWindowField::inputFormatText, u"My Bank"_s);
    // No learnFormat handler is set at this point, so the user is told how to get a format
    // instead, and the session ends.
    controller->learn(true);
    EXPECT_EQ(lastAlertTitle(), u"No Input Format"_s);
    EXPECT_TRUE(lastAlertText().contains(u"\"My Bank\""_s));
    EXPECT_TRUE(lastAlertText().contains(u"File > Import Input Format…"_s));
    EXPECT_FALSE(controller->session().processing);

    QStringList learned;
    // The handler captures a local by reference, so it may be called only while this test body
    // runs; the controller itself lives on until TearDown.
    controller->learnFormat = [&learned](const QString& name) { learned.append(name); };
    user->alerts.clear();
    open(u"x.txt"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    controller->controlTextDidChange(MainWindowField::inputFormatText, u"My Bank"_s);
    controller->learn(true);
    EXPECT_EQ(learned, QStringList{u"My Bank"_s});
    EXPECT_TRUE(user->alerts.isEmpty());
    // With a handler in place the session stays open, since learning works on the input that is
    // still loaded.
    EXPECT_TRUE(controller->session().processing);
}

TEST_F(IntakeTest, showAllAccountNamesListsBankAndCardAccountsForABankFormat)
{
    setOptions({options::append, options::showAllAccountNames});
    // Three kinds of account, so that both lists have something to leave out: "Brokerage" is
    // missing with the option on as well as off.
    setAccounts({{u"Checking"_s, u"Bank"_s}, {u"Visa"_s, u"CCard"_s}, {u"Brokerage"_s, u"Port"_s}});
    addInputFormat(u"Plain"_s, formattype::bank, u"Payee"_s);
    open(u"x.txt"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    EXPECT_EQ(controller->session().type, BankType);
    EXPECT_EQ(shown().quickenAccountText.items, (QStringList{u"Checking"_s, u"Visa"_s}));

    setOptions({options::append});
    // The account list is made at the intake, so the changed option is tested by closing the
    // session and opening the text again.
    controller->cancel();
    open(u"x.txt"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    EXPECT_EQ(shown().quickenAccountText.items, QStringList{u"Checking"_s});
}

TEST_F(IntakeTest, anInvestmentFormatListsInvestmentAccountsAndIsRun)
{
    setAccounts({{u"Checking"_s, u"Bank"_s}, {u"Brokerage"_s, u"Port"_s}});
    setOptions({options::append});
    addInputFormat(u"Broker"_s, formattype::investment, u"Symbol"_s);
    // The text names the column "Symbol", which picks the stored investment format; the session's
    // type comes from that format and not from the contents.
    open(u"x.txt"_s, u"Trade,Symbol,Amount\n3/1/2024,ACME,-4.50\n"_s);
    EXPECT_EQ(controller->session().type, InvestmentType);
    EXPECT_EQ(shown().quickenAccountText.items, QStringList{u"Brokerage"_s});
    ASSERT_TRUE(shown().processTheTransactionsButton);
    controller->processTheTransactions();
    // The run goes to the investment converter: the output file is asked for first.
    EXPECT_NE(lastAlertTitle(), u"Investment Transactions"_s);
    EXPECT_EQ(panels->saveRequests.size(), 1);
}

TEST_F(IntakeTest, investmentOFXIsTakenInForTheInvestmentConverter)
{
    // Unlike an investment QIF file, which is refused, investment OFX opens a session without any
    // alert.
    open(u"broker.ofx"_s, ofx(u"<INVSTMTMSGSRSV1><ACCTID>999</ACCTID>"_s));
    EXPECT_TRUE(controller->session().processing);
    EXPECT_EQ(controller->session().type, InvestmentType);
    EXPECT_TRUE(user->alerts.isEmpty());
}

// ---- Sessions and files from outside ----

TEST_F(IntakeTest, aFileFromOutsideIsRefusedWhileASessionIsOpenUnlessJustActivated)
{
    open(u"a.qif"_s, test::bankQIF);
    ASSERT_TRUE(controller->session().processing);
    EXPECT_FALSE(open(u"b.qif"_s, test::bankQIF));
    // The refused file leaves the open session as it was: the window still names the first one.
    EXPECT_EQ(shown().inputFrom, u"a.qif"_s);

    controller->setJustActivated(true);
    EXPECT_TRUE(open(u"c.qif"_s, test::bankQIF));
    EXPECT_EQ(shown().inputFrom, u"c.qif"_s);
    // The file uses up the flag, so it lets one file replace the session and a further one would
    // be refused again.
    EXPECT_FALSE(controller->session().justActivated);
}

TEST_F(IntakeTest, anExportedInputFormatFileIsImportedWithoutAnIntake)
{
    addInputFormat(u"Plain"_s, formattype::bank, u"Payee"_s);
    const QString path = homeFile(u"plain.lxef"_s);
    panels->answerSave(path);
    ASSERT_TRUE(Formats().exportFormat(u"Plain"_s, *ports));
    // The format is deleted after the export, so any format counted later must have come from the
    // import.
    Formats().deleteFormatAtIndex(0);
    ASSERT_EQ(Formats().numberOfFormats(), 0);

    // Without a rename window the import is cancelled there: nothing is stored, no session.
    EXPECT_TRUE(controller->application(path));
    EXPECT_FALSE(controller->session().processing);
    EXPECT_EQ(Formats().numberOfFormats(), 0);
}

TEST_F(IntakeTest, theOpenPanelOffersTheInputKindsInTheLastFolder)
{
    const QString path = writeFile(u"in/june.qif"_s, test::bankQIF);
    panels->answerOpen(path);
    // Set so that the check after processFile() can show the command clearing it.
    controller->setJustActivated(true);
    controller->processFile();
    EXPECT_FALSE(controller->session().justActivated);
    ASSERT_EQ(panels->openRequests.size(), 1);
    const OpenPanelRequest& request = panels->openRequests.first();
    // No folder has been remembered yet, so the panel starts in the home folder; the folder of the
    // chosen file is stored afterwards for the next time.
    EXPECT_EQ(request.directory, homePath());
    EXPECT_TRUE(request.allowNoExtension);
    // Capital forms are listed beside the small ones, so the list does not rely on a panel that
    // ignores case.
    for (const QString& extension : {u"txt"_s, u"qif"_s, u"QIF"_s, u"csv"_s, u"jsp"_s, u"asp"_s, u"qfx"_s,
                                     u"QFX"_s, u"ofx"_s, u"OFX"_s, u"pdf"_s, u"PDF"_s, u"qifk"_s})
        EXPECT_TRUE(request.allowedExtensions.contains(extension)) << extension.toStdString();
    EXPECT_EQ(shown().inputFrom, u"june.qif"_s);
    EXPECT_EQ(gPrefs->objectForKey(settings::lastRootDirectory).toString(), QFileInfo(path).absolutePath());
}

TEST_F(IntakeTest, aPdfIsReadThroughTheReaderItIsGivenAsText)
{
    // A reader that finds one statement line on one page, and asks nothing.
    class OnePage final : public PdfText, public PasswordPrompt {
    public:
        PdfExtraction extract(const QString& path, const std::optional<QString>&, const PdfLimits&) override
        {
            paths.append(path);
            PdfExtraction read;
            read.status = PdfExtraction::Status::Read;
            PdfPage page{595, 842, {}};
            // Each word is its text, x, y, width and height. Words with the same y form a line: 30
            // for the heading, 60 for the transaction. "Fernhill" ends at 40 + 40 = 80 and "Bank"
            // begins at 83, a gap small enough to give "Fernhill Bank", the match text of the
            // format stored below.
            page.words = {{u"Fernhill"_s, 40, 30, 40, 10},
                          {u"Bank"_s, 83, 30, 20, 10},
                          {u"3/1/2024"_s, 40, 60, 40, 10},
                          {u"Coffee"_s, 120, 60, 30, 10},
                          {u"-4.50"_s, 300, 60, 25, 10}};
            read.pages = {page};
            return read;
        }
        std::optional<QString> askPassword(const QString&, const QString&) override { return std::nullopt; }
        QStringList paths;
    } reader;
    // The same object serves as the reader and as the password prompt, so it appears twice.
    PdfReading reading{reader, reader};
    addInputFormat(u"Fernhill"_s, formattype::bank, u"Fernhill Bank"_s);

    // Without a reader, the session refuses PDF files.
    open(u"march.pdf"_s, u"%PDF-1.4"_s);
    EXPECT_EQ(lastAlertTitle(), u"PDF Not Read"_s);
    EXPECT_FALSE(controller->session().processing);

    controller->setPdfReading(&reading);
    // The capital extension is part of the check, and so is the path: the reader must be given the
    // file itself, since it alone produces the words.
    open(u"march.PDF"_s, u"%PDF-1.4"_s);
    ASSERT_EQ(reader.paths.size(), 1);
    EXPECT_TRUE(reader.paths.first().endsWith(u"march.PDF"_s));
    EXPECT_TRUE(controller->session().processing);
    EXPECT_TRUE(controller->doingExtract());
    EXPECT_EQ(shown().inputFrom, u"march.PDF"_s);
    EXPECT_EQ(shown().inputFormatText.text, u"Fernhill"_s);
    EXPECT_EQ(controller->session().type, BankType);
}

TEST_F(IntakeTest, cancellingTheWindowEndsTheSession)
{
    open(u"a.qif"_s, test::bankQIF);
    ASSERT_TRUE(window.onScreen);
    controller->cancel();
    EXPECT_FALSE(window.onScreen);
    EXPECT_FALSE(controller->session().processing);
}

TEST_F(IntakeTest, helpButtonsOpenTheInputsOwnAnchor)
{
    open(u"stmt.qfx"_s, ofx(u"<BANKMSGSRSV1>"_s));
    // "controlHelpAnchor" stands for the anchor of the current input, here "QFX"; "Output" is
    // passed on as it is.
    controller->showHelp(u"controlHelpAnchor"_s);
    controller->showHelp(u"Output"_s);
    EXPECT_EQ(window.helpAnchors, (QStringList{u"QFX"_s, u"Output"_s}));
}

// ---- The clipboard ----

TEST_F(IntakeTest, theClipboardCommandReadsTextAndCountsAsAClipboardSession)
{
    addInputFormat(u"Plain"_s, formattype::bank, u"Payee"_s);
    openClipboard(u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    EXPECT_EQ(shown().inputFrom, u"Clipboard"_s);
    EXPECT_EQ(controller->source(), u"The clipboard"_s);
    EXPECT_TRUE(controller->doingClipboard());
    EXPECT_EQ(shown().inputFormatText.text, u"Plain"_s);
    controller->cancel();

    // A file afterwards is not a clipboard session.
    open(u"x.txt"_s, u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s);
    EXPECT_FALSE(controller->doingClipboard());
}

TEST_F(IntakeTest, activationTakesNewDatedClipboardTextOneSecondLater)
{
    window.clipboard = u"Posted,Payee,Amount\n3/1/2024,Coffee,-4.50\n"_s;
    // Started before the activation, so the measured time includes the whole delay.
    QElapsedTimer timer;
    timer.start();
    controller->applicationDidBecomeActive();
    EXPECT_TRUE(controller->session().justActivated);
    EXPECT_TRUE(controller->clipboardIntakePending());
    // Activation only schedules the intake; the session opens when the event loop runs the timer,
    // which waitFor() sees to.
    EXPECT_FALSE(controller->session().processing);
    ASSERT_TRUE(waitFor([this] { return controller->session().processing; }));
    // 950 instead of 1000 leaves room for a timer that fires a little early: Qt's coarse timers
    // may be off by 5 percent, 50 ms in a second.
    EXPECT_GE(timer.elapsed(), 950);
    EXPECT_EQ(shown().inputFrom, u"Clipboard"_s);
    EXPECT_EQ(controller->source(), u"The clipboard"_s);
    EXPECT_TRUE(window.onScreen);
}

TEST_F(IntakeTest, activationLeavesTheClipboardAloneUnlessEveryConditionHolds)
{
    struct Case {
        const char* name;
        std::optional<QString> clipboard;
        bool sessionOpen;
    };
    // Each row breaks a single condition. A date with dots does not count here, nor does a dated
    // text with characters outside the character set. The last row has a text that would do, so
    // only the open session holds it back.
    const QList<Case> cases = {
        {"noText", std::nullopt, false},
        {"emptyText", QString(), false},
        {"noDate", u"just some words"_s, false},
        {"onlyADottedDate", u"paid on 1.3.2024"_s, false},
        {"notInTheCharacterSet", u"3/1/2024 \u4e2d\u6587 4.50"_s, false},
        {"sessionOpen", u"3/1/2024 coffee 4.50"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the session that an earlier round may have opened, so that each row starts from its
        // own state.
        controller->cancel();
        if (c.sessionOpen)
            open(u"a.qif"_s, test::bankQIF);
        window.clipboard = c.clipboard;
        controller->applicationDidBecomeActive();
        // The activation is noted in every case; only the clipboard intake depends on the
        // conditions.
        EXPECT_TRUE(controller->session().justActivated);
        EXPECT_FALSE(controller->clipboardIntakePending());
    }
}

TEST_F(IntakeTest, aFileOpenedAsTheApplicationBecomesActiveWinsOverTheClipboard)
{
    window.clipboard = u"3/1/2024 coffee 4.50"_s;
    controller->applicationDidBecomeActive();
    ASSERT_TRUE(controller->clipboardIntakePending());
    EXPECT_TRUE(open(u"a.qif"_s, test::bankQIF));
    EXPECT_FALSE(controller->clipboardIntakePending());
    // Sleeps past the one-second delay and then lets events run, so a timer that had been left
    // going would fire here and replace the file's session.
    QThread::msleep(1100);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown().inputFrom, u"a.qif"_s);
}
