/*
 * Reads a classified input with the run's own readers, but without dialogs, and condenses the
 * result into rows, counts and a date span. `of` picks the reader by kind of input, then walks the
 * resulting list once, filling the first rows and collecting the day of each dated transaction.
 * `countIn` and `summary` work from those stored values, so a changed date range needs no second
 * reading. An input that is refused comes back with `read` false and nothing else filled in.
 */
#include "core/session/Preview.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/Records.h"
#include "core/rules/TransactionCodec.h"
#include "core/informat/Formats.h"
#include "core/prefs/OutputDates.h"
#include "core/rules/AccountType.h"
#include "core/session/RunSettings.h"
#include "core/session/SessionFiles.h"
#include "core/session/SessionText.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {


// The readers ask nothing here: a transaction they cannot read is skipped (and counted), as the
// run's warning lets the user skip it; every other question is answered with its default.
class NoQuestions final : public Prompts {
public:
    int alert(const QString&, const QString&, const QStringList&) override { return 0; }
    TransactionWarningAnswer transactionWarning(const TransactionWarningState&) override
    {
        // Counted here because such a transaction may not reach the list at all; `of` starts its
        // unreadable total from this number.
        ++skipped;
        return {true, false};
    }
    CancelSheetAnswer cancelSheet() override { return {}; }
    void informationalSheet(const QString&, const QString&) override {}

    qint64 skipped = 0;
};

} // namespace

Preview Preview::of(const Input& input, const intake::Classification& classification,
                    const QString& inputFormat)
{
    Preview preview;
    NoQuestions questions;
    BankingCreditCardQIF reader(questions);
    reader.qif.setEncoding(input.encoding);
    // The widest possible range, so that no transaction is dropped by date; `countIn` narrows the
    // days afterwards.
    const QDate from = runsettings::distantPast;
    const QDate to = runsettings::distantFuture;
    // The loop below reads through this pointer, whichever list it ends up with. Both lists are
    // locals of this function and outlive the loop.
    const TransactionList* list = &reader.qif;
    TransactionList saved;

    if (input.continuation) {
        // A continuation without this key holds no bank transactions; `Run` treats it as
        // investment input.
        if (!input.continuation->contains(continuation::qif))
            return preview;
        saved = transactioncodec::fromDictionaries(input.continuation->value(continuation::qif).toList());
        list = &saved;
    } else if (classification.kind == intake::Classification::Kind::Text) {
        const std::optional<InputFormatRecord> format = Formats().formatForName(inputFormat);
        if (!format || text(*format, informat::formatType) == formattype::investment)
            return preview;
        // A format whose dates start at a line break needs a break before the first line too, or
        // the first date would have nothing to mark it.
        const bool afterNewline = text(*format, informat::dateStart) == u"\n"_s;
        const char* bytes = afterNewline ? input.bytesAfterNewline() : input.bytes();
        if (!bytes)
            return preview;
        if (!reader.fromFormattedText(bytes, *format, from, to))
            return preview;
    } else if (input.holdsOFXHeader()) {
        if (classification.accountType == InvestmentType)
            return preview;
        // The result is not checked: a statement cut short still shows its whole transactions, and
        // the run converts those as well.
        reader.fromOFX(input.view(), input.encoding, from, to);
    } else if (reader.fromQIFLines(input.lines, from, to, input.skippedLines) != 0) {
        return preview; // damaged: the run says where
    }

    // Set only after all the early returns, so a refused input keeps the default values.
    preview.read = true;
    preview.unreadable = questions.skipped;
    preview.m_days.reserve(std::size_t(list->size()));
    preview.rows.reserve(std::min(list->size(), maxRows));
    // Readers that leave only the date's text (and saved transactions) have few distinct dates:
    // each text is read once.
    QHash<QString, QDate> days;
    for (const Transaction& transaction : *list) {
        if (transaction.isError()) {
            ++preview.unreadable;
            continue;
        }
        ++preview.count;
        QDate day = transaction.parsedDate;
        const bool wanted = preview.rows.size() < maxRows;
        // Text is fetched only when a row or a date needs it. Past row 500, a transaction whose
        // date the reader has already parsed costs no text at all.
        if (!day.isValid() || wanted) {
            const QString date = list->text(transaction.date);
            if (!day.isValid()) {
                // A text that gives no date is stored as an invalid day, so it too is parsed just
                // once.
                auto known = days.constFind(date);
                if (known == days.cend())
                    known = days.insert(date, gOutputDateLongFormat.parse(date).value_or(QDate()));
                day = *known;
            }
            if (wanted)
                preview.rows.append(
                    {date, list->text(transaction.description), list->text(transaction.amount)});
        }
        // An undated transaction stays in `count` but adds no day, so `countIn` over an open range
        // can be lower than `count`.
        if (day.isValid())
            preview.m_days.push_back(day.toJulianDay());
    }
    // Input order need not be date order, so both ends are searched for. With no days there would
    // be no element to dereference, and `first` and `last` stay invalid.
    if (!preview.m_days.empty()) {
        const auto [earliest, latest] = std::minmax_element(preview.m_days.cbegin(), preview.m_days.cend());
        preview.first = QDate::fromJulianDay(*earliest);
        preview.last = QDate::fromJulianDay(*latest);
    }
    return preview;
}

qint64 Preview::countIn(QDate from, QDate to) const
{
    // With days of March 1, 5 and 15, `from` March 5 and an invalid `to`, the upper bound is the
    // largest number and the result is 2.
    const qint64 low = from.isValid() ? from.toJulianDay() : std::numeric_limits<qint64>::min();
    const qint64 high = to.isValid() ? to.toJulianDay() : std::numeric_limits<qint64>::max();
    return std::count_if(m_days.cbegin(), m_days.cend(),
                         [low, high](qint64 day) { return day >= low && day <= high; });
}

QString Preview::summary() const
{
    if (!read)
        return QString();
    QString line;
    // The cases build on each other: no transactions, then some but none dated, then all dated
    // ones on a single day, and last a real span.
    if (count == 0)
        line = sessiontext::previewNone;
    else if (!first.isValid())
        line = sessionfiles::countText(count);
    else if (first == last)
        line = sessiontext::previewOneDay.arg(sessionfiles::countText(count),
                                              gOutputDateLongFormat.format(first));
    else
        line =
            sessiontext::previewSpan.arg(sessionfiles::countText(count), gOutputDateLongFormat.format(first),
                                         gOutputDateLongFormat.format(last));
    // With 620 transactions the table holds 500 rows, and the line says so; with 500 or fewer
    // nothing is added.
    if (count > rows.size())
        line += sessiontext::previewFirstRows.arg(rows.size());
    if (unreadable > 0)
        line += sessiontext::previewUnreadable.arg(sessionfiles::countText(unreadable));
    return line;
}

} // namespace tallyfox
