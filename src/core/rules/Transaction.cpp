/*
 * Keeps a run's transactions as small records whose texts are offset and size pairs into one
 * growing byte block. Text goes in through store or storeBytes, which hand back a TextRef, and
 * comes out through bytes, or through text, which decodes it. Splits share one vector in which a
 * transaction owns a consecutive run, and marks sit in a parallel vector under the transaction's
 * index. A ref has meaning only for the list that made it, and only until clear.
 */
#include "core/rules/Transaction.h"

#include <cstring>

namespace tallyfox {

void TransactionList::clear()
{
    m_entries = {};
    m_splits = {};
    m_marks = {};
    m_bytes = QByteArray();
    // Offsets start again at 0 after this, so a decoded text left here could answer for a new
    // piece with the same offset and size.
    m_decoded = {};
}

void TransactionList::remove(const std::vector<qsizetype>& indices)
{
    std::vector<Transaction> kept;
    kept.reserve(m_entries.size() - std::min(m_entries.size(), indices.size()));
    // With five entries, indices {1, 3} keep 0, 2 and 4. A repeated or descending index would stop
    // this cursor, and the indices after it would stay in the list.
    std::size_t next = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (next < indices.size() && std::size_t(indices[next]) == i) {
            ++next;
            continue;
        }
        kept.push_back(m_entries[i]);
    }
    m_entries = std::move(kept);
    // Marks are found by index, and the indices have just shifted.
    m_marks = {};
}

TextRef TransactionList::store(QStringView text)
{
    const qsizetype start = m_bytes.size();
    appendEncoded(m_bytes, text, m_encoding);
    // The size counts encoded bytes, not characters. An empty text gives size 0, which is still
    // present.
    return {quint32(start), quint32(m_bytes.size() - start)};
}

TextRef TransactionList::storeBytes(QByteArrayView bytes)
{
    const qsizetype start = m_bytes.size();
    const qsizetype size = bytes.size();
    // Within the block's room the bytes are copied in place (nothing moves, so a view into the
    // block itself stays valid); the library's append grows the block, by doubling.
    if (size > 0 && m_bytes.isDetached() && m_bytes.capacity() - start >= size) {
        m_bytes.resize(start + size);
        std::memcpy(m_bytes.data() + start, bytes.data(), std::size_t(size));
    } else {
        m_bytes.append(bytes);
    }
    return {quint32(start), quint32(size)};
}

QByteArrayView TransactionList::bytes(TextRef ref) const
{
    if (!ref.present())
        return {};
    return QByteArrayView(m_bytes.constData() + ref.offset, ref.size);
}

QString TransactionList::text(TextRef ref) const
{
    if (!ref.present())
        return QString();
    // Offset 40 with size 5 gives 45 % 8, slot 5, and so does offset 48 with size 5, so a hit
    // needs both numbers to match; otherwise the newer text takes the slot.
    Decoded& slot = m_decoded[(ref.offset ^ ref.size) % decodedSlots];
    if (slot.ref.present() && slot.ref.offset == ref.offset && slot.ref.size == ref.size)
        return slot.text;
    slot.text = decodeText(bytes(ref), m_encoding);
    slot.ref = ref;
    return slot.text;
}

std::optional<QString> TransactionList::optionalText(TextRef ref) const
{
    if (!ref.present())
        return std::nullopt;
    return text(ref);
}

Transaction TransactionList::errorEntry(QStringView message, QStringView text)
{
    Transaction entry;
    entry.kind = Transaction::Kind::Error;
    entry.errorMessage = store(message);
    entry.errorText = store(text);
    return entry;
}

Transaction TransactionList::errorEntry(QStringView message, QByteArrayView text)
{
    Transaction entry;
    entry.kind = Transaction::Kind::Error;
    entry.errorMessage = store(message);
    entry.errorText = storeBytes(text);
    return entry;
}

std::span<const SplitEntry> TransactionList::splitsOf(const Transaction& transaction) const
{
    if (transaction.splitCount == 0)
        return {};
    // The span points into m_splits, so a later appendSplit can invalidate it.
    return std::span<const SplitEntry>(m_splits.data() + transaction.firstSplit, transaction.splitCount);
}

void TransactionList::takeSplits(Transaction& transaction, quint32 first, quint32 end)
{
    transaction.hasSplits = true;
    transaction.firstSplit = first;
    transaction.splitCount = end - first;
}

const WalkMarks& TransactionList::marks(qsizetype index) const
{
    static const WalkMarks clear;
    if (index < 0 || std::size_t(index) >= m_marks.size())
        return clear;
    return m_marks[std::size_t(index)];
}

WalkMarks& TransactionList::marks(qsizetype index)
{
    // Growing to the whole list at once spares a resize per transaction, but it can invalidate
    // references handed out earlier.
    if (std::size_t(index) >= m_marks.size())
        m_marks.resize(std::max(std::size_t(index) + 1, m_entries.size()));
    return m_marks[std::size_t(index)];
}

} // namespace tallyfox
