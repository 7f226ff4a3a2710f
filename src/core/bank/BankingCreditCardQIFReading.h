#pragma once

// What the QIF and OFX readers of the bank and credit-card converter share: the date range, the
// dates' output texts, and the way an amount's text is kept.
#include "core/base/Decimal.h"
#include "core/prefs/OutputDates.h"
#include "core/rules/Transaction.h"
#include "core/scan/AmountText.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>
#include <unordered_map>
#include <vector>

namespace tallyfox::bankreading {

inline bool inRange(QDate date, QDate fromDate, QDate toDate)
{
    return date.isValid() && date >= fromDate && date <= toDate;
}

// The output texts of the dates of one read. A statement has few distinct dates: each is
// written once into the list's storage, and the records of one day share its bytes. Its days
// lie close together, so their texts are found by the day's distance from the first one's; most
// dates are the one before, which is answered first.
class DateTexts {
public:
    explicit DateTexts(TransactionList& list) : m_list(list) {}

    TextRef textOf(QDate date)
    {
        const qint64 day = date.toJulianDay();
        if (m_lastText.present() && day == m_lastDay)
            return m_lastText;
        TextRef& text = slotOf(day);
        if (!text.present())
            text = m_list.store(gOutputDateLongFormat.format(date));
        m_lastDay = day;
        m_lastText = text;
        return text;
    }

private:
    // Days within this distance of the first are kept in the vector, others in the map.
    static constexpr qint64 nearDays = 40000;

    TextRef& slotOf(qint64 day)
    {
        if (m_days.empty()) {
            m_low = day;
            m_first = day;
        }
        if (day < m_first - nearDays || day > m_first + nearDays)
            return m_farDays[day];
        if (day < m_low) {
            m_days.insert(m_days.begin(), std::size_t(m_low - day), TextRef());
            m_low = day;
        } else if (std::size_t(day - m_low) >= m_days.size()) {
            m_days.resize(std::size_t(day - m_low) + 1);
        }
        return m_days[std::size_t(day - m_low)];
    }

    TransactionList& m_list;
    std::vector<TextRef> m_days; // from the day m_low on
    qint64 m_low = 0;
    qint64 m_first = 0;
    std::unordered_map<qint64, TextRef> m_farDays;
    qint64 m_lastDay = 0;
    TextRef m_lastText; // the text of m_lastDay; absent before the first
};

// The text a reader keeps as an amount: as written, where the walk will write it as its value;
// otherwise (a currency code, a fraction, other spaces or marks around the number) the value
// as a plain number. `checked` is the text as its reading saw it (decimal commas made points).
QString storedAmount(const QString& written, QStringView checked, const AmountText& reading);

// The value of an amount written plainly, as nearly every QIF file and statement writes its
// amounts: a sign, digits and at most one point with digits after it, in ASCII ("-71.30",
// "1200", "+5.5"). Such a text reads as its own value in every run and is kept as written,
// without the general reading (nothing for any other text, or one whose value does not fit).
std::optional<Decimal> plainAmount(QByteArrayView text);

} // namespace tallyfox::bankreading
