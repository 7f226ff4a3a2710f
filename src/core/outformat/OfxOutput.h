#pragma once

#include "core/outformat/OutputFormatKeys.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace tallyfox::ofxoutput {

// OFX and QFX output: one bank or credit-card statement, in OFX 1.02 SGML or OFX 2.2 XML.
//
// The walk appends one <STMTTRN> block per written transaction to the run's output text
// (`appendTransaction`); when the walk has ended, the run wraps the blocks in the statement
// (`document`) and writes its bytes: Windows-1252 for SGML, as its header says, UTF-8 for XML.

// What a statement transaction of OFX input says of itself, which the walk's fields do not carry.
struct SourceFacts {
    std::optional<QString> fitid;
    std::optional<QString> trntype;
    QDate parsedDate; // the day the reader read, for a date text that does not parse
};

// One transaction as production writes it.
struct Fields {
    QString account;     // the statement's account, part of the digest
    QString date;        // in the output dates' format
    QString amount;      // as normalised for output
    QString description; // as the output template writes it
    QString memo;
    QString number;
    SourceFacts source;
};

// The statement's own data, as the OFX input gives it; empty texts where it gives none.
struct Statement {
    QString bankId;
    QString accountId;
    QString accountType;
    QString currency;
    QString start;         // DTSTART as written
    QString end;           // DTEND as written
    QString ledgerBalance; // LEDGERBAL's BALAMT
    QString ledgerDate;    // and its DTASOF
};
Statement readStatement(QStringView ofx);

// Counts transactions with equal account, date, amount and description in the output written so
// far, so that each gets an id of its own, the same in every conversion of the statement. It reads
// the count back from the output whenever that is not the text it saw last (the walk went back,
// or resumes from a continuation file).
class IdSequence {
public:
    QString idFor(const QString& digest, const QString& output);

private:
    QHash<QString, qint64> m_counts;
    qsizetype m_seenLength = -1;
};

// The stable id of a transaction without one of its own: "TF" and 24 hexadecimal digits of the
// SHA-256 of account, date, amount and description; "-2", "-3", ... for the second and later of
// equal ones.
QString digestOf(const QString& account, const QString& date, const QString& amount,
                 const QString& description);

// The amount in OFX form ("-1234.50"): the output's text with its grouping removed and a point
// as its decimal separator; nothing for a text that is no amount.
std::optional<QString> ofxAmount(const QString& amount);

// Appends one <STMTTRN> block.
void appendTransaction(QString& output, bool xml, const Fields& fields, IdSequence& ids);

// Whether the record writes OFX 2 XML.
bool isXml(const OutputFormatRecord& format);

// The whole file: header, sign-on (with the institution block and INTU.BID for QFX), the
// statement of `account` with its currency, dates and ledger balance (0 when the input gives
// none: OFX requires one), the blocks, the end tags.
// `creditCard` writes a card statement. The dates default to those of the transactions.
QByteArray document(const OutputFormatRecord& format, bool creditCard, const Statement& statement,
                    const QString& account, const QString& transactions);

// Text in Windows-1252; a character it lacks becomes "?".
QByteArray toWindows1252(QStringView text);

} // namespace tallyfox::ofxoutput
