// Every transaction of the real-world corpus, written as QIF by output production, reads back
// through the QIF reader to the same values: what the program writes, it (and so the finance
// program) reads as meant.
#include "BankTestSupport.h"

#include "core/outformat/QIFWriting.h"
#include "core/prefs/Settings.h"

#include <QDir>
#include <QRegularExpression>

#include <iostream>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// The fields a written transaction carries, each as the reader gives it back. A line end
// inside a value is written as one blank, since a QIF value ends at the line's end.
QVariantMap written(QVariantMap record)
{
    static const QRegularExpression lineEnds(u"\r\n|\r|\n"_s);
    QVariantMap fields;
    for (const QString& key :
         {txn::date, txn::description, txn::memo, txn::number, txn::category, txn::cleared, txn::amount}) {
        if (record.contains(key))
            fields.insert(key, text(record, key).replace(lineEnds, u" "_s));
    }
    // An empty number writes no line; description and memo lines are always written.
    if (text(fields, txn::number).isEmpty())
        fields.remove(txn::number);
    fields.insert(txn::description, text(fields, txn::description));
    fields.insert(txn::memo, text(fields, txn::memo));
    if (record.contains(txn::splits)) {
        fields.remove(txn::category);
        QVariantList splits;
        for (const QVariant& item : array(record, txn::splits)) {
            QVariantMap split = item.toMap();
            splits.append(QVariantMap{{split::category, text(split, split::category)},
                                      {split::memo, text(split, split::memo)},
                                      {split::amount, text(split, split::amount)}});
        }
        fields.insert(txn::splits, splits);
    }
    return fields;
}

class CorpusRoundTrip : public BankTest {
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        gPrefs->setObject(u"%d"_s, settings::descriptionOutput);
        gPrefs->setObject(u"%m"_s, settings::memoOutput);
        // Transfers name accounts the store does not know; answering the category alerts is
        // not what this test is about.
        gPrefs->setObject(QVariantList{}, u"Categories"_s);
    }

    // Writes the records as the walk does (amounts normalised first), reads the text back and
    // compares every record.
    void expectRoundTrip(const QString& file, QVariantList records)
    {
        QVariantList expected;
        for (QVariant& item : records) {
            QVariantMap record = item.toMap();
            if (isErrorRecord(record))
                continue;
            converter.normalizeQIFAmountIn(record);
            QVariantList splits = array(record, txn::splits);
            for (QVariant& entry : splits) {
                QVariantMap split = entry.toMap();
                converter.normalizeQIFAmountIn(split);
                entry = split;
            }
            if (record.contains(txn::splits))
                record.insert(txn::splits, splits);
            expected.append(written(record));
        }
        const QString output = qifTextFromRecords(expected);
        BankingCreditCardQIF reader{prompts};
        QStringList lines = linesOf(output);
        lines.removeFirst(); // the type header
        ASSERT_EQ(reader.fromQIFLines(lines, everFrom, everTo), 0) << file.toStdString();
        ASSERT_EQ(reader.qif.size(), expected.size()) << file.toStdString();
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QVariantMap back = transactioncodec::toDictionary(reader.qif, i);
            reader.normalizeQIFAmountIn(back);
            EXPECT_EQ(describe(written(back)), describe(expected.at(i).toMap()))
                << file.toStdString() << " transaction " << i;
        }
        ++files;
        transactions += expected.size();
    }

    int files = 0;
    qsizetype transactions = 0;
};

TEST_F(CorpusRoundTrip, everyQIFTransactionReadsBackAsWritten)
{
    for (const QString& name : QDir(corpusPath(u"qif"_s)).entryList(QDir::Files, QDir::Name)) {
        const IntakeQIF intake = qifAsTheIntakeLeavesIt(inputText(readFile(corpusPath(u"qif/"_s + name))));
        if (intake.kind != IntakeQIF::qif)
            continue;
        BankingCreditCardQIF input{prompts};
        if (input.fromQIFLines(intake.lines, everFrom, everTo) != 0)
            continue; // a file the reader refuses has nothing to write
        expectRoundTrip(name, transactioncodec::toDictionaries(input.qif));
    }
    EXPECT_GE(files, 20);
    // Three transactions of the corpus are error records, which are not written: a day-first
    // date that is no day read month first, and two split amounts that are not numbers.
    EXPECT_GE(transactions, 89);
    std::cout << "round trip: " << files << " QIF files, " << transactions << " transactions\n";
}

TEST_F(CorpusRoundTrip, everyOFXTransactionReadsBackAsWritten)
{
    for (const QString& name : QDir(corpusPath(u"ofx"_s)).entryList(QDir::Files, QDir::Name)) {
        const QString text = inputText(readFile(corpusPath(u"ofx/"_s + name)));
        if (!text.contains(u"<BANKMSGSRSV"_s) && !text.contains(u"<CREDITCARDMSGSRSV"_s))
            continue;
        BankingCreditCardQIF input{prompts};
        input.fromOFX(text, everFrom, everTo);
        expectRoundTrip(name, transactioncodec::toDictionaries(input.qif));
    }
    EXPECT_GE(files, 40);
    EXPECT_GE(transactions, 200);
    std::cout << "round trip: " << files << " OFX files, " << transactions << " transactions\n";
}

} // namespace
