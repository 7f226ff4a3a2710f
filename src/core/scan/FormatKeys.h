#pragma once

#include "core/base/Records.h"

#include <QString>

namespace tallyfox {

// An input format: how transaction text without structure is laid out (where the dates are,
// how transactions and fields are separated, which field holds which value). Learned from the
// user, kept in the preference store, read by the scanners, the extraction engine and the
// readers. Flags count by presence; booleans by their truth value.
using InputFormatRecord = QVariantMap;

// The keys of an input format record.
namespace informat {

// General entries.
inline const QString name = QStringLiteral("Name");
inline const QString formatType = QStringLiteral("FormatType");
inline const QString match = QStringLiteral("Match");
inline const QString oneTransactionPerLine = QStringLiteral("OneTransactionPerLine");
inline const QString firstLineStartsWithTransactionDate =
    QStringLiteral("firstLineStartsWithTransactionDate");
inline const QString fields = QStringLiteral("Fields");
inline const QString nonUScharacters = QStringLiteral("nonUScharacters");

// Date entries; of each one-character text only the first character counts.
inline const QString dateDelimiter = QStringLiteral("DateDelimiter");
inline const QString dateStart = QStringLiteral("DateStart");
inline const QString dateEnd = QStringLiteral("DateEnd");
inline const QString distanceFromNewline = QStringLiteral("DistanceFromNewline");
inline const QString dayBeforeMonth = QStringLiteral("DayBeforeMonth");

// Field entries: the 0-based position of a field among a transaction's fields.
inline const QString date = QStringLiteral("Date");
inline const QString description = QStringLiteral("Description");
inline const QString memo = QStringLiteral("Memo");
inline const QString category = QStringLiteral("Category");
inline const QString check = QStringLiteral("Check");
inline const QString credit = QStringLiteral("Credit");
inline const QString debit = QStringLiteral("Debit");
inline const QString debitCredit = QStringLiteral("Debit/Credit");
inline const QString indicator = QStringLiteral("Indicator");
inline const QString amount = QStringLiteral("Amount");
inline const QString type = QStringLiteral("Type");
inline const QString security = QStringLiteral("Security");
inline const QString symbol = QStringLiteral("Symbol");
inline const QString price = QStringLiteral("Price");
inline const QString shares = QStringLiteral("Shares");

// Other entries read by the readers.
inline const QString debitIndicator = QStringLiteral("DebitIndicator");
inline const QString creditIndicator = QStringLiteral("CreditIndicator");
inline const QString invertAmount = QStringLiteral("InvertAmount");
inline const QString typeAfter = QStringLiteral("TypeAfter");
inline const QString symbolAfter = QStringLiteral("SymbolAfter");
inline const QString symbolBefore = QStringLiteral("SymbolBefore");
inline const QString securityAfter = QStringLiteral("SecurityAfter");
inline const QString securityBefore = QStringLiteral("SecurityBefore");
inline const QString priceAfter = QStringLiteral("PriceAfter");
inline const QString priceBefore = QStringLiteral("PriceBefore");
inline const QString sharesAfter = QStringLiteral("SharesAfter");
inline const QString sharesBefore = QStringLiteral("SharesBefore");
// A label that a value follows is also kept under any field key followed by this suffix.
inline const QString afterSuffix = QStringLiteral("After");
inline const QString assumedSecurity = QStringLiteral("AssumedSecurity");
inline const QString dontWarn = QStringLiteral("dontWarn");
inline const QString warn = QStringLiteral("Warn");
inline const QString typeMappings = QStringLiteral("TypeMappings");
inline const QString securityMappings = QStringLiteral("SecurityMappings");

// The OFX input format only.
inline const QString ofx = QStringLiteral("OFX");
inline const QString dateAfter = QStringLiteral("DateAfter");
inline const QString types = QStringLiteral("Types");

// The key under which a field's label is kept, for a field key such as "Memo".
inline QString afterKey(const QString& fieldKey)
{
    return fieldKey + afterSuffix;
}

} // namespace informat

// Values of "FormatType".
namespace formattype {
inline const QString bank = QStringLiteral("Bank");
inline const QString creditCard = QStringLiteral("Credit Card");
inline const QString investment = QStringLiteral("Investment");
} // namespace formattype

// Values of "Fields": how a transaction's fields are separated. A value ending in "SV" is a
// quoted-field kind (comma for "CSV", semicolon otherwise); any value not listed here is read
// as "INITIAL_BLANKS".
namespace fieldkind {
inline const QString csv = QStringLiteral("CSV");
inline const QString ssv = QStringLiteral("SSV");
inline const QString tabsOnly = QStringLiteral("TABS_ONLY");
inline const QString multipleBlanks = QStringLiteral("MULTIPLE_BLANKS");
inline const QString columns = QStringLiteral("COLUMNS");
inline const QString count = QStringLiteral("COUNT");
inline const QString initialBlanks = QStringLiteral("INITIAL_BLANKS");
inline const QString ofx = QStringLiteral("OFX");
// The ending that makes any value a quoted-field kind.
inline const QString quotedSuffix = QStringLiteral("SV");
} // namespace fieldkind

// Values of "DateDelimiter": numeric dates joined by one of the first three, or a date with the
// month spelled out.
namespace datedelimiter {
inline const QString slash = QStringLiteral("/");
inline const QString dash = QStringLiteral("-");
inline const QString dot = QStringLiteral(".");
inline const QString longDate = QStringLiteral(",");
} // namespace datedelimiter

} // namespace tallyfox
