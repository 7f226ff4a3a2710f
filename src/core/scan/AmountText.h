#pragma once

#include "core/base/Decimal.h"

#include <QStringView>

namespace tallyfox {

// The one check that every reader makes of an amount's text: whether it reads as a number, and
// its exact value when it does. Called by the QIF, OFX and formatted-text readers on each
// amount; works in place on the text, one pass, no allocation.
//
// The decimal separator is decided as convertEuropeanAmount decides it: the last "." or ","
// of the text is the decimal separator unless it is a comma with at least three more
// characters after it of which the third is a digit (a thousands comma); the other of the two
// characters then groups thousands. Around the number, in any order and each at most once:
//  - one sign: a "-" or "+" before it, a "-" after it, or parentheses around it;
//  - one currency mark before or after it: a currency sign ("$", "£", "€", "¥", "₪", ...), up
//    to three capital letters and a currency sign ("US$", "R$"), or a three-letter code ("USD",
//    "AED");
//  - white space (the non-breaking spaces included) and the invisible direction marks of
//    right-to-left text.
// The number is digits with an optional decimal part, or a whole number and a fraction
// ("5 3/8", whose value must be a finite decimal). Thousands may be grouped by the grouping
// character, a blank, a non-breaking or thin space, or an apostrophe, one kind in a number:
// each group after the first has two or three digits and the last exactly three ("1,234.56",
// "1 234,56", "1'234.56", "1,23,456.00"), so "4 75" is not an amount. Anything else ("12x.50",
// "--4.75", "NaN", "1e3", an unclosed parenthesis), and a value beyond what Decimal holds, is
// not an amount. A text of white space alone is empty: the callers decide what an empty amount
// means (nothing in a text column, an error on a QIF "T" line).
struct AmountText {
    enum class Reading { amount, empty, notAnAmount };

    Reading reading = Reading::notAnAmount;
    Decimal value;         // signed; 0 unless the text is an amount
    int decimals = 0;      // digits written after the decimal separator
    bool negative = false; // its sign says negative (also of a zero: "-0.00")

    bool isAmount() const { return reading == Reading::amount; }
    bool isEmpty() const { return reading == Reading::empty; }

    static AmountText read(QStringView text);
    // An amount that begins a field of free text, as the byte scanners read one: the same, but
    // after the amount and white space the rest of the text is passed over unless it begins
    // another number ("-3.50 more text", whose end came from a continuation line, or "12.00
    // CR"; "4 75" is still not an amount).
    static AmountText readLeading(QStringView text);
};

} // namespace tallyfox
