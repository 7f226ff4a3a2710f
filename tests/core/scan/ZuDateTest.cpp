// Building calendar dates from year, month and day, out-of-range parts included.
#include "core/scan/ZuDate.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tallyfox;

TEST(ZuDate, buildsTheDayAndTakesItApart)
{
    const QDate date = gZuDate->dateWithYear(2024, 2, 29);
    EXPECT_EQ(date, QDate(2024, 2, 29));
    EXPECT_EQ(gZuDate->yearFromDate(date), 2024);
    EXPECT_EQ(gZuDate->monthFromDate(date), 2);
    EXPECT_EQ(gZuDate->dayFromDate(date), 29);
}

TEST(ZuDate, partsOutsideTheirRangeRollOverAsTheCalendarDoes)
{
    struct Case {
        qint64 year, month, day;
        QDate expected;
    };
    const Case cases[] = {
        {2023, 13, 1, QDate(2024, 1, 1)},    {2023, 0, 1, QDate(2022, 12, 1)},
        {2023, -11, 1, QDate(2022, 1, 1)},   {2023, -12, 1, QDate(2021, 12, 1)},
        {2023, 25, 1, QDate(2025, 1, 1)},    {2024, 1, 0, QDate(2023, 12, 31)},
        {2024, 3, 0, QDate(2024, 2, 29)},    {2023, 2, 29, QDate(2023, 3, 1)},
        {2024, 1, 32, QDate(2024, 2, 1)},    {2024, 1, 366, QDate(2024, 12, 31)},
        {2024, 1, -30, QDate(2023, 12, 1)},  {2024, 13, 32, QDate(2025, 2, 1)},
        {2024, 12, 25, QDate(2024, 12, 25)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gZuDate->dateWithYear(c.year, c.month, c.day), c.expected)
            << c.year << '-' << c.month << '-' << c.day;
}

TEST(ZuDate, yearsCountAstronomically)
{
    // Year 0 is the year before year 1; the parts come back in the same numbering.
    const QDate yearZero = gZuDate->dateWithYear(0, 6, 1);
    ASSERT_TRUE(yearZero.isValid());
    EXPECT_EQ(yearZero, QDate(-1, 6, 1));
    EXPECT_EQ(gZuDate->yearFromDate(yearZero), 0);
    EXPECT_EQ(gZuDate->dateWithYear(1, 1, 0), QDate(-1, 12, 31));
    EXPECT_EQ(gZuDate->yearFromDate(gZuDate->dateWithYear(-44, 3, 15)), -44);
}

TEST(ZuDate, datesBeyondTheCalendarAreInvalid)
{
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    constexpr qint64 small = std::numeric_limits<qint64>::min();
    for (const auto& [y, m, d] :
         {std::tuple{big, qint64(1), qint64(1)}, std::tuple{small, qint64(1), qint64(1)},
          std::tuple{qint64(2024), big, qint64(1)}, std::tuple{qint64(2024), small, qint64(1)},
          std::tuple{qint64(2024), qint64(1), big}, std::tuple{qint64(2024), qint64(1), small},
          std::tuple{big, big, big}})
        EXPECT_FALSE(gZuDate->dateWithYear(y, m, d).isValid()) << y << ' ' << m << ' ' << d;
}

TEST(ZuDate, aCalendarDayIsOneTheCalendarHas)
{
    EXPECT_EQ(gZuDate->calendarDay(2024, 2, 29), QDate(2024, 2, 29));
    EXPECT_EQ(gZuDate->calendarDay(1, 1, 1), QDate(1, 1, 1));
    EXPECT_EQ(gZuDate->calendarDay(9999, 12, 31), QDate(9999, 12, 31));
    // What a day-first date read month first makes, and other days that do not exist.
    for (const auto& [y, m, d] :
         {std::tuple{2015, 29, 12}, std::tuple{2016, 2, 31}, std::tuple{2023, 2, 29}, std::tuple{2024, 4, 31},
          std::tuple{2024, 0, 1}, std::tuple{2024, 1, 0}, std::tuple{2024, 13, 1}, std::tuple{2024, 1, 32},
          std::tuple{0, 1, 1}, std::tuple{10000, 1, 1}, std::tuple{2024, -1, -1}})
        EXPECT_FALSE(gZuDate->calendarDay(y, m, d)) << y << '-' << m << '-' << d;
}
