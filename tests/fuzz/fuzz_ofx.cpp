// Feeds arbitrary bytes to the OFX/QFX bank and credit-card reader as the intake hands a
// statement over (the whole text, read as Mac OS Roman). Nothing may crash, and every record
// must be an error record or a transaction with a date in the range, a description and an
// amount; there are never more records than transactions in the text, and under the type
// option a debit is negative.
//
// The first byte chooses the options and the date range; the rest is the statement.
#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/Clock.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/ZuPrefs.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tallyfox;

namespace {

// A broken expectation stops the run with the line that states it.
void require(bool condition, int line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "expectation on line %d does not hold\n", line);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A home of its own, so that no store of the machine is ever read.
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    static ZuPrefs prefs(QStringLiteral("org.tallyfox.fuzz"));
    gPrefs = &prefs;
    clock::setNowForTesting(QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    const std::size_t skip = size < 1 ? size : 1;
    const bool useType = flags & 1;
    gPrefs->setObject(QVariant(useType ? QStringList{options::useOFXTRNTYPE} : QStringList()),
                      options::listKey);

    const QString text =
        fromMacRoman(QByteArrayView(reinterpret_cast<const char*>(data + skip), qsizetype(size - skip)));
    const QDate from = flags & 2 ? QDate(2000, 1, 1) : QDate(1900, 1, 1);
    const QDate to = flags & 4 ? QDate(2010, 12, 31) : QDate(2099, 12, 31);

    BankingCreditCardQIF converter;
    converter.fromOFX(text, from, to);

    require(converter.qif.size() <= text.count(ofxtag::transaction));
    require(converter.currentTransactionIndex == 0);
    require(converter.maxTransactionIndex == converter.qif.size());
    for (const QVariant& item : converter.qif) {
        const QVariantMap record = item.toMap();
        if (isErrorRecord(record)) {
            const QString message = record.value(txn::errorMessage).toString();
            require(message == ofxerror::noDate || message == ofxerror::noAmount ||
                    message == ofxerror::noType);
            require(text.contains(record.value(txn::errorText).toString()));
            continue;
        }
        const auto date = gOutputDateLongFormat.parse(record.value(txn::date).toString());
        require(date && *date >= from && *date <= to);
        require(record.contains(txn::description) && record.contains(txn::amount));
        require(record.contains(txn::trntype) == useType);
        if (useType && record.value(txn::trntype).toString() == ofxtag::debit)
            require(record.value(txn::amount).toString().startsWith(u'-'));
    }
    return 0;
}
