#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace tallyfox {

// Writes and reads amounts with a display pattern of the form "positive;zero;negative", as the
// amount fields of the converters' dialogues show them: "#,###.00;0.00;-#,##0.00" for bank
// amounts, "#,###.00;0.00;(#,##0.00)" for investment amounts. The core keeps one per field, so
// that the desktop field and anything else that shows the amount write the same text.
//
// Each sub-pattern is literal text around one number part made of '#', '0', ',' and '.':
//  - the '0's before the point are the least number of integer digits ("#,###" writes 0.5 as
//    ".50", "#,##0" as "0.50"); a number with no digit at all to show is written "0";
//  - the digits after the last ',' before the point give the grouping size;
//  - the '0's after the point are the decimals always written, the '#'s further optional ones.
// The zero sub-pattern writes a value that rounds to zero; the negative one writes the
// magnitude of a value below zero. Without a zero sub-pattern zero uses the positive one;
// without a negative one a negative value is the positive text after a "-".
//
// Values are rounded to the pattern's decimals from their shortest decimal form, half to even
// (2.675 writes 2.68, 0.125 writes 0.12). The decimal separator is "." or ","; the grouping
// separator is the other one.
class NumberFormatter {
public:
    // The formatter of a bank amount field at the default precision of two decimals.
    NumberFormatter();

    // Takes the pattern when it has the form above and answers true; otherwise keeps the
    // pattern it has and answers false.
    bool setPattern(const QString& pattern);
    const QString& pattern() const { return m_pattern; }

    // "." or ","; any other character is refused and the separator stays.
    bool setDecimalSeparator(QChar separator);
    QChar decimalSeparator() const { return m_decimal; }
    QChar groupingSeparator() const { return m_decimal == u',' ? u'.' : u','; }

    // The value written with the pattern. Not-a-number writes "NaN", infinities "∞" and "-∞".
    QString format(double value) const;

    // The value of a text that this formatter writes, or of a plain number ("-1234.5", "12",
    // "+3", ".5"), written with this formatter's decimal separator. Blanks around the text are
    // ignored. Grouping separators must stand between whole groups ("1,234,567"), so that
    // "12.5" is not read as 125 when the decimal separator is ",". Anything else: nothing.
    std::optional<double> parse(const QString& text) const;

private:
    struct SubPattern {
        QString prefix;
        QString suffix;
        int minimumIntegerDigits = 0;
        int minimumFractionDigits = 0;
        int maximumFractionDigits = 0;
        int groupingSize = 0;
    };

    static std::optional<SubPattern> compile(const QString& text);
    QString write(const SubPattern& sub, const QString& integerDigits, const QString& fractionDigits) const;
    std::optional<double> parseBody(QStringView body) const;

    QString m_pattern;
    SubPattern m_positive;
    std::optional<SubPattern> m_zero;
    std::optional<SubPattern> m_negative;
    QChar m_decimal = u'.';
};

} // namespace tallyfox
