// PDF files that must not be read as statements, through the intake and the real reader program:
// encrypted ones (with and without the right password, in the application and the batch
// converter), a scanned one, one cut short, and hostile ones: thousands of pages, arrays nested
// beyond any reason, a reader that never ends or that needs more memory than it may have. Each
// is refused in its own words, within the limits, and the program goes on.
#include "MinimalPdf.h"

#include "core/base/MacRoman.h"
#include "core/base/MessageText.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/session/Intake.h"
#include "core/session/PdfInput.h"
#include "core/session/SessionText.h"
#include "pdf/PdfReaderProcess.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <thread>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

const QString thePassword = u"Harbour-7 pass"_s;

const QStringList statementLines = {u"Fernhill Savings Bank"_s, u"Statement of your current account"_s,
                                    u"06/12/2015 Transfer from Checking -1,000.00"_s};

// A user who answers the password prompt from a list, then cancels.
class ScriptedPassword final : public PasswordPrompt {
public:
    explicit ScriptedPassword(QStringList answers = {}) : m_answers(std::move(answers)) {}
    std::optional<QString> askPassword(const QString& message, const QString& informativeText) override
    {
        asked.append(informativeText);
        lastMessage = message;
        if (m_answers.isEmpty())
            return std::nullopt;
        return m_answers.takeFirst();
    }
    QStringList asked;
    QString lastMessage;

private:
    QStringList m_answers;
};

QString refusalText(const intake::Refusal& refusal)
{
    return formatWithArgument(refusal.format, refusal.argument);
}

QString expectedText(const QString& format, const QString& file)
{
    return formatWithArgument(format, formatWithArgument(sessiontext::fileSource, file));
}

} // namespace

class PdfSafety : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        if (!QFileInfo(PdfReaderProcess::defaultProgram()).isExecutable())
            GTEST_SKIP() << "the PDF reader program is not built (no Poppler)";
        ASSERT_TRUE(folder.isValid());
        freshPrefs();
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A reader program of the test's own: a shell script.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = write(name, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    std::optional<intake::Refusal> read(const QString& path, PdfText& reader, PasswordPrompt& password)
    {
        PdfReading reading{reader, password};
        return intake::readFile(path, input, &reading);
    }

    std::optional<intake::Refusal> read(const QString& path, PasswordPrompt& password)
    {
        PdfReaderProcess reader;
        return read(path, reader, password);
    }

    void setting(const QString& key, qint64 value) { gPrefs->setObject(QVariant(value), key); }

    QTemporaryDir folder;
    Input input;
};

TEST_F(PdfSafety, anEncryptedStatementIsReadWithItsPasswordOnly)
{
    const QString path = write(u"locked.pdf"_s, MinimalPdf{statementLines, 1, thePassword, 0}.bytes());

    // No password given: refused so.
    ScriptedPassword none;
    std::optional<intake::Refusal> refused = read(path, none);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title, pdftext::notReadTitle);
    EXPECT_EQ(refusalText(*refused), expectedText(pdftext::needsPasswordText, u"locked.pdf"_s));
    EXPECT_EQ(none.asked, QStringList{pdftext::passwordText});
    EXPECT_EQ(none.lastMessage, expectedText(pdftext::passwordMessage, u"locked.pdf"_s));

    // A wrong one is asked again, saying so; giving up then is refused as a wrong password.
    ScriptedPassword wrong({u"harbour-7 pass"_s});
    refused = read(path, wrong);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusalText(*refused), expectedText(pdftext::wrongPasswordRefusedText, u"locked.pdf"_s));
    EXPECT_EQ(wrong.asked, (QStringList{pdftext::passwordText, pdftext::wrongPasswordText}));

    // Three wrong ones are the end, whatever the user would type next.
    ScriptedPassword stubborn({u"a"_s, u"b"_s, u"c"_s, thePassword});
    refused = read(path, stubborn);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusalText(*refused), expectedText(pdftext::wrongPasswordRefusedText, u"locked.pdf"_s));
    EXPECT_EQ(stubborn.asked.size(), 3);

    // The right one after a wrong one opens it.
    ScriptedPassword right({u"guess"_s, thePassword});
    refused = read(path, right);
    ASSERT_FALSE(refused) << refusalText(*refused).toStdString();
    EXPECT_EQ(right.asked.size(), 2);
    const QString text = input.text();
    for (const QString& line : statementLines)
        EXPECT_TRUE(text.contains(line.split(u' ').first())) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\n06/12/2015"_s)) << text.toStdString();

    // An unencrypted file asks for nothing.
    ScriptedPassword unasked;
    EXPECT_FALSE(read(write(u"open.pdf"_s, MinimalPdf{statementLines, 1, {}, 0}.bytes()), unasked));
    EXPECT_TRUE(unasked.asked.isEmpty());
}

TEST_F(PdfSafety, thePasswordGoesToTheReaderOnItsInputNeverOnItsCommandLine)
{
    // The reader may write no file: what it was given goes through a named pipe.
    const QString pipe = folder.filePath(u"given"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray given;
    std::thread listener([&pipe, &given] {
        QFile file(pipe);
        if (file.open(QIODevice::ReadOnly))
            given = file.readAll();
    });
    // Asks for a password, then records its command line and its input and says it is wrong.
    PdfReaderProcess reader(
        script(u"reader"_s, "in=$(cat)\ncase \"$in\" in 1*) { echo \"$@\"; printf %s \"$in\"; } > '" +
                                QFile::encodeName(pipe) + "'; exit 5;; esac\nexit 4\n"));
    ScriptedPassword password({thePassword});
    const std::optional<intake::Refusal> refused =
        read(write(u"locked.pdf"_s, MinimalPdf{statementLines, 1, thePassword, 0}.bytes()), reader, password);
    listener.join();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusalText(*refused), expectedText(pdftext::wrongPasswordRefusedText, u"locked.pdf"_s));
    const qsizetype lineEnd = given.indexOf('\n');
    ASSERT_GT(lineEnd, 0) << given.toStdString();
    const QByteArray commandLine = given.left(lineEnd);
    EXPECT_TRUE(commandLine.endsWith("locked.pdf")) << commandLine.toStdString();
    EXPECT_FALSE(commandLine.contains("Harbour")) << commandLine.toStdString();
    EXPECT_EQ(given.mid(lineEnd + 1), "1" + thePassword.toUtf8());
}

TEST_F(PdfSafety, theBatchConverterTakesThePasswordFromAFile)
{
    const QString pdf = write(u"locked.pdf"_s, MinimalPdf{statementLines, 1, thePassword, 0}.bytes());
    const QString right = write(u"right"_s, thePassword.toUtf8() + "\n");
    const QString wrong = write(u"wrong"_s, "not it\n");
    gPrefs->synchronize(); // a store for the converter
    const auto run = [&](const QStringList& arguments, QByteArray& out, QByteArray& err) {
        QProcess process;
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start(QStringLiteral(TALLYFOX_CONVERT),
                      QStringList{u"--prefs"_s, gPrefs->prefsPath(), u"--dump-text"_s} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        out = process.readAllStandardOutput();
        err = process.readAllStandardError();
        return process.exitCode();
    };
    QByteArray out;
    QByteArray err;
    EXPECT_EQ(run({u"--pdf-password-file"_s, right, pdf}, out, err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("Fernhill Savings Bank\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("\n06/12/2015 Transfer from Checking -1,000.00\n")) << out.toStdString();

    EXPECT_EQ(run({u"--pdf-password-file"_s, wrong, pdf}, out, err), 2);
    EXPECT_TRUE(err.contains("the password given does not open it")) << err.toStdString();
    EXPECT_FALSE(out.contains("Fernhill"));

    EXPECT_EQ(run({pdf}, out, err), 2);
    EXPECT_TRUE(err.contains("--pdf-password-file FILE")) << err.toStdString();
    EXPECT_TRUE(err.contains("none was given")) << err.toStdString();

    // The password itself is never printed.
    EXPECT_FALSE(err.contains("not it") || err.contains("Harbour")) << err.toStdString();
}

TEST_F(PdfSafety, aScannedStatementIsRefusedAsOneWithoutText)
{
    ScriptedPassword password;
    const std::optional<intake::Refusal> refused =
        read(QStringLiteral(TALLYFOX_STATEMENT_PDFS "/scanned.pdf"), password);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusalText(*refused), expectedText(pdftext::noTextText, u"scanned.pdf"_s));
}

TEST_F(PdfSafety, aFileCutShortOrNoPdfAtAllIsRefusedAsDamaged)
{
    const QByteArray whole = readFile(QStringLiteral(TALLYFOX_STATEMENT_PDFS "/day-first-decimal-comma.pdf"));
    ASSERT_FALSE(whole.isEmpty());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut.pdf", whole.left(whole.size() * 6 / 10)}, // a download that broke off
        {"tail-lost.pdf", whole.left(whole.size() - 40)},
        {"empty.pdf", QByteArray()},
        {"not-a.pdf", "Date,Description,Amount\n01/02/2024,Coffee,-3.50\n%%EOF\n"},
    };
    for (const auto& c : cases) {
        ScriptedPassword password;
        const std::optional<intake::Refusal> refused =
            read(write(QString::fromLatin1(c.name), c.bytes), password);
        ASSERT_TRUE(refused) << c.name << ": read as\n" << input.text().toStdString();
        EXPECT_EQ(refusalText(*refused), expectedText(pdftext::damagedText, QString::fromLatin1(c.name)))
            << c.name;
    }
}

TEST_F(PdfSafety, hostileFilesStopOnlyTheReader)
{
    setting(settings::pdfMaximumPages, 500);
    setting(settings::pdfTimeLimit, 20);
    QElapsedTimer timer;
    timer.start();

    // Thousands of pages in a file of a few hundred kilobytes.
    ScriptedPassword password;
    std::optional<intake::Refusal> refused =
        read(write(u"pages.pdf"_s, MinimalPdf{statementLines, 20000, {}, 0}.bytes()), password);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusalText(*refused),
              expectedText(
                  QString(pdftext::tooManyPagesText).replace(u"%2"_s, u"20000"_s).replace(u"%3"_s, u"500"_s),
                  u"pages.pdf"_s));

    // Arrays nested a hundred thousand deep: the reader gives up on them, and reads the page.
    refused = read(write(u"deep.pdf"_s, MinimalPdf{statementLines, 1, {}, 100000}.bytes()), password);
    EXPECT_FALSE(refused) << refusalText(*refused).toStdString();
    EXPECT_TRUE(input.text().contains(u"\n06/12/2015 Transfer from Checking -1,000.00\n"_s))
        << input.text().toStdString();
    EXPECT_LT(timer.elapsed(), 20000);

    // A reader that never ends is stopped at the time limit.
    setting(settings::pdfTimeLimit, 1);
    PdfReaderProcess endless(script(u"endless"_s, "exec sleep 60\n"));
    timer.restart();
    refused = read(write(u"slow.pdf"_s, MinimalPdf{statementLines, 1, {}, 0}.bytes()), endless, password);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusalText(*refused),
              expectedText(QString(pdftext::tooSlowText).replace(u"%2"_s, u"1"_s), u"slow.pdf"_s));
    EXPECT_LT(timer.elapsed(), 5000);

    // The real reader within less memory than it needs.
    setting(settings::pdfTimeLimit, 20);
    setting(settings::pdfMemoryLimit, 20);
    refused = read(QStringLiteral(TALLYFOX_STATEMENT_PDFS "/day-first-decimal-comma.pdf"), password);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refusalText(*refused),
              expectedText(QString(pdftext::tooMuchMemoryText).replace(u"%2"_s, u"20"_s),
                           u"day-first-decimal-comma.pdf"_s));

    // And after all that, a statement reads as ever.
    gPrefs->removeObjectForKey(settings::pdfMemoryLimit);
    EXPECT_FALSE(read(QStringLiteral(TALLYFOX_STATEMENT_PDFS "/day-first-decimal-comma.pdf"), password));
    EXPECT_TRUE(input.text().contains(u"Rekeningoverzicht"_s));
    EXPECT_TRUE(password.asked.isEmpty());
}

TEST_F(PdfSafety, aMissingReaderIsSaidSo)
{
    PdfReaderProcess missing(folder.filePath(u"no-such-reader"_s));
    ScriptedPassword password;
    const std::optional<intake::Refusal> refused =
        read(write(u"statement.pdf"_s, MinimalPdf{statementLines, 1, {}, 0}.bytes()), missing, password);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(
        refusalText(*refused).startsWith(u"File \"statement.pdf\" is a PDF file, and the PDF reader"_s))
        << refusalText(*refused).toStdString();

    // A front end without a reader refuses PDF files by what they are.
    const std::optional<intake::Refusal> here = intake::readFile(folder.filePath(u"statement.pdf"_s), input);
    ASSERT_TRUE(here);
    EXPECT_EQ(refusalText(*here), expectedText(pdftext::notHereText, u"statement.pdf"_s));
}
