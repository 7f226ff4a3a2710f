#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tallyfox {

// The names a date formatter writes and reads for months and weekdays.
struct DateNames {
    QStringList months;        // 12 full names, January first
    QStringList shortMonths;   // 12 abbreviations
    QStringList weekdays;      // 7 full names, Monday first
    QStringList shortWeekdays; // 7 abbreviations

    static const DateNames& english();
};

// Writes and reads calendar dates with a Unicode (UTS #35) date pattern, as the output date
// fields, the remembered run settings and the output formats' reformatted dates need them.
//
// Understood pattern letters: y (the year as it is), yy (two digits), yyy and more (at least that
// many digits); M and MM (the month number, MM with two digits), MMM (abbreviated name), MMMM
// (full name), MMMMM (first letter); d and dd; E to EEE (abbreviated weekday), EEEE (full
// weekday), EEEEE (first letter). Text between single quotes is literal ('' is one quote); every
// other character is literal too. Other ASCII letters have no meaning here: they are kept as
// literal text and listed by unsupportedLetters(), so a pattern editor can point them out.
//
// Reading is lenient in the way the platform's formatter is for such patterns: a numeric month
// or day takes one or two digits whatever the letter count, a four-letter year takes any number
// of digits as written (so "24" read with "yyyy" is the year 24), a one- or two-letter year maps
// exactly two digits into the century that starts 80 years before today, month and weekday names
// are matched without regard to case in their full or abbreviated form, white space in the
// pattern matches any run of white space, and white space around the whole text is ignored. The
// whole text has to be used, and the day has to exist in its month.
class DateFormatter {
public:
    explicit DateFormatter(const QString& pattern = QString(), const DateNames& names = DateNames::english());

    const QString& pattern() const { return m_pattern; }

    // The date written with the pattern; empty for an invalid date.
    QString format(const QDate& date) const;

    // The date that the text holds, or nothing when it holds none in this pattern.
    std::optional<QDate> parse(const QString& text) const;

    // The ASCII letters outside quotes that this formatter keeps as literal text.
    QString unsupportedLetters() const;

private:
    enum class Field { Literal, Year, Month, Day, Weekday };
    struct Element {
        Field field = Field::Literal;
        int count = 0;
        QString literal;
    };

    static QList<Element> compile(const QString& pattern, QString* unsupported);
    bool parseElement(const Element& element, const Element* next, const QString& text, qsizetype& pos,
                      int& year, int& yearDigits, int& month, int& day) const;

    QString m_pattern;
    DateNames m_names;
    QList<Element> m_elements;
    QString m_unsupported;
};

} // namespace tallyfox
