/*
 * Reads the statement-level data of OFX input and writes one bank or credit-card statement as OFX
 * or QFX. appendTransaction adds a block per transaction to a growing text, and document wraps
 * that text in header, sign-on and statement. The text also serves as shared memory: idFor counts
 * the FITID tags in it and document takes its date range from the DTPOSTED tags, so both depend on
 * how element writes a tag. The xml flag given to appendTransaction has to be what isXml answers
 * for the same format, because document inserts the blocks unchanged.
 */
#include "core/outformat/OfxOutput.h"

#include "core/base/Decimal.h"
#include "core/base/Records.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/OutputDates.h"

#include <QCryptographicHash>
#include <QStringConverter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox::ofxoutput {

namespace {

// OFX 1.x limits of the elements written from free text.
constexpr qsizetype nameLength = 32;
constexpr qsizetype memoLength = 255;
constexpr qsizetype checkNumberLength = 12;
constexpr qsizetype accountIdLength = 22;

// The prefix and the digit count also fix what idFor looks for in text already written: 2 + 24 =
// 26 characters from the start of a FITID value.
const QString digestPrefix = u"TF"_s;
constexpr qsizetype digestDigits = 24;

// The OFX transaction types; an input's own type outside them is not taken.
bool isTransactionType(const QString& type)
{
    // Compared letter for letter, so the caller passes the type trimmed and in upper case.
    static const QString types[] = {u"CREDIT"_s,    u"DEBIT"_s,   u"INT"_s,  u"DIV"_s,       u"FEE"_s,
                                    u"SRVCHG"_s,    u"DEP"_s,     u"ATM"_s,  u"POS"_s,       u"XFER"_s,
                                    u"CHECK"_s,     u"PAYMENT"_s, u"CASH"_s, u"DIRECTDEP"_s, u"DIRECTDEBIT"_s,
                                    u"REPEATPMT"_s, u"HOLD"_s,    u"OTHER"_s};
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// A value as SGML and XML content: the three markup characters as entities, line ends and other
// control characters as blanks, blanks around it trimmed.
QString escaped(const QString& value)
{
    // One pass over the characters, so the ampersand that an entity brings in is not escaped
    // again. Trimming comes last because control characters at either end have become blanks by
    // then.
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'&')
            text += u"&amp;"_s;
        else if (c == u'<')
            text += u"&lt;"_s;
        else if (c == u'>')
            text += u"&gt;"_s;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            text += u' ';
        else
            text += c;
    }
    return text.trimmed();
}

// Entities of XML input decoded, for values read from it.
QString unescaped(QString value)
{
    // The ampersand entity is decoded last. Decoded first, an escaped ampersand followed by "lt;"
    // would turn into a less-than sign in the next step.
    value.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&amp;"_s, u"&"_s);
    return value.trimmed();
}

// Writes a leaf element; SGML may leave out its end tag, XML may not. The value goes in as given,
// so free text has to pass through escaped first.
void element(QString& out, bool xml, const QString& name, const QString& value)
{
    out += u'<' + name + u'>' + value;
    if (xml)
        out += u"</"_s + name + u'>';
    out += u'\n';
}

void open(QString& out, const QString& name)
{
    out += u'<' + name + u">\n"_s;
}

void close(QString& out, const QString& name)
{
    out += u"</"_s + name + u">\n"_s;
}

// The value after the first start tag `name` (any letter case) at or after `from`, before `limit`.
std::optional<QString> valueOf(QStringView ofx, QStringView name, qsizetype from = 0, qsizetype limit = -1)
{
    // The closing bracket is part of the search text, so a longer tag name that begins the same
    // way does not match.
    const QString tag = u'<' + name.toString() + u'>';
    const qsizetype at = ofx.indexOf(tag, from, Qt::CaseInsensitive);
    // The limit bounds where the tag starts, not where its value ends. A negative limit means no
    // bound, which is also what a failed indexOf hands over.
    if (at < 0 || (limit >= 0 && at >= limit))
        return std::nullopt;
    // Stops at the next tag or line end, which serves SGML without end tags as well as XML. An
    // empty element gives an empty text, not nullopt.
    qsizetype end = at + tag.size();
    while (end < ofx.size() && ofx[end] != u'<' && ofx[end] != u'\n' && ofx[end] != u'\r')
        ++end;
    return unescaped(ofx.sliced(at + tag.size(), end - at - tag.size()).toString());
}

// The date of a <DTPOSTED> value: its first eight digits.
QString dayOf(QStringView value)
{
    // 20240115120000 gives 20240115. Such days compare as text in the order of the calendar, which
    // document relies on.
    return value.left(8).toString();
}

} // namespace

Statement readStatement(QStringView ofx)
{
    Statement statement;
    // The account data is sought before the first transaction, so that an account named inside
    // one, such as the other side of a transfer, is not taken for the statement's own.
    const qsizetype firstTransaction = ofx.indexOf(u"<STMTTRN>"_s, 0, Qt::CaseInsensitive);
    const qsizetype head = firstTransaction < 0 ? ofx.size() : firstTransaction;
    statement.bankId = valueOf(ofx, u"BANKID", 0, head).value_or(QString());
    statement.accountId = valueOf(ofx, u"ACCTID", 0, head).value_or(QString());
    statement.accountType = valueOf(ofx, u"ACCTTYPE", 0, head).value_or(QString());
    statement.currency = valueOf(ofx, u"CURDEF", 0, head).value_or(QString());
    statement.start = valueOf(ofx, u"DTSTART").value_or(QString());
    statement.end = valueOf(ofx, u"DTEND").value_or(QString());
    const qsizetype ledger = ofx.indexOf(u"<LEDGERBAL>"_s, 0, Qt::CaseInsensitive);
    if (ledger >= 0) {
        // Both balances hold a BALAMT and a DTASOF. Ending at AVAILBAL keeps a ledger balance that
        // lacks one from borrowing the other's; with no AVAILBAL after it, the search has no
        // bound.
        const qsizetype ledgerEnd = ofx.indexOf(u"<AVAILBAL>"_s, ledger, Qt::CaseInsensitive);
        statement.ledgerBalance = valueOf(ofx, u"BALAMT", ledger, ledgerEnd).value_or(QString());
        statement.ledgerDate = valueOf(ofx, u"DTASOF", ledger, ledgerEnd).value_or(QString());
    }
    // A balance that is no amount (some banks leave it empty) is not written.
    if (!ofxAmount(statement.ledgerBalance))
        statement.ledgerBalance.clear();
    return statement;
}

// Expects the output as it stands before the transaction's own FITID is appended; otherwise that
// id would count as an earlier one and the first of its kind would get "-2".
QString IdSequence::idFor(const QString& digest, const QString& output)
{
    if (output.size() != m_seenLength) {
        // Counted again from the ids written so far.
        m_counts.clear();
        const QString tag = u"<FITID>"_s;
        for (qsizetype at = output.indexOf(tag); at >= 0; at = output.indexOf(tag, at + tag.size())) {
            const qsizetype start = at + tag.size();
            // Cutting to 26 characters counts suffixed ids under their digest: with the plain id
            // and its "-2" already written, the count is 2 and the next id ends in "-3".
            if (QStringView(output).sliced(start).startsWith(digestPrefix))
                ++m_counts[output.mid(start, digestPrefix.size() + digestDigits)];
        }
    }
    const qint64 earlier = m_counts.value(digest);
    m_counts[digest] = earlier + 1;
    return earlier == 0 ? digest : digest + u'-' + QString::number(earlier + 1);
}

QString digestOf(const QString& account, const QString& date, const QString& amount,
                 const QString& description)
{
    // The separator keeps the borders between the fields: without it, amount 12 with description
    // 3A and amount 1 with description 23A would join to the same text. Changing the fields, their
    // order or the digits kept gives the same transaction another id in the next conversion.
    const QString joined = account + u'\x1f' + date + u'\x1f' + amount + u'\x1f' + description;
    const QByteArray hash =
        QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper();
    return digestPrefix + QString::fromLatin1(hash.left(digestDigits));
}

std::optional<QString> ofxAmount(const QString& amount)
{
    // Drops currency signs, letters and blanks before the separators are judged.
    QString text;
    for (const QChar c : amount) {
        if (c.isDigit() || c == u'-' || c == u'+' || c == u'.' || c == u',')
            text += c;
    }
    // The later separator decides. Without either, both are -1 and the last branch removes
    // nothing.
    const qsizetype point = text.lastIndexOf(u'.');
    const qsizetype comma = text.lastIndexOf(u',');
    if (comma > point) {
        // A comma after every point is the decimal separator when one or two digits follow it
        // (European amounts); otherwise it groups thousands.
        const qsizetype after = text.size() - comma - 1;
        // 12,5 becomes 12.5. 1,234 has three digits after the comma and 1,234,567 has two commas,
        // so both lose their commas as grouping.
        if (point < 0 && after >= 1 && after <= 2 && text.count(u',') == 1) {
            text.replace(u',', u'.');
        } else if (point >= 0) {
            // 1.234,56 becomes 1234.56. The points go first, or the new decimal point would be
            // removed with them.
            text.remove(u'.');
            text.replace(u',', u'.');
        } else {
            text.remove(u',');
        }
    } else {
        text.remove(u',');
    }
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        return std::nullopt;
    return value->toString();
}

void appendTransaction(QString& output, bool xml, const Fields& fields, IdSequence& ids)
{
    // An amount that does not parse is written as 0, so the block keeps its TRNAMT.
    const std::optional<QString> amount = ofxAmount(fields.amount);
    const QString trnamt = amount.value_or(u"0"_s);

    QString type;
    // A known type from the input wins even over the amount's sign. Otherwise the sign decides,
    // and zero counts as CREDIT.
    if (fields.source.trntype && isTransactionType(fields.source.trntype->trimmed().toUpper()))
        type = fields.source.trntype->trimmed().toUpper();
    else
        type = trnamt.startsWith(u'-') ? u"DEBIT"_s : u"CREDIT"_s;

    // The written date text comes first and the reader's day stands in when it does not parse.
    std::optional<QDate> day = gOutputDateLongFormat.parse(fields.date);
    if (!day || !day->isValid())
        day = fields.source.parsedDate;
    const QString posted = day && day->isValid() ? day->toString(u"yyyyMMdd"_s) : QString();

    QString fitid;
    // An own id that is empty once escaped counts as none. The digest takes the whole description,
    // not the shortened name, so transactions that differ after the 32nd character get different
    // digests.
    if (fields.source.fitid && !escaped(*fields.source.fitid).isEmpty())
        fitid = escaped(*fields.source.fitid);
    else
        fitid = ids.idFor(digestOf(fields.account, posted, trnamt, fields.description), output);

    // NAME holds what OFX 1.x allows of the description; the rest goes before the memo.
    QString name = fields.description.trimmed();
    QString memo = fields.memo.trimmed();
    // Cut before escaping, so that no entity is split. A description of 40 characters leaves 32 in
    // NAME and moves the other 8 in front of the memo.
    if (name.size() > nameLength) {
        const QString rest = name.mid(nameLength).trimmed();
        name = name.left(nameLength);
        memo = memo.isEmpty() ? rest : rest + u' ' + memo;
    }

    open(output, u"STMTTRN"_s);
    element(output, xml, u"TRNTYPE"_s, type);
    element(output, xml, u"DTPOSTED"_s, posted);
    element(output, xml, u"TRNAMT"_s, trnamt);
    element(output, xml, u"FITID"_s, fitid);
    if (const QString number = escaped(fields.number.left(checkNumberLength)); !number.isEmpty())
        element(output, xml, u"CHECKNUM"_s, number);
    if (const QString text = escaped(name); !text.isEmpty())
        element(output, xml, u"NAME"_s, text);
    // The moved rest and the memo share the 255 characters, so a long memo loses its end.
    if (const QString text = escaped(memo.left(memoLength)); !text.isEmpty())
        element(output, xml, u"MEMO"_s, text);
    close(output, u"STMTTRN"_s);
}

bool isXml(const OutputFormatRecord& format)
{
    return text(format, outformat::ofxVersion).startsWith(u'2');
}

QByteArray document(const OutputFormatRecord& format, bool creditCard, const Statement& statement,
                    const QString& account, const QString& transactions)
{
    const bool xml = isXml(format);
    const bool qfx = text(format, outformat::layout) == outformat::qfxLayout;

    // The statement's dates: as the input gave them, else those of the first and last transaction.
    QString first;
    QString last;
    const QString tag = u"<DTPOSTED>"_s;
    // A text search is enough here because escaped leaves no less-than sign in a value, so a
    // description cannot imitate the tag.
    for (qsizetype at = transactions.indexOf(tag); at >= 0; at = transactions.indexOf(tag, at + tag.size())) {
        const QString day = dayOf(QStringView(transactions).sliced(at + tag.size()));
        if (first.isEmpty() || day < first)
            first = day;
        if (last.isEmpty() || day > last)
            last = day;
    }
    const QString start = statement.start.isEmpty() ? first : escaped(statement.start);
    const QString end = statement.end.isEmpty() ? last : escaped(statement.end);
    // The server's time is the statement's end, so that one statement always gives the same file.
    const QString server = end;

    // The input's value comes first, then the format's, then a fixed one. Escaping before the test
    // makes a text of blanks count as empty.
    QString currency = escaped(statement.currency);
    if (currency.isEmpty())
        currency = escaped(text(format, outformat::currency));
    if (currency.isEmpty())
        currency = u"USD"_s;
    QString accountId = escaped(statement.accountId.isEmpty() ? account : statement.accountId);
    accountId = accountId.left(accountIdLength).trimmed();
    if (accountId.isEmpty())
        accountId = u"0"_s;
    QString bankId = escaped(statement.bankId);
    if (bankId.isEmpty())
        bankId = escaped(text(format, outformat::bankId));
    if (bankId.isEmpty())
        bankId = u"000000000"_s;
    QString accountType = escaped(statement.accountType).toUpper();
    static const QString accountTypes[] = {u"CHECKING"_s, u"SAVINGS"_s, u"MONEYMRKT"_s, u"CREDITLINE"_s,
                                           u"CD"_s};
    if (std::find(std::begin(accountTypes), std::end(accountTypes), accountType) == std::end(accountTypes))
        accountType = u"CHECKING"_s;

    QString out;
    out.reserve(transactions.size() + 1024);
    // The header names the encoding of the bytes returned at the end, so the two change together.
    // The blank line after the SGML header separates it from the body.
    if (xml) {
        out += u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
               u"<?OFX OFXHEADER=\"200\" VERSION=\"220\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
               u"NEWFILEUID=\"NONE\"?>\n"_s;
    } else {
        out += u"OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
               u"COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"_s;
    }
    open(out, u"OFX"_s);
    open(out, u"SIGNONMSGSRSV1"_s);
    open(out, u"SONRS"_s);
    open(out, u"STATUS"_s);
    element(out, xml, u"CODE"_s, u"0"_s);
    element(out, xml, u"SEVERITY"_s, u"INFO"_s);
    close(out, u"STATUS"_s);
    element(out, xml, u"DTSERVER"_s, server);
    element(out, xml, u"LANGUAGE"_s, u"ENG"_s);
    if (qfx) {
        open(out, u"FI"_s);
        element(out, xml, u"ORG"_s, escaped(text(format, outformat::fiOrg)));
        element(out, xml, u"FID"_s, escaped(text(format, outformat::fiId)));
        close(out, u"FI"_s);
        element(out, xml, u"INTU.BID"_s, escaped(text(format, outformat::intuBid)));
    }
    close(out, u"SONRS"_s);
    close(out, u"SIGNONMSGSRSV1"_s);

    // Card and bank statements differ in these three names and in the account block below. A card
    // account has no BANKID or ACCTTYPE, so those two values go unused for it.
    const QString messages = creditCard ? u"CREDITCARDMSGSRSV1"_s : u"BANKMSGSRSV1"_s;
    const QString response = creditCard ? u"CCSTMTTRNRS"_s : u"STMTTRNRS"_s;
    const QString statementTag = creditCard ? u"CCSTMTRS"_s : u"STMTRS"_s;
    open(out, messages);
    open(out, response);
    element(out, xml, u"TRNUID"_s, u"0"_s);
    open(out, u"STATUS"_s);
    element(out, xml, u"CODE"_s, u"0"_s);
    element(out, xml, u"SEVERITY"_s, u"INFO"_s);
    close(out, u"STATUS"_s);
    open(out, statementTag);
    element(out, xml, u"CURDEF"_s, currency);
    if (creditCard) {
        open(out, u"CCACCTFROM"_s);
        element(out, xml, u"ACCTID"_s, accountId);
        close(out, u"CCACCTFROM"_s);
    } else {
        open(out, u"BANKACCTFROM"_s);
        element(out, xml, u"BANKID"_s, bankId);
        element(out, xml, u"ACCTID"_s, accountId);
        element(out, xml, u"ACCTTYPE"_s, accountType);
        close(out, u"BANKACCTFROM"_s);
    }
    open(out, u"BANKTRANLIST"_s);
    element(out, xml, u"DTSTART"_s, start);
    element(out, xml, u"DTEND"_s, end);
    out += transactions;
    close(out, u"BANKTRANLIST"_s);
    // OFX requires a ledger balance. Without the input's own it is written as 0 at the statement's
    // end: a sum of the transactions would pass for the account's balance, which it is not.
    open(out, u"LEDGERBAL"_s);
    // Dereferenced without a check: the ledger balance has to be empty or a text ofxAmount
    // accepts. readStatement clears any other, and a Statement filled elsewhere has to keep the
    // same rule.
    element(out, xml, u"BALAMT"_s,
            statement.ledgerBalance.isEmpty() ? u"0.00"_s : *ofxAmount(statement.ledgerBalance));
    element(out, xml, u"DTASOF"_s, statement.ledgerDate.isEmpty() ? end : escaped(statement.ledgerDate));
    close(out, u"LEDGERBAL"_s);
    close(out, statementTag);
    close(out, response);
    close(out, messages);
    close(out, u"OFX"_s);
    return xml ? out.toUtf8() : toWindows1252(out);
}

QByteArray toWindows1252(QStringView text)
{
    // The characters of 0x80 to 0x9F; 0 where the code is unused.
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // These codes are the same in Unicode and Windows-1252.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += char(u);
            continue;
        }
        const char16_t* found = std::find(std::begin(high), std::end(high), u);
        // The index is the offset from 0x80: the euro sign at index 0 becomes 0x80, the trade mark
        // sign at 25 becomes 0x99.
        bytes += found != std::end(high) && u != 0 ? char(0x80 + (found - std::begin(high))) : '?';
    }
    return bytes;
}

} // namespace tallyfox::ofxoutput
