// The description and memo templates users define, and the record's own bytes, written into QIF
// output: straight where every character written is ASCII on one line, through the output's
// encoding otherwise. Either way the bytes are those the general expansion gives, and a
// character the encoding cannot hold is reported with its line and transaction.
#include "core/outformat/OutputFormats.h"
#include "core/outformat/OutputTemplate.h"

#include "OutputTestSupport.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// One row drives all three TemplateLineTest tests. A description or memo of std::nullopt is an
// absent field, which is kept apart from an empty one when it is handed to the writer, though a
// template puts in nothing for it either way.
struct TemplateLineCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique within the suite and
    // made of letters, digits and underscores.
    const char* name;
    QString descriptionTemplate;
    QString memoTemplate;
    std::optional<QString> description;
    std::optional<QString> memo;
    TextEncoding encoding;
    QByteArray lines;                // the P and M lines as written
    std::optional<qsizetype> lostAt; // the first character the encoding lacks, in its line's text
};

// Puts the row's templates into the preferences and its format and encoding into the formats, so
// the test bodies only hand over field values.
class TemplateLineTest : public test::OutputTest, public ::testing::WithParamInterface<TemplateLineCase> {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        const TemplateLineCase& c = GetParam();
        gPrefs->setObject(c.descriptionTemplate, settings::descriptionOutput);
        gPrefs->setObject(c.memoTemplate, settings::memoOutput);
        formats.setOutputFormatText(outformat::qifName);
        formats.setTextEncoding(c.encoding);
        // Comes last, so that what is held is this row's templates, format and encoding and not
        // what was set before them.
        formats.holdSettings();
    }

    // The whole record expected around the P and M lines. It has no N line and no category line
    // because the tests pass std::nullopt for all the fields after the amount.
    static QByteArray record(const QByteArray& lines) { return "D1/2/2024\n" + lines + "T-3.50\n^\n"; }

    // Call it after the record is written, since it reads what the formats noted while writing. A
    // row without lostAt demands that nothing was noted.
    void expectLost(const TemplateLineCase& c)
    {
        if (!c.lostAt) {
            EXPECT_FALSE(formats.unencodable());
            return;
        }
        // Leaves this helper before the dereferences below when nothing was noted; the calling
        // test itself goes on.
        ASSERT_TRUE(formats.unencodable());
        EXPECT_EQ(formats.unencodable()->position, *c.lostAt);
        // The transaction is named by its date, a space and the description field as given, not by
        // the expanded line: "Paid %d" still reports "1/2/2024 " followed by the bare description.
        EXPECT_EQ(formats.unencodable()->transaction, u"1/2/2024 "_s + c.description.value_or(QString()));
    }
};

TEST_P(TemplateLineTest, theLinesAreThoseOfTheGeneralExpansion)
{
    const TemplateLineCase& c = GetParam();
    // The explicit lines are what the general expansion, made one line and encoded, gives.
    const auto line = [&](char letter, const QString& pattern) -> QByteArray {
        // Expanding comes first, then joining into one line, then encoding, so a line end is
        // folded whether it came from the template or from a value: "%d\r%m" with Shop and Gift
        // gives "Shop Gift".
        return letter +
               encodeText(oneLineValue(expandOutputTemplate(pattern, c.description, c.memo)), c.encoding) +
               '\n';
    };
    // Checks the row itself against the general expansion before the writer is compared with the
    // same bytes, so a mistyped row can be told from a writer that differs.
    EXPECT_EQ(line('P', c.descriptionTemplate) + line('M', c.memoTemplate), c.lines);

    QByteArray output;
    formats.produceBankCCOutput(output, u"1/2/2024"_s, c.description, c.memo, u"-3.50"_s, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(output, record(c.lines));
    expectLost(c);
}

TEST_P(TemplateLineTest, theFieldsAsBytesWriteTheSameLines)
{
    const TemplateLineCase& c = GetParam();
    // The UTF-8 copies are named locals because the values made from them below are built on
    // views, which own nothing; the copies have to live until the record is written.
    const std::optional<QByteArray> description =
        c.description ? std::optional(c.description->toUtf8()) : std::nullopt;
    const std::optional<QByteArray> memo = c.memo ? std::optional(c.memo->toUtf8()) : std::nullopt;
    const auto bytes = [](const std::optional<QByteArray>& value) {
        // An absent field becomes a default OutputValue, not a view of no bytes, so that absence
        // itself reaches the writer.
        return value ? OutputValue(QByteArrayView(*value), TextEncoding::utf8) : OutputValue();
    };
    // Starting with 11 bytes already in the output shows that the record is appended, and that
    // lostAt counts from the line's own text: the same row value has to fit here and in the test
    // that starts empty.
    QByteArray output = "!Type:Bank\n";
    formats.produceBankCCOutput(output, u"1/2/2024"_s, bytes(description), bytes(memo), u"-3.50"_s,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(output, "!Type:Bank\n" + record(c.lines));
    expectLost(c);
}

// Compares the bare expansions, before any joining of lines or encoding, so line ends and
// characters the encoding lacks have to come through alike in both.
TEST_P(TemplateLineTest, theCompiledTemplateExpandsAsTheGeneralExpansion)
{
    const TemplateLineCase& c = GetParam();
    for (const QString& pattern : {c.descriptionTemplate, c.memoTemplate})
        EXPECT_EQ(OutputTemplate(pattern).expand(c.description, c.memo),
                  expandOutputTemplate(pattern, c.description, c.memo))
            << pattern.toStdString();
}

// For percent signs, "100%% %x %d %" gives "100%% %x Shop ": a doubled sign and an unknown letter
// stay as typed, and a single sign at the end is dropped. The literal broken after \x97 is split
// because a hex escape takes in every hex digit that follows, and the next character is a d.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateLineTest,
    ::testing::Values(
        TemplateLineCase{"theFieldsThemselves", u"%d"_s, u"%m"_s, u"Shop"_s, u"Gift"_s,
                         TextEncoding::macRoman, "PShop\nMGift\n", std::nullopt},
        TemplateLineCase{"literalTextAroundFields", u"Paid: %d (%m)"_s, u""_s, u"Shop"_s, u"Gift"_s,
                         TextEncoding::macRoman, "PPaid: Shop (Gift)\nM\n", std::nullopt},
        TemplateLineCase{"severalFieldsInOneLine", u"%m/%d/%m"_s, u"%d%d"_s, u"Shop"_s, u"Gift"_s,
                         TextEncoding::macRoman, "PGift/Shop/Gift\nMShopShop\n", std::nullopt},
        TemplateLineCase{"anAbsentFieldPutsInNothing", u"[%d|%m]"_s, u"%m"_s, u"Shop"_s, std::nullopt,
                         TextEncoding::macRoman, "P[Shop|]\nM\n", std::nullopt},
        TemplateLineCase{"bothAbsent", u"%d"_s, u"%m"_s, std::nullopt, std::nullopt, TextEncoding::macRoman,
                         "P\nM\n", std::nullopt},
        TemplateLineCase{"percentSignsKeptAndDropped", u"100%% %x %d %"_s, u"%"_s, u"Shop"_s, u"Gift"_s,
                         TextEncoding::macRoman, "P100%% %x Shop \nM\n", std::nullopt},
        TemplateLineCase{"aValueHoldingAFieldIsNotExpandedAgain", u"%d (%m)"_s, u"%m"_s, u"50%d off"_s,
                         u"%m"_s, TextEncoding::macRoman, "P50%d off (%m)\nM%m\n", std::nullopt},
        TemplateLineCase{"nonAsciiLiteral", u"Caf\u00E9 %d"_s, u"%m"_s, u"Shop"_s, u"Gift"_s,
                         TextEncoding::macRoman, "PCaf\x8E Shop\nMGift\n", std::nullopt},
        TemplateLineCase{"nonAsciiValueInMacRoman", u"%d"_s, u"%m"_s, u"\u00DCmlaut Caf\u00E9"_s, u""_s,
                         TextEncoding::macRoman, "P\x86mlaut Caf\x8E\nM\n", std::nullopt},
        TemplateLineCase{"nonAsciiValueInUtf8", u"%d"_s, u"%m (%d)"_s, u"\u00DCmlaut"_s, u"Tip"_s,
                         TextEncoding::utf8, "P\xC3\x9Cmlaut\nMTip (\xC3\x9Cmlaut)\n", std::nullopt},
        TemplateLineCase{"aNonAsciiValueNotWrittenLeavesTheLinesPlain", u"%d"_s, u""_s, u"Shop"_s,
                         u"\u00DCber"_s, TextEncoding::macRoman, "PShop\nM\n", std::nullopt},
        TemplateLineCase{"aValueTheEncodingCannotHold", u"Paid %d"_s, u"%m"_s,
                         u"\u0141\u00F3d\u017A Bistro"_s, u"Gift"_s, TextEncoding::macRoman,
                         "PPaid ?\x97"
                         "d? Bistro\nMGift\n",
                         5},
        TemplateLineCase{"aLiteralTheEncodingCannotHold", u"%d \u2192 %m"_s, u"%m"_s, u"Shop"_s, u"Gift"_s,
                         TextEncoding::windows1252, "PShop ? Gift\nMGift\n", 5},
        TemplateLineCase{"aLineEndInAValue", u"%d"_s, u"%m"_s, u"Corner\r\nShop"_s, u"first\nsecond"_s,
                         TextEncoding::macRoman, "PCorner Shop\nMfirst second\n", std::nullopt},
        TemplateLineCase{"aLineEndInTheTemplate", u"%d\r%m"_s, u"%m"_s, u"Shop"_s, u"Gift"_s,
                         TextEncoding::macRoman, "PShop Gift\nMGift\n", std::nullopt}),
    [](const ::testing::TestParamInfo<TemplateLineCase>& info) { return std::string(info.param.name); });

// A record of a list whose texts are kept as the input's bytes: the date, description and number
// written from them, with the options that change them.
struct RecordBytesCase {
    // Serves as the test name's ending, under the same GoogleTest rules as the template rows.
    const char* name;
    TextEncoding inputEncoding;
    QByteArray date;
    QByteArray description;
    QByteArray number;
    bool dashDates;
    bool removeLongNumber;
    TextEncoding outputEncoding;
    // The complete record, from the D line to the closing ^, not just the lines a row is about.
    QByteArray written;
};

// Adds no set-up of its own; the test body turns on the row's options before it chooses format and
// encoding.
class RecordBytesTest : public test::OutputTest, public ::testing::WithParamInterface<RecordBytesCase> {};

TEST_P(RecordBytesTest, writesTheRecordsBytesAsTheirCharacters)
{
    const RecordBytesCase& c = GetParam();
    if (c.dashDates)
        turnOn(options::outputDashDates);
    if (c.removeLongNumber)
        turnOn(options::removeLongNumber);
    formats.setOutputFormatText(outformat::qifName);
    formats.setTextEncoding(c.outputEncoding);

    TransactionList list;
    // Set before any bytes are stored, as it tells how they are to be read: \xE9 stored as
    // Windows-1252 has to come out as \x8E in Mac OS Roman.
    list.setEncoding(c.inputEncoding);
    Transaction record;
    record.date = list.storeBytes(c.date);
    record.description = list.storeBytes(c.description);
    // An empty memo still gives a bare M line, while an empty number gives no N line at all. The
    // category is left unset, and no line is expected for it.
    record.memo = list.storeBytes("");
    record.number = list.storeBytes(c.number);
    record.amount = list.storeBytes("-3.50");
    list.append(record);
    QByteArray output;
    formats.produceBankCCOutput(output, list, 0);
    EXPECT_EQ(output, c.written);
}

// Leading spaces of a number go, so "  77" is written as N77. A long number loses its digits but
// keeps its line, a bare N, unlike an empty number. The literals with \xA9 are split before 1234
// because those digits would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordBytesTest,
    ::testing::Values(
        RecordBytesCase{"asciiBytesAsTheyAre", TextEncoding::macRoman, "1/2/2024", "Shop", "1005", false,
                        false, TextEncoding::macRoman, "D1/2/2024\nPShop\nM\nT-3.50\nN1005\n^\n"},
        RecordBytesCase{"dashedDate", TextEncoding::windows1252, "1/2/2024", "Shop", "  77", true, false,
                        TextEncoding::utf8, "D1-2-2024\nPShop\nM\nT-3.50\nN77\n^\n"},
        RecordBytesCase{"anotherEncodingsBytesAreRecoded", TextEncoding::windows1252, "1/2/2024", "Caf\xE9",
                        "", false, false, TextEncoding::macRoman, "D1/2/2024\nPCaf\x8E\nM\nT-3.50\n^\n"},
        RecordBytesCase{"aLongNumberLeftOut", TextEncoding::macRoman, "1/2/2024", "Shop", " 123456", false,
                        true, TextEncoding::macRoman, "D1/2/2024\nPShop\nM\nT-3.50\nN\n^\n"},
        // Five characters in six bytes: not a long number.
        RecordBytesCase{"aNumberIsAsLongAsItsCharacters", TextEncoding::utf8, "1/2/2024", "Shop",
                        "\xC3\xA9"
                        "1234",
                        false, true, TextEncoding::utf8,
                        "D1/2/2024\nPShop\nM\nT-3.50\nN\xC3\xA9"
                        "1234\n^\n"}),
    [](const ::testing::TestParamInfo<RecordBytesCase>& info) { return std::string(info.param.name); });

} // namespace
