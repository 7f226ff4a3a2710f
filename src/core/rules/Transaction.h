#pragma once

#include "core/base/Decimal.h"
#include "core/base/TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace tallyfox {

// A text of a transaction: a piece of its list's byte storage, or no value at all ("" is a
// value). Eight bytes instead of a text of its own: a list of a million transactions holds its
// texts in one block about the size of the input.
struct TextRef {
    static constexpr quint32 absent = ~quint32(0);
    quint32 offset = 0;
    quint32 size = absent;

    bool present() const { return size != absent; }
};

// One part of a split amount of a transaction as read.
struct SplitEntry {
    TextRef category;
    TextRef memo;
    TextRef amount;
    bool amountAlreadyConverted = false; // kept by continuation files of earlier runs
};

// One bank or credit-card transaction as the readers leave it and the walk, the dialogues and
// output production read it; or, as an error entry, a transaction a reader could not read: its
// message and its text. Texts are views into the list's storage (TransactionList::text).
struct Transaction {
    enum class Kind : quint8 { Record, Error };

    Kind kind = Kind::Record;
    bool hasSplits = false; // the transaction carries splits (possibly none readable)
    bool hasValue = false;  // `value` holds the amount's exact value
    TextRef date;           // as written to the output (the reader's long date)
    TextRef number;
    TextRef description;
    TextRef memo;
    TextRef category;
    TextRef cleared;
    TextRef amount;       // the amount's text as kept for output
    TextRef trntype;      // the OFX type (error entries keep it too)
    TextRef fitid;        // the OFX input's own transaction id
    TextRef ofxType;      // the OFX input's own type, whichever option reads the statement
    TextRef errorMessage; // an error entry's message
    TextRef errorText;    // and the transaction's text
    QDate parsedDate;     // the day the date names, where the reader read it
    Decimal value;        // the amount as an exact decimal, where the reader read it
    quint32 firstSplit = 0;
    quint32 splitCount = 0;

    bool isError() const { return kind == Kind::Error; }
};

// What the walk keeps for each transaction it reached, beside the transaction itself.
struct WalkMarks {
    std::optional<qint64> outputLength;  // where its output begins; none: not reached
    bool amountAlreadyConverted = false; // the amount text is normalised for output
    bool alreadySwapped = false;         // description and memo were swapped
    bool userSplits = false;             // the splits are the user's (continuation files)
    TextRef descriptionAsRead;           // the description before the output's initial capitals
};

// The transactions of one run, their texts in one byte block (in the input's encoding, so that
// the readers keep the bytes they read as they are), their splits, and the walk's marks.
class TransactionList {
public:
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void clear();
    void reserve(qsizetype count) { m_entries.reserve(std::size_t(count)); }

    const Transaction& at(qsizetype index) const { return m_entries[std::size_t(index)]; }
    Transaction& operator[](qsizetype index) { return m_entries[std::size_t(index)]; }
    const Transaction& operator[](qsizetype index) const { return at(index); }
    void append(const Transaction& transaction) { m_entries.push_back(transaction); }
    // Takes the entries at `indices` (ascending) out of the list, before the walk has reached any.
    void remove(const std::vector<qsizetype>& indices);
    std::vector<Transaction>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Transaction>::const_iterator end() const { return m_entries.end(); }

    // The encoding of the storage's bytes; set before anything is stored (clear keeps it).
    void setEncoding(TextEncoding encoding)
    {
        m_encoding = encoding;
        m_decoded = {};
    }
    TextEncoding encoding() const { return m_encoding; }

    // A text kept in the storage, in its encoding: a character outside it becomes '?'.
    TextRef store(QStringView text);
    // Bytes kept as they are (in the storage's encoding).
    TextRef storeBytes(QByteArrayView bytes);
    static TextRef none() { return {}; }

    // A kept text as text: the one place where the storage's bytes become characters.
    QString text(TextRef ref) const;
    std::optional<QString> optionalText(TextRef ref) const;
    QByteArrayView bytes(TextRef ref) const;

    // An error entry in the list's storage.
    Transaction errorEntry(QStringView message, QStringView text);
    Transaction errorEntry(QStringView message, QByteArrayView text);

    // Splits: appended after a transaction's own entries were made, in order.
    void appendSplit(const SplitEntry& entry) { m_splits.push_back(entry); }
    quint32 splitsEnd() const { return quint32(m_splits.size()); }
    std::span<const SplitEntry> splitsOf(const Transaction& transaction) const;
    // Gives the transaction the splits appended since `first`.
    static void takeSplits(Transaction& transaction, quint32 first, quint32 end);

    // The walk's marks of a transaction (all clear for one not reached).
    const WalkMarks& marks(qsizetype index) const;
    WalkMarks& marks(qsizetype index);

    // The storage's size, for measurements.
    qsizetype storageBytes() const { return m_bytes.size(); }

private:
    std::vector<Transaction> m_entries;
    std::vector<SplitEntry> m_splits;
    mutable std::vector<WalkMarks> m_marks; // grown as far as the walk reaches
    QByteArray m_bytes;
    TextEncoding m_encoding = TextEncoding::macRoman;
    // The texts made last, by where their bytes lie: the walk asks for a transaction's fields
    // more than once, and a text made again costs an allocation. The storage only grows, so the
    // bytes of a piece never change while the list is not cleared.
    struct Decoded {
        TextRef ref;
        QString text;
    };
    static constexpr std::size_t decodedSlots = 8;
    mutable std::array<Decoded, decodedSlots> m_decoded;
};

// Keys of a split entry, in transactions as in instructions and amount instructions.
namespace split {
inline const QString category = QStringLiteral("category");
inline const QString memo = QStringLiteral("memo");
inline const QString amount = QStringLiteral("amount");
inline const QString amountAlreadyConverted = QStringLiteral("amountAlreadyConverted");
} // namespace split

} // namespace tallyfox
