// Feeds arbitrary bytes to the OFX/QFX bank and credit-card reader as the intake hands a
// statement over (the whole text, read as Mac OS Roman). Nothing may crash, and every record
// must be an error record with one of the reader's messages and a text of the statement, or a
// transaction with a date in the range, a description and an amount that reads as a number;
// there are never more records than tags in the text, and under the type option a debit is
// negative.
//
// The first byte chooses the options and the date range; the rest is the statement.
#include "FuzzSupport.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/scan/AmountText.h"

#include <QByteArray>

#include <cstdint>

using namespace tallyfox;

namespace {

// Whether the message is the template with a line number in place of its "%ld".
bool isNamedMessage(const QString& message, const QString& messageTemplate)
{
    const qsizetype at = messageTemplate.indexOf(QStringLiteral("%ld"));
    if (at < 0)
        return message == messageTemplate;
    const QStringView prefix = QStringView(messageTemplate).first(at);
    const QStringView suffix = QStringView(messageTemplate).sliced(at + 3);
    if (!message.startsWith(prefix) || !message.endsWith(suffix) ||
        message.size() <= prefix.size() + suffix.size())
        return false;
    const QStringView line =
        QStringView(message).sliced(prefix.size(), message.size() - prefix.size() - suffix.size());
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); });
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
    const bool useType = flags & 1;
    gPrefs->setObject(QVariant(useType ? QStringList{options::useOFXTRNTYPE} : QStringList()),
                      options::listKey);

    const QString text = fromMacRoman(settings.rest());
    const QDate from = flags & 2 ? QDate(2000, 1, 1) : QDate(1900, 1, 1);
    const QDate to = flags & 4 ? QDate(2010, 12, 31) : QDate(2099, 12, 31);

    static fuzz::DefaultAnswers user;
    BankingCreditCardQIF converter(user);
    converter.fromOFX(text, from, to);

    fuzz::require(converter.qif.size() <= text.count(u'<'));
    fuzz::require(converter.currentTransactionIndex == 0);
    fuzz::require(converter.maxTransactionIndex == converter.qif.size());
    const TransactionList& list = converter.qif;
    for (const Transaction& record : list) {
        if (record.isError()) {
            const QString message = list.text(record.errorMessage);
            fuzz::require(
                message == ofxerror::noDate || message == ofxerror::noAmount || message == ofxerror::noType ||
                isNamedMessage(message, ofxerror::amountNotANumber) ||
                isNamedMessage(message, ofxerror::impossibleDate) ||
                isNamedMessage(message, ofxerror::cutOff) || isNamedMessage(message, ofxerror::notMarked));
            fuzz::require(text.contains(list.text(record.errorText)));
            continue;
        }
        const auto date = gOutputDateLongFormat.parse(list.text(record.date));
        fuzz::require(date && *date >= from && *date <= to);
        fuzz::require(record.description.present() && record.amount.present());
        fuzz::require(record.trntype.present() == useType);
        const AmountText amount = AmountText::read(list.text(record.amount));
        fuzz::require(amount.isAmount() && record.hasValue && record.value == amount.value);
        if (useType && list.text(record.trntype) == ofxtag::debit)
            fuzz::require(amount.negative);
    }
    return 0;
}
