/*
 * Guesses what the columns of a bank statement hold from the names in its header line, and finds
 * the words that mark debits and credits in its rows. Names are normalised and looked up in one
 * fixed table of several languages, which gives a role and a rank. HeaderGuess::read first gives
 * each role its best ranked column, then looks for an indicator column and its marks, and last
 * drops these again if the amounts carry their own sign; the later steps need the columns found by
 * the earlier ones. looksLikeHeaderLine uses the same lookup on the raw bytes of a line.
 */
#include "core/informat/HeaderNames.h"

#include "core/base/MacRoman.h"

#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// One entry of the table. The text is compared with the output of normalised(), so an entry with a
// capital, an accent or a slash would never be found: "S/H" has to stand here as "s h", and
// "Währung" as "wahrung".
struct Name {
    const char16_t* text; // as normalised: lower case, no accents, punctuation made blanks
    // The role `other` is for names that are known but fill no column of the guess. They still
    // count as named, which helps to tell a header line from a line of data.
    ColumnRole role;
    int rank; // among columns of one role the lowest rank wins
};

// The names banks, card issuers and apps write above their columns, by language. A name that
// says what a column holds only in one kind of statement is ranked below the clear ones.
const Name names[] = {
    // English.
    {u"date", ColumnRole::date, 0},
    {u"transaction date", ColumnRole::date, 0},
    {u"trans date", ColumnRole::date, 0},
    {u"posting date", ColumnRole::date, 1},
    {u"posted date", ColumnRole::date, 1},
    {u"post date", ColumnRole::date, 1},
    {u"booking date", ColumnRole::date, 1},
    {u"date processed", ColumnRole::date, 1},
    {u"started date", ColumnRole::date, 0},
    {u"completed date", ColumnRole::date, 1},
    {u"effective date", ColumnRole::date, 1},
    {u"value date", ColumnRole::date, 2},
    {u"order date", ColumnRole::date, 1},
    {u"run date", ColumnRole::date, 0},
    {u"trade date", ColumnRole::date, 0},
    {u"settlement date", ColumnRole::date, 2},
    {u"datetime", ColumnRole::date, 1},
    {u"payee", ColumnRole::description, 0},
    {u"payee name", ColumnRole::description, 0},
    {u"merchant", ColumnRole::description, 0},
    {u"merchant name", ColumnRole::description, 0},
    {u"partner name", ColumnRole::description, 0},
    {u"counterparty", ColumnRole::description, 0},
    {u"beneficiary", ColumnRole::description, 0},
    {u"description", ColumnRole::description, 1},
    {u"transaction description", ColumnRole::description, 1},
    {u"narrative", ColumnRole::description, 1},
    {u"desc", ColumnRole::description, 1},
    {u"label", ColumnRole::description, 1},
    {u"text", ColumnRole::description, 2},
    {u"name", ColumnRole::description, 2},
    {u"details", ColumnRole::description, 3},
    {u"memo", ColumnRole::memo, 0},
    {u"notes", ColumnRole::memo, 0},
    {u"note", ColumnRole::memo, 0},
    {u"original description", ColumnRole::memo, 0},
    {u"reason", ColumnRole::memo, 0},
    {u"purpose", ColumnRole::memo, 0},
    {u"payment reference", ColumnRole::memo, 1},
    {u"reference", ColumnRole::memo, 2},
    {u"remarks", ColumnRole::memo, 1},
    {u"comments", ColumnRole::memo, 1},
    {u"comment", ColumnRole::memo, 1},
    {u"detail", ColumnRole::memo, 1},
    {u"item title", ColumnRole::memo, 1},
    {u"amount", ColumnRole::amount, 0},
    {u"transaction amount", ColumnRole::amount, 0},
    {u"amount total", ColumnRole::amount, 0},
    {u"total", ColumnRole::amount, 2},
    {u"gross", ColumnRole::amount, 1},
    {u"debit", ColumnRole::debit, 0},
    {u"debits", ColumnRole::debit, 0},
    {u"debit amount", ColumnRole::debit, 0},
    {u"withdrawal", ColumnRole::debit, 0},
    {u"withdrawals", ColumnRole::debit, 0},
    {u"withdrawal amount", ColumnRole::debit, 0},
    {u"money out", ColumnRole::debit, 0},
    {u"paid out", ColumnRole::debit, 0},
    {u"credit", ColumnRole::credit, 0},
    {u"credits", ColumnRole::credit, 0},
    {u"credit amount", ColumnRole::credit, 0},
    {u"deposit", ColumnRole::credit, 0},
    {u"deposits", ColumnRole::credit, 0},
    {u"deposit amount", ColumnRole::credit, 0},
    {u"money in", ColumnRole::credit, 0},
    {u"paid in", ColumnRole::credit, 0},
    {u"debit credit", ColumnRole::indicator, 0},
    {u"credit debit", ColumnRole::indicator, 0},
    {u"debit or credit", ColumnRole::indicator, 0},
    {u"dr cr", ColumnRole::indicator, 0},
    {u"cr dr", ColumnRole::indicator, 0},
    {u"d c", ColumnRole::indicator, 0},
    {u"c d", ColumnRole::indicator, 0},
    {u"check number", ColumnRole::check, 0},
    {u"checknumber", ColumnRole::check, 0},
    {u"check no", ColumnRole::check, 0},
    {u"check num", ColumnRole::check, 0},
    {u"check", ColumnRole::check, 1},
    {u"check or slip", ColumnRole::check, 1},
    {u"cheque number", ColumnRole::check, 0},
    {u"cheque no", ColumnRole::check, 0},
    {u"cheque", ColumnRole::check, 1},
    {u"num", ColumnRole::check, 2},
    {u"category", ColumnRole::category, 0},
    {u"class", ColumnRole::category, 2},
    {u"action", ColumnRole::type, 0},
    {u"activity", ColumnRole::type, 1},
    {u"type", ColumnRole::type, 2},
    {u"transaction type", ColumnRole::type, 2},
    {u"security", ColumnRole::security, 0},
    {u"security name", ColumnRole::security, 0},
    {u"security description", ColumnRole::security, 0},
    {u"investment name", ColumnRole::security, 0},
    {u"fund name", ColumnRole::security, 0},
    {u"symbol", ColumnRole::symbol, 0},
    {u"ticker", ColumnRole::symbol, 0},
    {u"shares", ColumnRole::shares, 0},
    {u"quantity", ColumnRole::shares, 1},
    {u"units", ColumnRole::shares, 1},
    {u"price", ColumnRole::price, 0},
    {u"unit price", ColumnRole::price, 0},
    {u"share price", ColumnRole::price, 0},
    {u"commission", ColumnRole::commission, 0},
    {u"commissions", ColumnRole::commission, 0},
    {u"fees", ColumnRole::commission, 1},
    {u"fee", ColumnRole::commission, 1},
    {u"balance", ColumnRole::other, 0},
    {u"running balance", ColumnRole::other, 0},
    {u"runningbalance", ColumnRole::other, 0},
    {u"currency", ColumnRole::other, 0},
    {u"status", ColumnRole::other, 0},
    {u"account", ColumnRole::other, 0},
    {u"account name", ColumnRole::other, 0},
    {u"account number", ColumnRole::other, 0},
    {u"card no", ColumnRole::other, 0},
    {u"credit card", ColumnRole::other, 0},
    {u"sort code", ColumnRole::other, 0},
    {u"time", ColumnRole::other, 0},
    {u"labels", ColumnRole::other, 0},
    {u"counterparty status", ColumnRole::other, 0},
    {u"address status", ColumnRole::other, 0},
    {u"transaction id", ColumnRole::other, 0},
    {u"net", ColumnRole::other, 0},
    // German.
    {u"datum", ColumnRole::date, 0},
    {u"buchungstag", ColumnRole::date, 0},
    {u"buchungsdatum", ColumnRole::date, 0},
    {u"valutadatum", ColumnRole::date, 2},
    {u"wertstellung", ColumnRole::date, 2},
    {u"wert", ColumnRole::date, 2},
    {u"beguenstigter zahlungspflichtiger", ColumnRole::description, 0},
    {u"begunstigter zahlungspflichtiger", ColumnRole::description, 0},
    {u"auftraggeber empfanger", ColumnRole::description, 0},
    {u"auftraggeber empfaenger", ColumnRole::description, 0},
    {u"zahlungsempfanger", ColumnRole::description, 0},
    {u"empfanger", ColumnRole::description, 0},
    {u"name zahlungsbeteiligter", ColumnRole::description, 0},
    {u"beschreibung", ColumnRole::description, 1},
    {u"umsatztext", ColumnRole::description, 1},
    {u"buchungstext", ColumnRole::description, 2},
    {u"verwendungszweck", ColumnRole::memo, 0},
    {u"notiz", ColumnRole::memo, 0},
    {u"betrag", ColumnRole::amount, 0},
    {u"umsatz", ColumnRole::amount, 1},
    {u"soll", ColumnRole::debit, 0},
    {u"belastung", ColumnRole::debit, 0},
    {u"ausgang", ColumnRole::debit, 1},
    {u"haben", ColumnRole::credit, 0},
    {u"gutschrift", ColumnRole::credit, 0},
    {u"eingang", ColumnRole::credit, 1},
    {u"soll haben", ColumnRole::indicator, 0},
    {u"s h", ColumnRole::indicator, 0},
    {u"schecknummer", ColumnRole::check, 0},
    {u"scheck nr", ColumnRole::check, 0},
    {u"kategorie", ColumnRole::category, 0},
    {u"saldo", ColumnRole::other, 0},
    {u"kontostand", ColumnRole::other, 0},
    {u"wahrung", ColumnRole::other, 0},
    {u"waehrung", ColumnRole::other, 0},
    {u"konto", ColumnRole::other, 0},
    {u"kontonummer", ColumnRole::other, 0},
    {u"auftragskonto", ColumnRole::other, 0},
    // French.
    {u"date operation", ColumnRole::date, 0},
    {u"date de l operation", ColumnRole::date, 0},
    {u"date comptable", ColumnRole::date, 1},
    {u"date de valeur", ColumnRole::date, 2},
    {u"date valeur", ColumnRole::date, 2},
    {u"beneficiaire", ColumnRole::description, 0},
    {u"tiers", ColumnRole::description, 0},
    {u"libelle", ColumnRole::description, 1},
    {u"libelle operation", ColumnRole::description, 1},
    {u"remarque", ColumnRole::memo, 0},
    {u"commentaire", ColumnRole::memo, 1},
    {u"montant", ColumnRole::amount, 0},
    {u"sens", ColumnRole::indicator, 1},
    {u"numero de cheque", ColumnRole::check, 0},
    {u"n de cheque", ColumnRole::check, 0},
    {u"categorie", ColumnRole::category, 0},
    {u"solde", ColumnRole::other, 0},
    {u"devise", ColumnRole::other, 0},
    {u"monn", ColumnRole::other, 0},
    {u"produit", ColumnRole::other, 0},
    // Dutch.
    {u"transactiedatum", ColumnRole::date, 0},
    {u"boekdatum", ColumnRole::date, 1},
    {u"rentedatum", ColumnRole::date, 2},
    {u"naam omschrijving", ColumnRole::description, 0},
    {u"tegenrekeninghouder", ColumnRole::description, 0},
    {u"naam tegenpartij", ColumnRole::description, 0},
    {u"tegenpartij", ColumnRole::description, 0},
    {u"naam", ColumnRole::description, 1},
    {u"omschrijving", ColumnRole::description, 2},
    {u"mededelingen", ColumnRole::memo, 0},
    {u"referentie", ColumnRole::memo, 2},
    {u"bedrag", ColumnRole::amount, 0},
    {u"af", ColumnRole::debit, 0},
    {u"bij", ColumnRole::credit, 0},
    {u"af bij", ColumnRole::indicator, 0},
    {u"bij af", ColumnRole::indicator, 0},
    {u"creditdebet", ColumnRole::indicator, 0},
    {u"debetcredit", ColumnRole::indicator, 0},
    {u"credit debet", ColumnRole::indicator, 0},
    {u"debet credit", ColumnRole::indicator, 0},
    {u"debet", ColumnRole::debit, 0},
    {u"chequenummer", ColumnRole::check, 0},
    {u"rekening", ColumnRole::other, 0},
    {u"rekeningnummer", ColumnRole::other, 0},
    {u"tegenrekening", ColumnRole::other, 0},
    {u"tegenrekeningnummer", ColumnRole::other, 0},
    {u"valutacode", ColumnRole::other, 0},
    {u"boeksaldo", ColumnRole::other, 0},
    // Spanish.
    {u"fecha", ColumnRole::date, 0},
    {u"fecha operacion", ColumnRole::date, 0},
    {u"f operacion", ColumnRole::date, 0},
    {u"fecha valor", ColumnRole::date, 2},
    {u"f valor", ColumnRole::date, 2},
    {u"beneficiario", ColumnRole::description, 0},
    {u"descripcion", ColumnRole::description, 1},
    {u"concepto", ColumnRole::description, 1},
    {u"nombre", ColumnRole::description, 2},
    {u"notas", ColumnRole::memo, 0},
    {u"observaciones", ColumnRole::memo, 0},
    {u"referencia", ColumnRole::memo, 2},
    {u"importe", ColumnRole::amount, 0},
    {u"cantidad", ColumnRole::amount, 1},
    {u"monto", ColumnRole::amount, 0},
    {u"bruto", ColumnRole::amount, 1},
    {u"cargo", ColumnRole::debit, 0},
    {u"cargos", ColumnRole::debit, 0},
    {u"debito", ColumnRole::debit, 0},
    {u"abono", ColumnRole::credit, 0},
    {u"abonos", ColumnRole::credit, 0},
    {u"credito", ColumnRole::credit, 0},
    {u"ingreso", ColumnRole::credit, 0},
    {u"ingresos", ColumnRole::credit, 0},
    {u"cargo abono", ColumnRole::indicator, 0},
    {u"numero de cheque", ColumnRole::check, 0},
    {u"n cheque", ColumnRole::check, 0},
    {u"categoria", ColumnRole::category, 0},
    {u"comision", ColumnRole::commission, 0},
    {u"divisa", ColumnRole::other, 0},
    {u"neto", ColumnRole::other, 0},
};

// The answer of a lookup. Its rank can be one higher than the table's, when only the beginning of
// the header matched.
struct Found {
    ColumnRole role;
    int rank;
};

// Built once, at the first call, and only read afterwards. A text that stands twice in the list
// keeps its last entry; "numero de cheque" is there for both French and Spanish, with the same
// role and rank, so the order of the languages does not matter for it.
const QHash<QString, Found>& nameTable()
{
    static const QHash<QString, Found> table = [] {
        QHash<QString, Found> built;
        for (const Name& name : names)
            built.insert(QString::fromUtf16(name.text), Found{name.role, name.rank});
        return built;
    }();
    return table;
}

// Lower case, accents removed, "ß" as "ss", everything but letters and digits a blank, runs of
// blanks one.
QString normalised(const QString& text)
{
    // Decomposing splits "ä" into "a" and a combining mark, and the loop drops the mark:
    // "Empfänger" becomes "empfanger". The spelling "empfaenger" is not made equal by this, which
    // is why the table lists such forms separately.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    // Starting as if a blank had just been written keeps punctuation at the front from leaving a
    // leading blank. lookUp counts on that when it cuts the name at its blanks.
    bool blank = true;
    for (const QChar c : decomposed) {
        // A combining mark is passed over without touching `blank`, so it does not split the word
        // it stands in.
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // Decomposition leaves "ß" whole and lower case does not change it, so it is spelled out
        // here.
        if (c == u'\u00df') {
            out += u"ss"_s;
            blank = false;
        } else if (c.isLetterOrNumber()) {
            out += c.toLower();
            blank = false;
        } else if (!blank) {
            out += u' ';
            blank = true;
        }
    }
    // Runs are already one blank, so at most one can be left at the end: "Amount (EUR)" gives
    // "amount eur " and loses the last character.
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}

// The session shows bytes as Mac OS Roman: a name written in UTF-8 or Windows-1252 is read in
// the encoding it was written in.
QString asWritten(const QString& shown)
{
    // Turning the shown text back into Mac OS Roman recovers the bytes of the file. An "é" written
    // in UTF-8 is the bytes C3 A9, shown as "√©"; from the bytes it can be decoded as "é" again.
    const QByteArray bytes = toMacRoman(shown);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    // The error state is known only after the decoding above has run. "Währung" in Windows-1252
    // has the byte E4 followed by "h", which is not valid UTF-8, so the bytes are read one
    // character each and E4 becomes "ä".
    if (!utf8.hasError())
        return decoded;
    return QString::fromLatin1(bytes);
}

// Tries the name as decoded from its bytes first and as shown second; the second serves files that
// really are Mac OS Roman. There the "ä" of "Währung" is the byte 8A, which the first reading
// turns into a control character and then a blank, so nothing matches "w hrung" and the shown text
// finds "wahrung". The first reading that matches at all decides, even if only its beginning
// matched.
std::optional<Found> lookUp(const QString& name)
{
    const QHash<QString, Found>& table = nameTable();
    for (const QString& candidate : {normalised(asWritten(name)), normalised(name)}) {
        // A name of nothing but punctuation normalises to nothing and can name no column.
        if (candidate.isEmpty())
            continue;
        const auto exact = table.constFind(candidate);
        if (exact != table.cend())
            return *exact;
        // "Amount (EUR)", "Bedrag (EUR)", "Payee Name 1": the longest name the header begins
        // with as whole words, one rank below the name itself.
        std::optional<Found> best;
        qsizetype bestLength = 0;
        // Cuts only at blanks, so "amounts" does not match "amount". For "payee name 1" the cuts
        // are at 5 and 10: "payee" is found first, then the longer "payee name" takes its place.
        for (qsizetype blank = candidate.indexOf(u' '); blank > 0;
             blank = candidate.indexOf(u' ', blank + 1)) {
            const auto prefix = table.constFind(candidate.left(blank));
            if (prefix != table.cend() && blank > bestLength) {
                // The extra rank lets an exact name win over a longer header of the same role:
                // "Amount" has rank 0 and "Amount (EUR)" rank 1, whichever column comes first.
                best = Found{prefix->role, prefix->rank + 1};
                bestLength = blank;
            }
        }
        if (best)
            return best;
    }
    return std::nullopt;
}

// Line ends count as separators too, so a line may be passed with its terminator, which then does
// not become part of the last name.
bool isSeparator(char c)
{
    return c == ',' || c == ';' || c == '\t' || c == '|' || c == '\n' || c == '\r';
}

} // namespace

// An answer of `other` means the name is known; no answer means it is not in the table, neither
// whole nor by its beginning.
std::optional<ColumnRole> HeaderGuess::roleOfName(const QString& name)
{
    if (const std::optional<Found> found = lookUp(name))
        return found->role;
    return std::nullopt;
}

// Answers -1 for a debit mark, 1 for a credit mark and 0 for anything else, an empty cell
// included. The whole cell has to be the mark after normalising: "DR." is a debit, but "Debit
// card" is neither.
int HeaderGuess::markKind(const QString& cell)
{
    static const QStringList debits{u"d"_s, u"dr"_s,   u"db"_s,     u"debit"_s, u"debet"_s, u"af"_s,
                                    u"s"_s, u"soll"_s, u"debito"_s, u"cargo"_s, u"deb"_s,   u"withdrawal"_s};
    static const QStringList credits{u"c"_s, u"cr"_s,    u"credit"_s,  u"bij"_s,
                                     u"h"_s, u"haben"_s, u"credito"_s, u"abono"_s,
                                     u"k"_s, u"cred"_s,  u"deposit"_s};
    const QString mark = normalised(asWritten(cell));
    if (debits.contains(mark))
        return -1;
    if (credits.contains(mark))
        return 1;
    return 0;
}

bool HeaderGuess::looksLikeHeaderLine(QByteArrayView line)
{
    int named = 0;
    bool telling = false; // a column the questions ask for is named, not only balances and such
    qsizetype start = 0;
    const qsizetype size = line.size();
    // Runs one step past the last byte, so that the end of the line closes the last cell as a
    // separator would.
    for (qsizetype i = 0; i <= size; ++i) {
        const bool end = i == size;
        // Two or more blanks separate columns as in a line laid out by spaces, while a single
        // blank belongs to the name: "Trans Date  Amount" gives "Trans Date" and "Amount".
        const bool blankRun = !end && line[i] == ' ' && i + 1 < size && line[i + 1] == ' ';
        if (!end && !isSeparator(line[i]) && !blankRun)
            continue;
        QString cell = fromMacRoman(line.sliced(start, i - start)).trimmed();
        // The quotes are removed only when both are there. The length test keeps a cell that is
        // one lone quote from being cut to a negative length.
        if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"'))
            cell = cell.sliced(1, cell.size() - 2);
        if (!cell.isEmpty()) {
            if (const std::optional<Found> found = lookUp(cell)) {
                ++named;
                telling = telling || found->role != ColumnRole::other;
            }
        }
        // Moves to the last blank of the run, so that the next cell begins at its first letter. In
        // "Date  Amount" the run starts at 4, `i` moves to 5 and the next cell starts at 6.
        while (blankRun && i + 1 < size && line[i + 1] == ' ')
            ++i;
        start = i + 1;
    }
    // One known word may well occur in a line of data, so two are asked for, and one of them must
    // be more than a balance or the like: "Date;Amount" passes, "Balance;Currency" and "Date"
    // alone do not.
    return named >= 2 && telling;
}

// Works in three passes over the same guess: columns by name, then debit and credit marks, then
// the check of the amounts' signs. The columns it records are numbered as the cells of `rows` are,
// which is the header's position less `offset`.
HeaderGuess HeaderGuess::read(const QStringList& header, const TextTable& rows, qsizetype offset)
{
    HeaderGuess guess;
    // The rank of the column held for each role so far, under the same keys as m_columns. The two
    // are changed together in the loop below, so a role with a rank also has a column.
    QHash<int, int> ranks;
    // The columns that a better one kept from the description, best first: one of them may be
    // the memo.
    QList<std::pair<int, int>> otherDescriptions;
    for (qsizetype h = 0; h < header.size(); ++h) {
        const std::optional<Found> found = lookUp(header.at(h));
        if (!found)
            continue;
        // Counted before the columns ahead of `offset` and those of role `other` are passed over,
        // so it tells how many header names were known, not how many roles were filled.
        ++guess.m_named;
        if (h < offset || found->role == ColumnRole::other)
            continue;
        // With an offset of 1, the header's entry 3 is cell 2 of a row.
        const int field = int(h - offset);
        const int role = int(found->role);
        const auto held = ranks.constFind(role);
        // Only a strictly lower rank takes the role over, so of two equally good names the
        // leftmost column keeps it.
        if (held == ranks.cend() || found->rank < *held) {
            // The column about to lose the description is put aside before the inserts overwrite
            // it. With "Text" then "Payee", rank 2 at column 0 gives way to rank 0 at column 1,
            // and column 0 is left as a candidate for the memo.
            if (held != ranks.cend() && found->role == ColumnRole::description)
                otherDescriptions.append({*held, guess.m_columns.value(role)});
            guess.m_columns.insert(role, field);
            ranks.insert(role, found->rank);
        } else if (found->role == ColumnRole::description) {
            otherDescriptions.append({found->rank, field});
        }
    }
    // A second column of text, named as the description is, is the memo unless a column named
    // plainly as the memo is there (a bank's reference codes are not).
    std::stable_sort(otherDescriptions.begin(), otherDescriptions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Rank 3, such as "Details" or a header that only begins with "text", is too vague to be made
    // the memo. Candidates of equal rank stay in the order they were put aside, and the first is
    // taken.
    if (!otherDescriptions.isEmpty() && otherDescriptions.first().first <= 2) {
        const auto memo = ranks.constFind(int(ColumnRole::memo));
        // A memo of rank 0 or 1, such as "Notes" or "Payment Reference", stays; one of rank 2,
        // such as "Reference", gives way to the second description.
        if (memo == ranks.cend() || *memo > 1)
            guess.m_columns.insert(int(ColumnRole::memo), otherDescriptions.first().second);
    }

    auto cellAt = [&rows](qsizetype row, int field) { return rows.at(row).cell(field).trimmed().toString(); };
    // Records the first debit mark and the first credit mark in the column, each with its row. A
    // negative row means none has been found yet, so later marks of the same kind change nothing.
    // The mark is kept as the cell shows it, trimmed but not normalised.
    auto findMarks = [&](int field) {
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QString cell = cellAt(row, field);
            const int kind = markKind(cell);
            if (kind < 0 && guess.m_debitMarkRow < 0) {
                guess.m_debitMark = cell;
                guess.m_debitMarkRow = row;
            } else if (kind > 0 && guess.m_creditMarkRow < 0) {
                guess.m_creditMark = cell;
                guess.m_creditMarkRow = row;
            }
        }
    };

    // A column whose name says it is the indicator is taken at its word: it stays the indicator
    // even if no mark is found in it.
    if (const std::optional<int> indicator = guess.column(ColumnRole::indicator)) {
        findMarks(*indicator);
    } else if (!rows.isEmpty()) {
        // A column of nothing but debit and credit marks, with both kinds in it.
        int columns = 0;
        // Rows may differ in length, so the widest sets how many columns are tried.
        for (qsizetype row = 0; row < rows.size(); ++row)
            columns = std::max(columns, int(rows.at(row).size()));
        for (int field = 0; field < columns; ++field) {
            bool debit = false;
            bool credit = false;
            bool onlyMarks = true;
            // The first cell that is neither empty nor a mark ends the walk down this column.
            for (qsizetype row = 0; row < rows.size() && onlyMarks; ++row) {
                const QString cell = cellAt(row, field);
                // An empty cell does not speak against the column. One that is empty throughout
                // still fails below, since it shows neither kind.
                if (cell.isEmpty())
                    continue;
                const int kind = markKind(cell);
                onlyMarks = kind != 0;
                debit = debit || kind < 0;
                credit = credit || kind > 0;
            }
            // Both kinds are needed, because a column with the same letter in every row says
            // nothing about direction. The leftmost column that passes is taken and the search
            // ends.
            if (onlyMarks && debit && credit) {
                guess.m_columns.insert(int(ColumnRole::indicator), field);
                findMarks(field);
                break;
            }
        }
    }
    // Amounts written with their sign say their direction themselves: marks beside them only
    // repeat it, and a format that read them as well would turn the sign twice.
    if (const std::optional<int> amount = guess.column(ColumnRole::amount)) {
        // One signed amount in any row settles it: "-12.50", "(12.50)" or "12.50-". A leading plus
        // does not count.
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QString cell = cellAt(row, *amount);
            if (cell.startsWith(u'-') || cell.startsWith(u'(') || cell.endsWith(u'-')) {
                // The column, both marks and both rows go together, so the guess never keeps marks
                // without an indicator. This holds for an indicator named in the header as well as
                // for one found by its cells.
                guess.m_columns.remove(int(ColumnRole::indicator));
                guess.m_debitMark.clear();
                guess.m_creditMark.clear();
                guess.m_debitMarkRow = guess.m_creditMarkRow = -1;
                break;
            }
        }
    }
    return guess;
}

// Gives the column as a row's cell number, or nothing when no column was found for the role.
// Asking for `other` gives nothing, as read() never records it.
std::optional<int> HeaderGuess::column(ColumnRole role) const
{
    const auto found = m_columns.constFind(int(role));
    if (found == m_columns.cend())
        return std::nullopt;
    return *found;
}

} // namespace tallyfox
