// Inputs of each encoding taken in, matched by instructions as the characters they hold, and
// written in the output encoding chosen: the input's own (the same bytes), or another, in
// which a character it cannot hold refuses the output by name.
#include "core/session/RunTestSupport.h"
#include "core/app/StatusAlert.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/WalkTestSupport.h"
#include "core/informat/Formats.h"
#include "core/outformat/OutputFormats.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/TextEncodingSetting.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/FormatKeys.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"
#include "core/session/EncodingText.h"
#include "core/session/Intake.h"
#include "core/session/Run.h"
#include "core/session/RunSettings.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// One QIF transaction whose description is `description` in the bytes given.
QByteArray qifWith(const QByteArray& description)
{
    return QByteArray("!Type:Bank\nD3/1/2024\nT-12.50\nP" + description + "\n^\n");
}

const QByteArray utf8Name = "Caf\xC3\xA9 M\xC3\xBCller";
const QByteArray windows1252Name = "Caf\xE9 M\xFCller";
const QByteArray macRomanName = "Caf\x8E M\x9Fller";

class TextEncodingRunTest : public test::RunFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Typed with other capitals than the statement's: matched without regard to case.
        Instructions().setInstruction(
            {{instr::descriptionMatch, u"CAF\u00C9 M\u00DCLLER"_s}, {instr::category, u"Food"_s}});
    }

    std::optional<Outcome> run(const intake::Classification& classification, const QString& outputPath,
                               std::optional<TextEncoding> outputEncoding = std::nullopt)
    {
        tallyfox::Run conversion(tallyfox::Run::Parts{ports, bank, outputFormats}, input, classification,
                                 RunSettings());
        conversion.setOutputFile(outputPath, true);
        conversion.setOutputEncoding(outputEncoding);
        std::optional<Outcome> outcome;
        conversion.start([&outcome](const Outcome& ended) { outcome = ended; });
        dialogues.answerAll();
        return outcome;
    }
};

} // namespace

// The same description in each encoding a file may hold it in is matched by the instruction
// typed for it, and written in the output encoding chosen; by default as the input's bytes.
TEST_F(TextEncodingRunTest, aDescriptionIsMatchedAsItsCharactersAndWrittenInTheChosenEncoding)
{
    const struct {
        const char* name;
        QByteArray mark; // before the whole file
        QByteArray input;
        std::optional<TextEncoding> output;
        QByteArray written;
    } cases[] = {
        {"utf8AsItsOwn", {}, utf8Name, std::nullopt, utf8Name},
        {"utf8WithMarkAsItsOwn", "\xEF\xBB\xBF", utf8Name, std::nullopt, utf8Name},
        {"utf8ToWindows1252", {}, utf8Name, TextEncoding::windows1252, windows1252Name},
        {"utf8ToMacRoman", {}, utf8Name, TextEncoding::macRoman, macRomanName},
        {"windows1252AsItsOwn", {}, windows1252Name, std::nullopt, windows1252Name},
        {"windows1252ToUtf8", {}, windows1252Name, TextEncoding::utf8, utf8Name},
        {"macRomanAsItsOwn", {}, macRomanName, std::nullopt, macRomanName},
        {"macRomanToUtf8", {}, macRomanName, TextEncoding::utf8, utf8Name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = file(QString::fromLatin1(c.name) + u".qif"_s);
        const std::optional<Outcome> outcome =
            run(take(write(u"in.qif"_s, QByteArray(c.mark + qifWith(c.input)))), out, c.output);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
        EXPECT_EQ(read(out), QByteArray("!Type:Bank\nD3/1/2024\nP" + c.written + "\nM\nT-12.50\nLFood\n^\n"));
    }
    EXPECT_TRUE(dialogues.newInstruction.shown.isEmpty()); // every one matched
}

// The preference "Output text encoding" chooses when the run is given none.
TEST_F(TextEncodingRunTest, thePreferenceChoosesTheOutputEncoding)
{
    settings::setChosenOutputEncoding(TextEncoding::windows1252);
    EXPECT_EQ(gPrefs->objectForKey(settings::outputTextEncoding).toString(), u"windows-1252"_s);
    const std::optional<Outcome> outcome =
        run(take(write(u"in.qif"_s, qifWith(utf8Name))), file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    EXPECT_TRUE(read(file(u"out.qif"_s)).contains(QByteArray("P" + windows1252Name + "\n")));

    // The input's own is the default, and is not kept in the store.
    settings::setChosenOutputEncoding(std::nullopt);
    EXPECT_FALSE(gPrefs->objectForKey(settings::outputTextEncoding).isValid());
    EXPECT_EQ(settings::chosenOutputEncoding(), std::nullopt);
}

// A character the output's encoding cannot hold is named with its transaction, and nothing is
// written: whether it came from the input or from what the user typed.
TEST_F(TextEncodingRunTest, aCharacterTheOutputCannotHoldIsNamedAndNothingIsWritten)
{
    const QString out = file(u"out.qif"_s);
    std::optional<Outcome> outcome = run(take(write(u"in.qif"_s, qifWith("\xC5\x81\xC3\xB3"
                                                                         "d\xC5\xBA Bistro"))),
                                         out, TextEncoding::windows1252);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Refused);
    EXPECT_EQ(outcome->title, encodingtext::unencodableTitle);
    EXPECT_EQ(
        outcome->text,
        u"The character \u201C\u0141\u201D (U+0141) in \"\u0141\u00F3d\u017A Bistro\" (transaction 3/1/2024 "
        u"\u0141\u00F3d\u017A Bistro) cannot be written in Windows-1252, the output text encoding.  "
        u"Nothing was written.  Choose another output text encoding (Preferences, Output), or change "
        u"the text."_s);
    EXPECT_FALSE(QFile::exists(out));

    // A Mac OS Roman input written as its own, with a category the user gave that it cannot hold.
    Instructions().setInstruction(
        {{instr::descriptionMatch, u"COFFEE"_s}, {instr::category, u"Kaw\u0105"_s}});
    outcome = run(take(write(u"in.qif"_s, qifWith("COFFEE"))), out);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Refused);
    EXPECT_TRUE(outcome->text.contains(u"\u201C\u0105\u201D (U+0105) in \"Kaw\u0105\""_s))
        << outcome->text.toStdString();
    EXPECT_TRUE(outcome->text.contains(u"Mac OS Roman"_s));
    EXPECT_FALSE(QFile::exists(out));
}

// UTF-16 text is read as its characters (the byte readers read it as UTF-8), and written as
// UTF-8 when the output is the input's own.
TEST_F(TextEncodingRunTest, utf16IsReadAsItsCharacters)
{
    for (const auto& [name, encoding, mark] :
         {std::tuple{"le", QStringEncoder::Utf16LE, QByteArray("\xFF\xFE")},
          std::tuple{"be", QStringEncoder::Utf16BE, QByteArray("\xFE\xFF")}}) {
        SCOPED_TRACE(name);
        QStringEncoder encoder(encoding);
        const QByteArray bytes = mark + QByteArray(encoder.encode(QString::fromUtf8(qifWith(utf8Name))));
        const QString out = file(u"out-"_s + QString::fromLatin1(name) + u".qif"_s);
        const std::optional<Outcome> outcome = run(take(write(u"wide.qif"_s, bytes)), out);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
        EXPECT_EQ(read(out), QByteArray("!Type:Bank\nD3/1/2024\nP" + utf8Name + "\nM\nT-12.50\nLFood\n^\n"));
    }
}

// An OFX statement that says CHARSET:1252 is read in it: its bytes 0x80 to 0x9F are what 1252
// makes of them ("€", "Š"), though Mac OS Roman would read them as letters too.
TEST_F(TextEncodingRunTest, anOfxStatementIsReadInItsDeclaredCharacterSet)
{
    Instructions().setInstruction(
        {{instr::descriptionMatch, u"\u0160KODA \u20AC"_s}, {instr::category, u"Food"_s}});
    const QByteArray ofx =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nENCODING:USASCII\r\nCHARSET:1252\r\n\r\n"
        "<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST>\r\n"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240301<TRNAMT>-5.00<NAME>\x8AKODA \x80</STMTTRN>\r\n"
        "</BANKTRANLIST></STMTRS></BANKMSGSRSV1></OFX>\r\n";
    const std::optional<Outcome> outcome = run(take(write(u"stmt.ofx"_s, ofx)), file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    EXPECT_EQ(input.encoding, TextEncoding::windows1252);
    const QByteArray written = read(file(u"out.qif"_s));
    EXPECT_TRUE(written.contains("P\x8AKODA \x80\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("LFood\n")) << written.toStdString();
}

// A CSV export read with a stored input format whose match text has a letter beyond ASCII: the
// format is found in the input's own encoding, the fields are read as their characters, and the
// instruction matches them.
TEST_F(TextEncodingRunTest, aCsvExportIsReadWithItsFormatInItsOwnEncoding)
{
    Formats().addFormat({{informat::name, u"Konto"_s},
                         {informat::formatType, formattype::bank},
                         {informat::match, u"Datum,Empf\u00E4nger"_s},
                         {informat::fields, fieldkind::csv},
                         {informat::dateDelimiter, u"/"_s},
                         {informat::dateStart, u"\n"_s},
                         {informat::dateEnd, u","_s},
                         {informat::date, qint64(0)},
                         {informat::description, qint64(1)},
                         {informat::amount, qint64(2)},
                         {informat::dayBeforeMonth, false}});
    const struct {
        const char* name;
        QByteArray header;
        QByteArray description;
    } cases[] = {
        {"utf8", "Datum,Empf\xC3\xA4nger,Betrag\n", utf8Name},
        {"windows1252", "Datum,Empf\xE4nger,Betrag\n", windows1252Name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const intake::Classification classification =
            take(write(u"export.csv"_s, QByteArray(c.header + "3/1/2024," + c.description + ",-12.50\n")));
        EXPECT_EQ(classification.kind, intake::Classification::Kind::Text);
        EXPECT_EQ(classification.inputFormat, u"Konto"_s);
        RunSettings settings;
        settings.inputFormat = classification.inputFormat;
        const QString out = file(QString::fromLatin1(c.name) + u".qif"_s);
        tallyfox::Run conversion(tallyfox::Run::Parts{ports, bank, outputFormats}, input, classification,
                                 settings);
        conversion.setOutputFile(out, true);
        std::optional<Outcome> outcome;
        conversion.start([&outcome](const Outcome& ended) { outcome = ended; });
        dialogues.answerAll();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
        const QByteArray written = read(out);
        EXPECT_TRUE(written.contains(QByteArray("P" + c.description + "\n"))) << written.toStdString();
        EXPECT_TRUE(written.contains("LFood\n")) << written.toStdString();
    }
    EXPECT_TRUE(dialogues.newInstruction.shown.isEmpty());
}

// A run of a UTF-8 input kept to be finished later goes on in UTF-8: the continuation file keeps
// the output's encoding, and the output of both parts is the input's bytes.
TEST_F(TextEncodingRunTest, aRunFinishedLaterKeepsTheOutputsEncoding)
{
    gPrefs->setObject(QVariantList{options::confirmAllTransactions}, options::listKey);
    const intake::Classification classification =
        take(write(u"in.qif"_s, QByteArray(qifWith(utf8Name) + "D3/2/2024\nT-3.00\nP" + utf8Name + "\n^\n")));
    dialogues.confirmAsShown();
    dialogues.then(test::ScriptedUser::Dialogue::Confirmation, [](BankingCreditCardQIF& w) { w.cancel(); });
    user.answerCancel({CancelAnswer::FinishLater, false, false});
    panels.answerSave(file(u"later.qifk"_s));
    const QString out = file(u"out.qif"_s);
    const std::optional<Outcome> later = run(classification, out);
    ASSERT_TRUE(later);
    ASSERT_EQ(later->kind, Outcome::Kind::ContinuationSaved);

    const intake::Classification resumed = take(file(u"later.qifk"_s));
    ASSERT_TRUE(input.continuation);
    EXPECT_EQ(input.continuation->value(encodingtext::continuationKey), QVariant(u"utf-8"_s));
    const std::optional<Outcome> finished = run(resumed, out);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->kind, Outcome::Kind::Written);
    EXPECT_EQ(read(out), QByteArray("!Type:Bank\nD3/1/2024\nP" + utf8Name +
                                    "\nM\nT-12.50\nLFood\n^\n"
                                    "D3/2/2024\nP" +
                                    utf8Name + "\nM\nT-3.00\nLFood\n^\n"));
}

// What was stored while UTF-8 input was read byte for byte as Mac OS Roman still finds it: an
// instruction typed for the description as it was shown then ("B√§ckerei"), and an input
// format learned with such a match text.
TEST_F(TextEncodingRunTest, instructionsAndFormatsStoredBeforeKeepWorking)
{
    const QByteArray bakery = "B\xC3\xA4"
                              "ckerei";
    Instructions().setInstruction(
        {{instr::descriptionMatch, fromMacRoman(bakery)}, {instr::category, u"Food"_s}});
    const QString out = file(u"out.qif"_s);
    std::optional<Outcome> outcome = run(take(write(u"in.qif"_s, qifWith(bakery))), out);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    EXPECT_EQ(read(out), QByteArray("!Type:Bank\nD3/1/2024\nP" + bakery + "\nM\nT-12.50\nLFood\n^\n"));
    EXPECT_TRUE(dialogues.newInstruction.shown.isEmpty());

    Formats().addFormat({{informat::name, u"Konto"_s},
                         {informat::formatType, formattype::bank},
                         {informat::match, fromMacRoman("Datum,Empf\xC3\xA4nger")},
                         {informat::fields, fieldkind::csv},
                         {informat::dateDelimiter, u"/"_s},
                         {informat::dateStart, u"\n"_s},
                         {informat::dateEnd, u","_s},
                         {informat::date, qint64(0)},
                         {informat::description, qint64(1)},
                         {informat::amount, qint64(2)}});
    const intake::Classification classification =
        take(write(u"export.csv"_s, "Datum,Empf\xC3\xA4nger,Betrag\n3/1/2024,COFFEE,-1.00\n"));
    EXPECT_EQ(input.encoding, TextEncoding::utf8);
    EXPECT_EQ(classification.inputFormat, u"Konto"_s);
}
