// Feeds arbitrary bytes to the QIF transaction reader as the intake hands a file over (Mac OS
// Roman text cut into lines), then normalises every amount it read and puts each through an
// amount field's number formatter. Nothing may crash, and what comes out must make sense: the
// answer is 0 or the number of a "D" line, every record is an error record naming a line or has
// a date of the range in the long output format, every amount the walk would write reads as a
// number, normalising twice changes nothing, and a text the formatter reads is read the same
// after being written again.
//
// The first byte chooses the options and the input-type tag, the second the date range; the
// rest is the file.
#include "FuzzSupport.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/scan/AmountText.h"
#include "core/scan/find.h"

#include <QByteArray>

#include <cstdint>

using namespace tallyfox;

namespace {

QStringList optionsFor(std::uint8_t flags)
{
    QStringList names;
    if (flags & 1)
        names.append(options::europeanDates);
    if (flags & 2)
        names.append(options::outputEuropeanAmounts);
    if (flags & 4)
        names.append(options::confirmAllTransactions);
    return names;
}

// Every text the formatter reads is written as a text that it reads back to the same value.
void requireFormatterRoundTrip(const NumberFormatter& formatter, const QString& amount)
{
    const auto value = formatter.parse(amount);
    if (!value)
        return;
    const QString written = formatter.format(*value);
    const auto again = formatter.parse(written);
    fuzz::require(again.has_value());
    fuzz::require(formatter.format(*again) == written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::useOwnStore();
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Settings settings{data, size};
    const std::uint8_t flags = settings.take();
    const std::uint8_t range = settings.take();
    gPrefs->setObject(QVariant(optionsFor(flags)), options::listKey);
    gPrefs->setInteger((flags >> 5) + 1, QStringLiteral("bccAmountsPrecision"));

    static fuzz::DefaultAnswers user;
    BankingCreditCardQIF converter(user);
    converter.qifInputTypeTag = (flags >> 3) & 7;
    converter.setFormatters();

    QString text = fromMacRoman(settings.rest());
    text.replace(QChar(u'\0'), QChar(u' '));
    QStringList lines;
    findLines(text, &lines);

    const QDate from = range & 1 ? QDate(2000, 1, 1) : QDate(1900, 1, 1);
    const QDate to = range & 2 ? QDate(2010, 12, 31) : QDate(2099, 12, 31);
    const qint64 result = converter.fromQIFLines(lines, from, to);

    fuzz::require(result >= 0 && result <= lines.size());
    if (result > 0)
        fuzz::require(lines.at(result - 1).startsWith(u'D'));
    fuzz::require(converter.currentTransactionIndex == 0);
    fuzz::require(converter.maxTransactionIndex == converter.qif.size());
    fuzz::require(!converter.splits.has_value());

    // Written with European separators, an amount is read by other rules than the input's.
    const bool europeanOutput = flags & 2;
    const TransactionList& list = converter.qif;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Transaction& record = list.at(i);
        if (record.isError()) {
            fuzz::require(list.text(record.errorMessage).contains(QStringLiteral(" (line ")));
            continue;
        }
        const auto date = gOutputDateLongFormat.parse(list.text(record.date));
        fuzz::require(date && *date >= from && *date <= to && record.parsedDate == *date);
        fuzz::require(!(record.hasSplits && record.category.present()));
        if (const auto amount = converter.normalizeAmountAt(i, europeanOutput)) {
            fuzz::require(europeanOutput || AmountText::read(*amount).isAmount());
            fuzz::require(converter.normalizeAmountAt(i, europeanOutput) == amount);
            requireFormatterRoundTrip(converter.confirmAmountTextFormatter, *amount);
        }
        for (const SplitEntry& entry : list.splitsOf(record)) {
            QVariantMap part{{split::category, list.text(entry.category)},
                             {split::memo, list.text(entry.memo)},
                             {split::amount, list.text(entry.amount)}};
            fuzz::require(entry.category.present() && entry.memo.present() && entry.amount.present());
            if (const auto amount = converter.normalizeQIFAmountIn(part)) {
                fuzz::require(europeanOutput || amount->isEmpty() || AmountText::read(*amount).isAmount());
                requireFormatterRoundTrip(converter.amountTextFormatter, *amount);
            }
        }
    }
    return 0;
}
