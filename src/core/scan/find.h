#pragma once

#include "core/scan/TextLines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tallyfox {

// The byte scanners: finding and reading dates, fields, amounts, labels and lines in raw text.
// They work in place on NUL-terminated 8-bit Mac OS Roman strings (the session's byte copy of
// its input and copies of it), classify bytes with the C library's default-locale classes, and
// never allocate per byte. Callers: the intake, the readers, the extraction engine, the
// learning dialogue and output production. Main thread only.
//
// Numbers inside dates are read with the rules of the C library's formatted input for "%ld"
// (leading white space, an optional sign, decimal digits, overflow to LONG_MAX / LONG_MIN);
// the patterns used are "%ld/%ld/%ld%ln" and "%ld/%ld%ln" and their "-" and "." forms.
// Positions are pointers into the caller's buffer; none is nullptr.

// ---- Scanner state, shared by the date search and the field scanner ----

// The byte length of the long date that findDate found last; 0 at launch.
extern long longDateLength;
// The number of blanks in the run that ends at the blank before a found date; -1 while not
// known. The learning dialogue sets it to -1 when it starts; findDate measures it the first
// time it finds a date preceded by a run of blanks; the "MULTIPLE_BLANKS" fields read it.
extern long multipleBlankCount;
// The number of blanks after the last field boundary of the "INITIAL_BLANKS" kind; -1 at launch.
extern long initialBlanks;

// All three counters back to their values at launch (tests, and anyone starting afresh).
void resetScanCounters();
// initialBlanks back to -1, so that the blank count of one text does not carry over into the
// next: the extraction engine calls it whenever it prepares a text.
void resetInitialBlanks();

// ---- Dates ----

// The first numeric date with that delimiter that is plausible: the search goes from one
// delimiter to the next, reads the digit run before it with the three-number pattern, and
// stops at the first that reads as two or three numbers. Year first (a first number above 100)
// shifts the numbers. Accepted when the two leading numbers fit month and day in either order;
// otherwise nullptr. `*length` receives the date's length only when it has three numbers.
const char* findDateSlash(const char* text, long* length);
const char* findDateDash(const char* text, long* length);
const char* findDateDot(const char* text, long* length);

// The first position, blanks, tabs and line ends passed over, at which a long-date pattern of
// the information property list matches ("ZuLongDateFormats" first, then
// "ZuLongDateNoYearFormats"); `*length` receives the matched length (0 when nothing matched).
const char* findDateLong(const char* text, long* length);

// The first character of the next transaction date that the input format describes (its
// delimiter, the bytes just before and after the date, the optional distance from the line
// end), or nullptr; `*length` receives the date's length. Never looks before `text`, so a
// caller steps from one date to the next by searching again after the previous one. The OFX
// format's date is the 8 bytes after its "DateAfter" text (fewer where the text ends sooner).
// May measure multipleBlankCount and sets longDateLength for long dates.
const char* findDate(const char* text, long* length, const QVariantMap& format);

// Reads a date field of the format's kind; true when the string is a whole date (after the
// date the string ends or the format's "DateEnd" character follows). Two-digit years are
// expanded, a date without a year gets the most recent year that puts it not in the future,
// "DayBeforeMonth" exchanges numeric month and day. The triple is not checked against the
// calendar. Each number is stored as it is read, also on paths that then fail.
bool parseDate(const char* date, const QVariantMap& format, qint64* month, qint64* day, qint64* year);

// Reads the date of a QIF "D" line: the short shapes of "ZuShortDateFormats" (month, day,
// year; year first when the first number is above 100), a month name of "ZuLongMonths"
// followed by a "ZuAfterLongMonth" shape, or month/day without a year. `european` exchanges
// month and day (not for month names).
bool parseQIFDate(const char* date, qint64* month, qint64* day, qint64* year, bool european);

// The year of a date written without one: this year, or last year when this year's date lies
// after today.
void setDefaultYear(qint64* year, qint64 month, qint64 day);

// Two-digit years: 00-73 become 2000-2073, 74-99 become 1974-1999; other years stay. Answers
// the new year.
qint64 set4DigitYear(qint64* year);

// ---- Lines ----

// The text's lines without their line ends; empty lines are kept, so a text that ends in a
// line end has an empty last line. Each line end counts as it comes: "\r\n", a lone "\r" and a
// lone "\n" each end one line, in whatever mixture the text has them.
void findLines(const QString& text, QStringList* lines);
// The same of 8-bit text, as views into it (which `lines` keeps a share of).
void findLines(const QByteArray& text, TextLines* lines);

// ---- Fields ----

// How an input format's fields are separated ("Fields").
enum class FieldKind {
    ofx,             // the rest of the text is one field
    multipleBlanks,  // two or more blanks
    commaQuoted,     // "CSV": commas, double-quoted fields
    semicolonQuoted, // any other value ending in "SV": semicolons, double-quoted fields
    tabsOnly,        // single tabs; two tabs enclose an empty field
    columns,         // a tab, line feed or carriage return; consecutive ones enclose empty fields
    count,           // a tab, line feed or carriage return; runs of unprintable bytes are one
    initialBlanks,   // a line end followed by a blank count that differs from the last one
};

// The separator of an input format, read once for many calls of findField.
struct FieldSeparator {
    FieldKind kind = FieldKind::initialBlanks;
    bool nonUScharacters = false; // bytes 128 to 255 count as printable

    static FieldKind kindOf(const QString& fields);
    static FieldSeparator of(const QVariantMap& format);
};

// Where the field after the one that begins at `p` begins: just after the separator that ends
// it, or the string's end. The "CSV" kind may cut a single blank after a final quoted field off
// the string; "INITIAL_BLANKS" updates initialBlanks.
char* findField(char* p, const QVariantMap& format);
char* findField(char* p, const FieldSeparator& separator);

// ---- Amounts and labels ----

// Reads an amount such as "USD -1,234.56", "(12.00)", "12.00-", "$5 3/8" or "£12": the
// magnitude (never negative) and whether it is negative. A magnitude of -1.0 means that the
// text is not an amount; an empty text reads as 0.
void findAmount(const char* p, double* magnitude, bool* negative);

// An amount written with a decimal comma ("1.234,56", "12,5") with its commas and points
// exchanged; any other text unchanged.
QString convertEuropeanAmount(const QString& text);

// The value next to the first occurrence of `label`: with `after`, the first byte after the
// label that is not white space; otherwise the start of the word before the label, which must
// not begin the string. nullptr for an empty label or none found.
const char* matchField(const char* text, const char* label, bool after);

// Replaces every occurrence of `target`, ignoring case, going on after each replacement. An
// empty target replaces nothing.
void caseInsensitiveReplace(QString* text, const QString& target, const QString& replacement);

// The earlier of two positions, either of which may be nullptr; nullptr only when both are.
const char* nonNullMin(const char* a, const char* b);

qint64 max(qint64 a, qint64 b);

} // namespace tallyfox
