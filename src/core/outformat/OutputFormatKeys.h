#pragma once

#include "core/base/Records.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tallyfox {

// An output format: how each finished transaction is written, as QIF or as one line of
// delimited text in columns the user has chosen and ordered. The built-in QIF format is the
// record that holds only its "Name"; every other record holds all the entries below. Kept by
// `OutputFormats` in the store, read by output production and edited by the format editor.
using OutputFormatRecord = QVariantMap;

namespace outformat {

// The store key of the list.
inline const QString listKey = QStringLiteral("OutputFormats");

// Keys of an output format record.
inline const QString name = QStringLiteral("Name");
inline const QString separator = QStringLiteral("Separator");       // text; begins with "Comma" or not
inline const QString type = QStringLiteral("Type");                 // "Bank", "Credit Card", "Investment"
inline const QString amount = QStringLiteral("Amount");             // "Amount" or the debit/credit choice
inline const QString order = QStringLiteral("Order");               // column identifiers in output order
inline const QString present = QStringLiteral("Present");           // one boolean per entry of "Order"
inline const QString splitsOutput = QStringLiteral("SplitsOutput"); // integer, absent reads as 0
inline const QString reformatDate = QStringLiteral("ReformatDate"); // boolean, absent reads as no
inline const QString reformatDateFormat = QStringLiteral("ReformatDateFormat"); // percent notation

// The name of the built-in QIF format; the main window's field selects QIF output exactly when
// it reads this text.
inline const QString qifName = QStringLiteral("QIF");

// Values of "Separator": a value beginning with `comma` gives comma-separated values, any
// other value tab-separated ones. `tab` is the title of the editor's second choice.
inline const QString comma = QStringLiteral("Comma");
inline const QString tab = QStringLiteral("Tab");

// Values of "Type".
inline const QString bankType = QStringLiteral("Bank");
inline const QString creditCardType = QStringLiteral("Credit Card");
inline const QString investmentType = QStringLiteral("Investment");

// Values of "Amount": `oneAmount` writes one signed column; any other value (the editor's
// second choice, `debitCredit`) offers separate debit and credit columns.
inline const QString oneAmount = QStringLiteral("Amount");
inline const QString debitCredit = QStringLiteral("Debit/Credit");

// Values of "SplitsOutput".
enum SplitsOutput : qint64 {
    splitsNotWritten = 0,
    splitsAsLines = 1,  // each split follows its transaction as a line of its own
    splitsInColumn = 2, // the split fields are written inside the "Splits" column
};

// The pattern the editor offers when a record has no "ReformatDateFormat".
inline const QString defaultReformatDateFormat = QStringLiteral("%m/%d/%Y");

// OFX and QFX output (Web Connect files). A record with "Layout" "OFX" or "QFX" writes one
// statement of the run's transactions instead of QIF or delimited lines; its other entries
// ("Separator", "Order", ...) are not read. Absent entries read as the comment says.
inline const QString layout = QStringLiteral("Layout");         // "OFX", "QFX"; absent: QIF or delimited
inline const QString ofxVersion = QStringLiteral("OFXVersion"); // "102" SGML (absent), "220" XML
inline const QString intuBid = QStringLiteral("INTU.BID");      // QFX: the institution's Intuit id
inline const QString fiOrg = QStringLiteral("FIOrg");           // QFX: <FI><ORG>
inline const QString fiId = QStringLiteral("FIID");             // QFX: <FI><FID>
inline const QString currency = QStringLiteral("Currency");     // when the input names none; absent: USD
inline const QString bankId = QStringLiteral("BankID"); // when the input names none; absent: 000000000

// Values of "Layout" and "OFXVersion".
inline const QString ofxLayout = QStringLiteral("OFX");
inline const QString qfxLayout = QStringLiteral("QFX");
inline const QString sgmlVersion = QStringLiteral("102");
inline const QString xmlVersion = QStringLiteral("220");

// The built-in OFX formats: offered for bank and credit-card input like the QIF record, and
// answered by name when the store holds no format of that name.
inline const QString ofxName = QStringLiteral("OFX");
inline const QString ofxXmlName = QStringLiteral("OFX 2");

} // namespace outformat

// Column identifiers that output production understands. Any other identifier writes an
// empty column.
namespace column {
inline const QString date = QStringLiteral("Date");
inline const QString type = QStringLiteral("Type");
inline const QString description = QStringLiteral("Description");
inline const QString memo = QStringLiteral("Memo");
inline const QString amount = QStringLiteral("Amount");
inline const QString debit = QStringLiteral("Debit");
inline const QString credit = QStringLiteral("Credit");
inline const QString number = QStringLiteral("Number");
inline const QString category = QStringLiteral("Category");
inline const QString shares = QStringLiteral("Shares");
inline const QString security = QStringLiteral("Security");
inline const QString price = QStringLiteral("Price");
inline const QString fees = QStringLiteral("Fees");
inline const QString account = QStringLiteral("Account");
inline const QString splits = QStringLiteral("Splits");
// Every identifier beginning with this is an always-empty column.
inline const QString blankPrefix = QStringLiteral("blank");
inline const QString blank1 = QStringLiteral("blank1");
inline const QString blank2 = QStringLiteral("blank2");
inline const QString blank3 = QStringLiteral("blank3");

// Whether a column of a newly shown column set is written: every column but the blank ones,
// "Account" and "Splits". A blank column dragged into place becomes written.
inline bool writtenByDefault(const QString& identifier)
{
    return !identifier.startsWith(blankPrefix) && identifier != account && identifier != splits;
}
} // namespace column

namespace outformat {

// The built-in QIF record: only its name.
inline OutputFormatRecord qifRecord()
{
    return OutputFormatRecord{{name, qifName}};
}

inline bool isQIFRecord(const OutputFormatRecord& record)
{
    return text(record, name) == qifName;
}

// Whether the record writes OFX or QFX.
inline bool isOFXRecord(const OutputFormatRecord& record)
{
    const QString value = text(record, layout);
    return value == ofxLayout || value == qfxLayout;
}

// The built-in OFX records: 1.02 SGML, and 2.2 XML.
inline OutputFormatRecord ofxRecord(bool xml)
{
    return OutputFormatRecord{{name, xml ? ofxXmlName : ofxName},
                              {layout, ofxLayout},
                              {ofxVersion, xml ? xmlVersion : sgmlVersion}};
}

// A new delimited format under `formatName`: comma-separated bank output of date, number,
// description, category, amount and memo, with three unwritten blank columns.
inline OutputFormatRecord newRecord(const QString& formatName)
{
    const QStringList columns{column::date,     column::number, column::description,
                              column::category, column::amount, column::memo,
                              column::blank1,   column::blank2, column::blank3};
    QVariantList orderList;
    QVariantList presentList;
    for (const QString& identifier : columns) {
        orderList.append(identifier);
        presentList.append(column::writtenByDefault(identifier));
    }
    return OutputFormatRecord{{name, formatName},  {separator, comma}, {type, bankType},
                              {amount, oneAmount}, {order, orderList}, {present, presentList}};
}

} // namespace outformat

} // namespace tallyfox
