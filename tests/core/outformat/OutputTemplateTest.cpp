/*
 * Checks how description and memo are put into a user's output template, first with the template
 * passed directly to expandOutputTemplate, then through convertOutputForFieldType, which takes it
 * from the preferences under the given settings key.
 */
#include "core/outformat/OutputTemplate.h"

#include "OutputTestSupport.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

struct TemplateCase {
    const char* name;
    QString pattern;
    // An absent value and an empty one are separate inputs, though both put nothing into the
    // result.
    std::optional<QString> description;
    std::optional<QString> memo;
    QString expected;
};

class TemplateExpansionTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateExpansionTest, expandsTheTemplate)
{
    const TemplateCase& c = GetParam();
    EXPECT_EQ(expandOutputTemplate(c.pattern, c.description, c.memo), c.expected);
}

// A "%" takes the character after it: "d" and "m" are replaced by their values, and with another
// character both are copied. In "100%% %d" the first two signs pair up and stay, then "%d" gives
// "Shop". A "%" with nothing after it is dropped.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateExpansionTest,
    ::testing::Values(
        TemplateCase{"descriptionAlone", u"%d"_s, u"Shop"_s, u"Gift"_s, u"Shop"_s},
        TemplateCase{"memoAlone", u"%m"_s, u"Shop"_s, u"Gift"_s, u"Gift"_s},
        TemplateCase{"descriptionThenMemoInParentheses", u"%d (%m)"_s, u"Shop"_s, u"Gift"_s,
                     u"Shop (Gift)"_s},
        TemplateCase{"bothTwiceAndSwapped", u"%m/%d/%m"_s, u"A"_s, u"B"_s, u"B/A/B"_s},
        TemplateCase{"loneFinalPercentIsDropped", u"%d %"_s, u"Shop"_s, u"Gift"_s, u"Shop "_s},
        TemplateCase{"onlyAPercent", u"%"_s, u"Shop"_s, u"Gift"_s, u""_s},
        TemplateCase{"percentAndOtherLetterStay", u"%x%d"_s, u"Shop"_s, u"Gift"_s, u"%xShop"_s},
        TemplateCase{"doubledPercentStaysDoubled", u"100%% %d"_s, u"Shop"_s, u"Gift"_s, u"100%% Shop"_s},
        TemplateCase{"upperCaseLettersAreNotFields", u"%D%M"_s, u"Shop"_s, u"Gift"_s, u"%D%M"_s},
        // "%%d": the first "%" takes the second, so the "d" is a plain letter.
        TemplateCase{"percentPercentDIsNotTheDescription", u"%%d"_s, u"Shop"_s, u"Gift"_s, u"%%d"_s},
        TemplateCase{"absentValuesPutInNothing", u"[%d|%m]"_s, std::nullopt, std::nullopt, u"[|]"_s},
        TemplateCase{"emptyTemplate", u""_s, u"Shop"_s, u"Gift"_s, u""_s},
        TemplateCase{"nonAsciiCopied", u"é %d ü"_s, u"Café"_s, u""_s, u"é Café ü"_s},
        // A value holding "%d" is not expanded again.
        TemplateCase{"valuesAreNotExpandedAgain", u"%d"_s, u"50%d off"_s, u"Gift"_s, u"50%d off"_s}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

class StoredTemplateTest : public test::OutputTest {};

TEST_F(StoredTemplateTest, readsTheTemplateFromTheStore)
{
    gPrefs->setObject(u"%m: %d"_s, settings::descriptionOutput);
    EXPECT_EQ(convertOutputForFieldType(settings::descriptionOutput, u"Shop"_s, u"Gift"_s), u"Gift: Shop"_s);
    // This test leaves the memo's template at the default stored by OutputTest::SetUp, which gives
    // the memo alone.
    EXPECT_EQ(convertOutputForFieldType(settings::memoOutput, u"Shop"_s, u"Gift"_s), u"Gift"_s);
}

TEST_F(StoredTemplateTest, aMissingTemplateIsEmpty)
{
    // SetUp has stored a default, so the key must be removed to get a missing template.
    gPrefs->removeObjectForKey(settings::memoOutput);
    const QString written = convertOutputForFieldType(settings::memoOutput, u"Shop"_s, u"Gift"_s);
    EXPECT_TRUE(written.isEmpty());
    // Having no preferences at all must be survived too. This comes last, as nothing after it
    // could use the store.
    gPrefs = nullptr;
    EXPECT_TRUE(convertOutputForFieldType(settings::descriptionOutput, u"Shop"_s, u"Gift"_s).isEmpty());
}

} // namespace
