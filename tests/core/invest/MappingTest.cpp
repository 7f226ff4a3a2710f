// Type mappings by the longest leading text, and the securities with their mappings.
#include "core/invest/InvestTestSupport.h"

using namespace tallyfox;
using namespace tallyfox::test;

class TypeMappingTest : public InvestTest {
protected:
    // Puts the format both in the stored list and in the converter without reading any text, so a
    // test can call the lookups directly and then check what was stored.
    void map(const QList<QPair<QString, int>>& types)
    {
        QVariantList mappings;
        for (const auto& [text, number] : types)
            mappings.append(
                QVariantMap{{typemapping::formatType, text}, {typemapping::quickenType, qint64(number)}});
        InputFormatRecord format = brokerFormat();
        format.insert(informat::typeMappings, mappings);
        Formats().addFormat(format);
        converter->setFormat(format);
    }
};

TEST_F(TypeMappingTest, theLongestLeadingTextWinsWithoutRegardToCase)
{
    // A mapping matches when the text begins with it. "Dividend Reinvest" (17 characters) begins
    // with DIV and DIVIDEND, and the longer gives 6; the 26-character plan mapping cannot fit.
    // "div paid" begins with DIV alone and gives 2.
    map({{u"DIV"_s, 2}, {u"DIVIDEND"_s, 6}, {u"Dividend Reinvestment Plan"_s, 9}, {u""_s, 14}});
    struct Case {
        QString text;
        std::optional<int> type;
    };
    for (const Case& c : QList<Case>{{u"Dividend Reinvest"_s, 6},
                                     {u"div paid"_s, 2},
                                     {u"DIVIDEND"_s, 6},
                                     {u"Di"_s, std::nullopt}, // a mapping longer than the text never matches
                                     {u""_s, 14},
                                     {u"Bought"_s, std::nullopt}})
        EXPECT_EQ(converter->getQuickenTypeAndAssumedSecurityFromFormatType(c.text, false), c.type)
            << c.text.toStdString();
}

TEST_F(TypeMappingTest, theSignDependentChoicesFollowTheAmountsSign)
{
    // These two mapped values stand for a pair of types, and the second argument picks one: Trade
    // gives 1 or 0, Cash 5 or 4.
    map({{u"Trade"_s, quickentype::buyOrSell}, {u"Cash"_s, quickentype::inOrOut}});
    EXPECT_EQ(converter->getQuickenTypeAndAssumedSecurityFromFormatType(u"Trade"_s, true), 1);
    EXPECT_EQ(converter->getQuickenTypeAndAssumedSecurityFromFormatType(u"Trade"_s, false), 0);
    EXPECT_EQ(converter->getQuickenTypeAndAssumedSecurityFromFormatType(u"Cash"_s, true), 5);
    EXPECT_EQ(converter->getQuickenTypeAndAssumedSecurityFromFormatType(u"Cash"_s, false), 4);
}

TEST_F(TypeMappingTest, addingAfterALookupReplacesTheMappingFoundAndStoresTheFormat)
{
    map({{u"DIV"_s, 2}});
    // This lookup matters beyond its result: addType replaces the mapping it found, which is why
    // one mapping is stored below and not two.
    ASSERT_EQ(converter->getQuickenTypeAndAssumedSecurityFromFormatType(u"Dividend"_s, false), 2);
    converter->addType(u"Dividend  \n"_s, 6, u"Cash Fund"_s);
    // Read back by name from the stored formats, to show that the change went further than the
    // converter's own copy. The trailing blanks and line end of the added text are gone.
    const QVariantList stored = Formats().formatForName(u"Broker"_s)->value(informat::typeMappings).toList();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toMap().value(typemapping::formatType).toString(), u"Dividend"_s);
    EXPECT_EQ(stored.first().toMap().value(typemapping::quickenType).toInt(), 6);
    // Besides returning the type, the lookup sets the assumed security and marks the mapping that
    // deleteType then removes.
    EXPECT_EQ(converter->getQuickenTypeAndAssumedSecurityFromFormatType(u"Dividend"_s, false), 6);
    EXPECT_EQ(converter->assumedSecurity(), u"Cash Fund"_s);
    converter->deleteType();
    EXPECT_TRUE(Formats().formatForName(u"Broker"_s)->value(informat::typeMappings).toList().isEmpty());
    converter->deleteType(); // no lookup found anything: nothing happens
}

class SecuritiesTest : public InvestTest {};

TEST_F(SecuritiesTest, newSecuritiesAreInsertedByNameAndMappingsLookedUpInOrder)
{
    setSecurities({{u"alpha"_s, u"A"_s}, {u"Gamma"_s, u"G"_s}});
    Securities securities;
    InputFormatRecord format = brokerFormat();
    // Each call adds the name to the list of securities and a mapping from the input text to the
    // format passed in, so format changes here.
    securities.addSecurity(u"BETA INC"_s, u"Beta"_s, format);
    securities.addSecurity(u"BETA INC"_s, u"Beta Two"_s, format);
    QStringList names;
    for (const QVariant& entry : securities.list())
        names.append(entry.toMap().value(security::name).toString());
    // The order ignores case: by character code the capital B of Beta would come before alpha.
    EXPECT_EQ(names, (QStringList{u"alpha"_s, u"Beta"_s, u"Beta Two"_s, u"Gamma"_s}));
    // The same input mapped twice: the first mapping wins.
    EXPECT_EQ(securities.quickenSecurityFromMappingFor(u"BETA INC"_s, format), u"Beta"_s);
    // The index counts the format's mappings, not the securities: Beta is at 1 in the list above
    // but its mapping is at 0. The delete below uses this index, so Beta Two's mapping becomes the
    // first match.
    EXPECT_EQ(securities.quickenSecurityIndex(), 0);
    securities.deleteSecurityInFormat(format);
    EXPECT_EQ(securities.quickenSecurityFromMappingFor(u"BETA INC"_s, format), u"Beta Two"_s);
    EXPECT_EQ(securities.quickenSecurityForSymbol(u"G"_s), u"Gamma"_s);
    // Beta and Beta Two were added without giving a symbol, yet an empty symbol finds neither. The
    // failed lookup leaves the index at -1, so the next delete removes nothing and one of the two
    // mappings remains.
    EXPECT_FALSE(securities.quickenSecurityForSymbol(QString()));
    EXPECT_EQ(securities.quickenSecurityIndex(), -1);
    securities.deleteSecurityInFormat(format); // after a failed lookup: nothing
    EXPECT_EQ(format.value(informat::securityMappings).toList().size(), 1);
}

TEST_F(SecuritiesTest, typingCompletesToTheShortestName)
{
    // Both names begin with "van" when case is ignored, and the shorter wins although it is listed
    // second. "Vanguard 5" is already longer than "Vanguard", so only "Vanguard 500" fits. The
    // entry without a name must never be offered, though it is the shortest.
    setSecurities({{u"Vanguard 500"_s, QString()}, {u"Vanguard"_s, QString()}, {QString(), QString()}});
    Securities securities;
    EXPECT_EQ(securities.completedString(u"van"_s), u"Vanguard"_s);
    EXPECT_EQ(securities.completedString(u"Vanguard 5"_s), u"Vanguard 500"_s);
    EXPECT_FALSE(securities.completedString(u"x"_s));
}
