// The support mail: its body from the store and the crash reports, the mail link, and what
// happens when the link is too long or cannot be opened.

#include "core/app/SupportMail.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <utility>

using namespace tallyfox;
using namespace tallyfox::supportmail;
using namespace Qt::StringLiterals;

namespace {

// The body's opening text, spelled out here so that a change to its wording makes the tests that
// compare the body and the clipboard fail.
const QString intro =
    u"\n\nDebugging info is included below.  You can delete it if irrelevant to your email, or "
    u"review it to assure that it contains no information that you do not want sent.  It "
    u"contains configuration counts, information from recent crashes (if any), and your OS "
    u"version.\n\n"_s;
// Stands before each crash report, also between two of them. Its own line breaks count in the
// comparisons, so a report's text begins straight after the last one.
const QString separator = u"\n--------------------------   Crash Report   --------------------------\n"_s;

// Gives a list whose length is what matters: entries(3) holds "entry 0", "entry 1" and "entry 2",
// and a list name stored with it should be counted as 3.
QVariantList entries(int count)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(u"entry %1"_s.arg(i));
    return list;
}

// The expected dump comes from ZuPrefs itself, so a test checks which keys are left in it without
// fixing the layout of the dump here.
QString dumpOf(const QVariantMap& store)
{
    return ZuPrefs::inMemory(store)->description();
}

// The body as the mail program reads it out of the link.
QString bodyInLink(const QString& link)
{
    // Strict mode rejects a link holding characters that should have been encoded, where the
    // tolerant mode would repair them and hide the mistake. Full decoding turns sequences such as
    // %0A and %26 back into the line break and the ampersand.
    return QUrlQuery(QUrl(link, QUrl::StrictMode)).queryItemValue(u"body"_s, QUrl::FullyDecoded);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing creates the file but not its folder, so the folders come first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed assertion leaves this helper alone, not the test that called it. It also needs the
    // helper to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Stands in for the desktop: it records the links, questions and clipboard text it is given, and
// replies with the values the test has put in opens and answer.
class ScriptedMailHost final : public SupportMailHost {
public:
    // Keeps the callback instead of calling it, so a test can look at the state between the
    // request and the reply. There is room for one callback: a second link before systemAnswers()
    // would replace the first.
    void openMailLink(const QString& link, std::function<void(bool)> done) override
    {
        links.append(link);
        // The system answers later, as the desktop's may.
        pending = [this, done] { done(opens); };
    }
    // Needs a link opened since the last call, as each reply is given once. The value of opens is
    // read now, not when the link was opened.
    void systemAnswers()
    {
        ASSERT_TRUE(pending);
        // The member is emptied before the callback runs, so a link opened from inside the
        // callback could store its own reply without losing it afterwards.
        std::exchange(pending, {})();
    }
    // Joins the three parts into one string, so that a single comparison covers message, text and
    // buttons. The reply is a position in the button list: with "Copy Message,Cancel", 0 copies
    // and 1 cancels.
    int ask(const QString& message, const QString& text, const QStringList& buttons) override
    {
        questions.append(message + u" | "_s + text + u" | "_s + buttons.join(u','));
        return answer;
    }
    void setClipboardText(const QString& text) override { clipboard = text; }

    bool opens = true;
    int answer = 0;
    QStringList links;
    QStringList questions;
    QString clipboard;
    std::function<void()> pending;
};

using SupportMailTest = test::IsolatedTest;

} // namespace

// The first four lists have different lengths, so counts printed beside the wrong name show up.
// The OFX format and both mappings have no line of their own in the head, yet must be gone from
// the dump.
TEST(SupportMailBodyTest, countsEveryStoredListAndDumpsTheSettingsWithoutThem)
{
    const QVariantMap store = {
        {u"Accounts"_s, entries(2)},
        {u"Categories"_s, entries(3)},
        {u"Formats"_s, entries(1)},
        {u"OutputFormats"_s, entries(4)},
        {u"OFXFormat"_s, QVariantMap{{u"Name"_s, u"OFX"_s}}},
        {u"TypeMappings"_s, entries(1)},
        {u"SecurityMappings"_s, entries(1)},
        {u"Preferences"_s, entries(2)},
        {u"LastRootDirectory"_s, u"/home/me/Documents"_s},
        {u"convertedFromPlist"_s, true},
    };
    const QString text = body(store, u"TestOS 1.0"_s, {});
    // Instructions, Descriptions and Securities are missing: they count 0. The output-format line
    // has no colon.
    const QString head = intro +
                         u"OS TestOS 1.0\n\nAccounts: 2\nCategories: 3\nInstructions: 0\nInput Formats: 1\n"
                         u"Output Formats 4\nDescriptions: 0\nSecurities: 0\n\n\n"
                         u"--------------------------   Preferences   --------------------------\n\n"_s;
    // Has to stop the test on failure, since the dump is then cut out by the length of this head.
    ASSERT_TRUE(text.startsWith(head)) << text.left(head.size() + 40).toStdString();
    // With no crash reports the body ends with the dump, which holds what is left.
    const QString dump = text.mid(head.size());
    EXPECT_EQ(dump, dumpOf({{u"Preferences"_s, entries(2)},
                            {u"LastRootDirectory"_s, u"/home/me/Documents"_s},
                            {u"convertedFromPlist"_s, true}}));
    // Names the key that slipped through. The quotes around it keep a short name such as Formats
    // from matching inside a longer one such as OutputFormats.
    for (const QString& key : {u"Accounts"_s, u"Categories"_s, u"Formats"_s, u"OutputFormats"_s,
                               u"OFXFormat"_s, u"TypeMappings"_s, u"SecurityMappings"_s})
        EXPECT_FALSE(dump.contains(u'"' + key + u'"')) << key.toStdString();
}

// The cut falls just before "Thread 1::", so the line break ahead of it stays. A report that
// begins with the marker, or is empty, adds no text but still gets its separator.
TEST(SupportMailBodyTest, eachCrashReportIsTakenUpToItsFirstThread1)
{
    const struct {
        const char* what;
        QString report;
        QString taken;
    } cases[] = {
        {"with the marker", u"Process: Tallyfox\nCrashed\nThread 0::\nThread 1:: main\nmore"_s,
         u"Process: Tallyfox\nCrashed\nThread 0::\n"_s},
        {"without it", u"Process: Tallyfox\nno threads listed"_s, u"Process: Tallyfox\nno threads listed"_s},
        {"starting with it", u"Thread 1:: at once\nThread 1:: again"_s, QString()},
        {"empty", QString(), QString()},
    };
    const QVariantMap store = {{u"convertedFromPlist"_s, true}};
    // The body without reports is the base: reports may only add to its end. The second report
    // shows that cutting the first does not swallow what follows.
    const QString before = body(store, u"OS"_s, {});
    for (const auto& c : cases)
        EXPECT_EQ(body(store, u"OS"_s, {c.report, u"second"_s}),
                  before + separator + c.taken + separator + u"second"_s)
            << c.what;
}

// The name is matched against the start of the path below the folder. That takes in a file inside
// "Tallyfox Reports" but not one inside "Retired", whatever that file is called.
TEST(SupportMailBodyTest, crashReportsAreTheFolderEntriesStartingWithTheProgramsName)
{
    QTemporaryDir home;
    const QString folder = home.filePath(u"Library/Logs/DiagnosticReports"_s);
    EXPECT_TRUE(crashReports(folder).isEmpty()) << "a missing folder holds no reports";

    writeFile(folder + u"/Tallyfox_2024-03-01.crash"_s, "plain UTF-8 caf\xc3\xa9\n");
    // The byte order mark at the start tells this file from 8-bit text. The third file holds the
    // byte 8E, which is not valid UTF-8 at that place and is an e with acute accent in Mac Roman.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    writeFile(folder + u"/Tallyfox_2024-03-02.crash"_s, QByteArray(utf16.encode(u"wide report\n"_s)));
    writeFile(folder + u"/Tallyfox_2024-03-03.crash"_s, "Mac Roman caf\x8e\n");
    writeFile(folder + u"/Other_2024-03-01.crash"_s, "someone else's\n");
    writeFile(folder + u"/Retired/Tallyfox_old.crash"_s, "not at the top: its path starts with Retired\n");
    writeFile(folder + u"/Tallyfox Reports/inner.crash"_s, "in a folder named after the program\n");
    // A link may be made to a target that does not exist. Its name matches, so it still counts as
    // a report, with empty text.
    ASSERT_TRUE(QFile::link(folder + u"/nowhere"_s, folder + u"/Tallyfox_broken.crash"_s));

    QStringList reports = crashReports(folder);
    // Sorting makes the comparison independent of the folder's order. It goes by character code:
    // the empty text, then the capital M, then i, p and w.
    reports.sort();
    EXPECT_EQ(reports,
              (QStringList{QString(), u"Mac Roman caf\u00e9\n"_s, u"in a folder named after the program\n"_s,
                           u"plain UTF-8 caf\u00e9\n"_s, u"wide report\n"_s}));
}

TEST(SupportMailLinkTest, theBodyKeepsItsOwnDelimitersAndTheLinkItsParts)
{
    const QString text = u"a & b = c?d #e +f 100% \"q\" <x>\nline two caf\u00e9 \u20ac"_s;
    const QString mailLink = link(u"help@example.org"_s, text);
    EXPECT_TRUE(mailLink.startsWith(u"mailto:help@example.org?Subject=Tallyfox%20v1.4&body="_s))
        << mailLink.toStdString();
    const QUrl url(mailLink, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    const QUrlQuery query(url);
    // An ampersand left bare in the body would split it and give a third item.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue(u"Subject"_s, QUrl::FullyDecoded), u"Tallyfox v1.4"_s);
    EXPECT_EQ(bodyInLink(mailLink), text);
}

// The limit applies to the encoded link, not to the body, so a line break costs three characters
// there.
TEST(SupportMailLinkTest, aLongMailIsShortenedCrashReportsFirstAndSaysSo)
{
    const QVariantMap small = {{u"convertedFromPlist"_s, true}, {u"LastRootDirectory"_s, u"/home/me"_s}};
    QVariantMap large = small;
    // These 6000 letters exceed the limit of 4000 on their own, so no room is left for reports and
    // the settings must be cut too.
    large.insert(u"Notes"_s, QString(6000, u'n'));
    // The marker sits at the very end, so the normal cut at the first thread keeps all 9000
    // letters and only the limit can shorten the report.
    const QString longReport = u"Process: Tallyfox\n"_s + QString(9000, u'x') + u"\nThread 1::"_s;
    const QString shortReport = u"Process: Tallyfox\nshort\n"_s;
    const qsizetype limit = 4000;

    struct Case {
        const char* what;
        QVariantMap store;
        QStringList reports;
        bool whole;          // the body is the whole body
        int reportsCut;      // crash reports shortened in place
        bool reportsLeftOut; // no room for any report
        bool settingsCut;
    };
    const QList<Case> cases = {
        {"short enough", small, {shortReport}, true, 0, false, false},
        {"a long report is cut, a short one kept whole",
         small,
         {longReport, shortReport},
         false,
         1,
         false,
         false},
        {"two long reports share the room", small, {longReport, longReport}, false, 2, false, false},
        {"no room for reports", large, {longReport}, false, 0, true, true},
        {"settings alone too long", large, {}, false, 0, false, true},
    };
    for (const Case& c : cases) {
        const Mail mail = compose(u"help@example.org"_s, c.store, u"OS"_s, c.reports, limit);
        const QString whole = body(c.store, u"OS"_s, c.reports);
        EXPECT_LE(mail.link.size(), limit) << c.what;
        // What compose() returns as the body must be what the link really carries, with the notes
        // about cuts included.
        EXPECT_EQ(bodyInLink(mail.link), mail.body) << c.what;
        EXPECT_EQ(mail.body == whole, c.whole) << c.what;
        EXPECT_EQ(mail.body.count(u"[The rest of this crash report was left out"_s), c.reportsCut) << c.what;
        EXPECT_EQ(mail.body.contains(u"crash report(s) were left out"_s), c.reportsLeftOut) << c.what;
        EXPECT_EQ(mail.body.contains(u"[The rest of the settings was left out"_s), c.settingsCut) << c.what;
        // The short report must be followed by the next separator or by the end of the body, so
        // neither lost text nor an added note passes.
        if (c.reports.contains(shortReport) && !c.reportsLeftOut) {
            EXPECT_TRUE(mail.body.contains(separator + shortReport + separator) ||
                        mail.body.endsWith(separator + shortReport))
                << c.what;
        }
        // Whatever is cut, the start of the body is kept as it is.
        EXPECT_TRUE(mail.body.startsWith(whole.left(whole.indexOf(u"Preferences"_s)))) << c.what;
    }
}

TEST_F(SupportMailTest, theMailGoesToTheAddressOfTheStoreOrTheDefault)
{
    ZuPrefs& store = freshPrefs();
    ScriptedMailHost host;
    emailTheAuthor(host);
    host.systemAnswers();
    // The value comes first and the key second.
    store.setObject(u"me@example.org"_s, addressKey);
    emailTheAuthor(host);
    host.systemAnswers();
    ASSERT_EQ(host.links.size(), 2);
    EXPECT_TRUE(host.links[0].startsWith(u"mailto:support@tallyfox.org?Subject="_s));
    EXPECT_TRUE(host.links[1].startsWith(u"mailto:me@example.org?Subject="_s));
    EXPECT_TRUE(bodyInLink(host.links[1]).contains(u"\"SupportEmailAddress\" = \"me@example.org\""_s));
    EXPECT_TRUE(host.questions.isEmpty());
}

TEST_F(SupportMailTest, aMailLinkTheSystemCannotOpenIsOfferedOnTheClipboardWhole)
{
    freshPrefs();
    // With 40000 letters the report cannot fit in the link, which lets the test tell the shortened
    // body from the whole one.
    writeFile(homeFile(u"Library/Logs/DiagnosticReports/Tallyfox_1.crash"_s),
              QString(u"Process: Tallyfox\n"_s + QString(40000, u'z')).toUtf8());
    ScriptedMailHost host;
    host.opens = false;
    host.answer = 1;
    emailTheAuthor(host);
    EXPECT_TRUE(host.questions.isEmpty()) << "asked before the system answered";
    host.systemAnswers();
    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_EQ(host.questions[0], cannotOpenMessage + u" | "_s + cannotOpenText.arg(defaultAddress, subject) +
                                     u" | Copy Message,Cancel"_s);
    EXPECT_TRUE(host.clipboard.isEmpty()) << "cancelled: nothing goes to the clipboard";

    // The same failure again, now answered with the first button, Copy Message.
    host.answer = 0;
    emailTheAuthor(host);
    host.systemAnswers();
    ASSERT_EQ(host.links.size(), 2);
    EXPECT_LE(host.links[1].size(), maximumLinkLength);
    // The clipboard takes the body with the crash report whole, as the link could not.
    EXPECT_TRUE(host.clipboard.endsWith(separator + u"Process: Tallyfox\n"_s + QString(40000, u'z')));
    EXPECT_TRUE(host.clipboard.startsWith(intro));
}
