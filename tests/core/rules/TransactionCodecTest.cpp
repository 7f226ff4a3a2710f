// The dictionary form of transactions that continuation files keep: what a file holds comes back
// key for key and kind for kind, error entries, splits and the walk's marks included.
#include "core/rules/TransactionCodec.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

TEST(TransactionCodec, aContinuationFilesListComesBackKeyForKey)
{
    const QVariantList records{
        // Reached, its amount normalised, swapped, its splits the user's.
        QVariantMap{{txn::date, u"3/1/2024"_s},
                    {txn::number, u"1001"_s},
                    {txn::description, u"Caf\u00e9"_s},
                    {txn::memo, u""_s},
                    {txn::category, u"Food"_s},
                    {txn::cleared, u"*"_s},
                    {txn::amount, u"-4.75"_s},
                    {txn::trntype, u"DEBIT"_s},
                    {txn::outputLength, qint64(11)},
                    {txn::amountAlreadyConverted, true},
                    {txn::alreadySwapped, true},
                    {txn::userSplits, true}},
        // Splits, one of them normalised, one without a memo.
        QVariantMap{{txn::date, u"3/4/2024"_s},
                    {txn::amount, u"-82.10"_s},
                    {txn::splits, QVariantList{QVariantMap{{split::category, u"Food:Groceries"_s},
                                                           {split::memo, u"Weekly shop"_s},
                                                           {split::amount, u"-60.00"_s},
                                                           {split::amountAlreadyConverted, true}},
                                               QVariantMap{{split::category, u"Household"_s},
                                                           {split::amount, u"(22.10)"_s}}}}},
        // An empty split list is kept as one.
        QVariantMap{{txn::date, u"3/5/2024"_s}, {txn::splits, QVariantList()}},
        // An error entry, with the type its statement gave.
        QVariantMap{
            {txn::errorMessage, u"The following OFX transaction has no amount; it cannot be processed: "_s},
            {txn::errorText, u"<STMTTRN><TRNTYPE>DEBIT"_s},
            {txn::trntype, u"DEBIT"_s}},
        // Nothing at all.
        QVariantMap{},
    };
    const TransactionList list = transactioncodec::fromDictionaries(records);
    ASSERT_EQ(list.size(), records.size());
    EXPECT_TRUE(list.at(3).isError());
    EXPECT_FALSE(list.at(4).description.present());
    EXPECT_TRUE(list.at(0).hasValue);
    EXPECT_EQ(list.at(0).value, *Decimal::parse(u"-4.75"));
    const QVariantList back = transactioncodec::toDictionaries(list);
    EXPECT_EQ(back, records);
    // Kinds as files hold them: the length a number, the marks booleans, the texts texts.
    const QVariantMap first = back.at(0).toMap();
    EXPECT_EQ(first.value(txn::outputLength).typeId(), QMetaType::LongLong);
    EXPECT_EQ(first.value(txn::alreadySwapped).typeId(), QMetaType::Bool);
    EXPECT_EQ(first.value(txn::memo).typeId(), QMetaType::QString);
}

// What files written by hand or by older builds may hold: numbers where texts belong, marks that
// are false, a length of zero.
TEST(TransactionCodec, valuesOfOtherKindsAreReadAsTheWalkReadsThem)
{
    const TransactionList list = transactioncodec::fromDictionaries({QVariantMap{
        {txn::amount, 12}, {txn::number, 7}, {txn::alreadySwapped, false}, {txn::outputLength, 0}}});
    EXPECT_EQ(list.text(list.at(0).amount), u"12"_s);
    EXPECT_EQ(list.text(list.at(0).number), u"7"_s);
    EXPECT_FALSE(list.marks(0).alreadySwapped);
    EXPECT_EQ(list.marks(0).outputLength, 0);
}

// Texts are kept in Mac OS Roman, as the output file writes them: what it cannot hold becomes '?'.
TEST(TransactionCodec, textsAreKeptAsTheOutputWritesThem)
{
    TransactionList list;
    const TextRef kept = list.store(u"Caf\u00e9 \u20ac \u4e2d"_s);
    EXPECT_EQ(list.text(kept), u"Caf\u00e9 \u20ac ?"_s);
    EXPECT_EQ(list.bytes(kept).size(), 8);
    EXPECT_EQ(list.optionalText(TextRef()), std::nullopt);
    EXPECT_EQ(list.optionalText(list.store(QStringView())), QString());
}

// A text is made of the bytes a piece holds now: a list cleared and filled again, or read in
// another encoding, gives the new text, also where a piece lies where one did before.
TEST(TransactionList, aTextIsThatOfTheBytesThePieceHoldsNow)
{
    TransactionList list;
    const TextRef first = list.storeBytes(QByteArrayView("CAF\x8E"));
    EXPECT_EQ(list.text(first), u"CAF\u00E9"_s); // Mac OS Roman
    EXPECT_EQ(list.text(first), u"CAF\u00E9"_s); // asked again
    list.setEncoding(TextEncoding::windows1252);
    EXPECT_EQ(list.text(first), u"CAF\u017D"_s); // the same byte in Windows-1252
    list.clear();
    const TextRef again = list.storeBytes(QByteArrayView("ACME"));
    ASSERT_EQ(again.offset, first.offset);
    ASSERT_EQ(again.size, first.size);
    EXPECT_EQ(list.text(again), u"ACME"_s);
    // Many pieces in turn, each asked for twice.
    std::vector<TextRef> refs;
    for (int i = 0; i < 40; ++i)
        refs.push_back(list.store(QString::number(i * 7)));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(list.text(refs[std::size_t(i)]), QString::number(i * 7));
    }
    EXPECT_EQ(list.optionalText(refs[3]), std::optional<QString>(u"21"_s));
    EXPECT_EQ(list.optionalText(TextRef()), std::nullopt);
}

} // namespace
