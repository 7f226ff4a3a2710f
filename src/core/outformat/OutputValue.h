#pragma once

#include "core/base/TextEncoding.h"
#include "core/rules/Transaction.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <optional>

namespace tallyfox {

// One value handed to output production without a copy: a text, bytes in an encoding (a
// transaction list's storage, as the reader kept them), or nothing (which differs from an empty
// text). It refers to what it was made from: made for a call, and used only within it.
class OutputValue {
public:
    OutputValue() = default;
    OutputValue(std::nullopt_t) {}
    OutputValue(const QString& text) : m_kind(Kind::Text), m_text(&text) {}
    OutputValue(const std::optional<QString>& text)
        : m_kind(text ? Kind::Text : Kind::Absent), m_text(text ? &*text : nullptr)
    {}
    OutputValue(QByteArrayView bytes, TextEncoding encoding)
        : m_kind(Kind::Bytes), m_encoding(encoding), m_bytes(bytes)
    {}
    // A text of the list: its bytes where it has one, nothing where it has none.
    static OutputValue of(const TransactionList& list, TextRef ref)
    {
        return ref.present() ? OutputValue(list.bytes(ref), list.encoding()) : OutputValue();
    }

    bool present() const { return m_kind != Kind::Absent; }
    // The text, or null for bytes and for nothing.
    const QString* text() const { return m_kind == Kind::Text ? m_text : nullptr; }
    QByteArrayView bytes() const { return m_bytes; }
    TextEncoding encoding() const { return m_encoding; }
    // Characters of a text, bytes of bytes: for ASCII both the number of characters.
    qsizetype size() const
    {
        return m_kind == Kind::Text ? m_text->size() : m_kind == Kind::Bytes ? m_bytes.size() : 0;
    }

    // As text: "" for nothing.
    QString toString() const
    {
        if (m_kind == Kind::Text)
            return *m_text;
        return m_kind == Kind::Bytes ? decodeText(m_bytes, m_encoding) : QString();
    }
    std::optional<QString> toOptional() const
    {
        return present() ? std::optional<QString>(toString()) : std::nullopt;
    }

private:
    enum class Kind : quint8 { Absent, Text, Bytes };
    Kind m_kind = Kind::Absent;
    TextEncoding m_encoding = TextEncoding::macRoman;
    const QString* m_text = nullptr;
    QByteArrayView m_bytes;
};

// A value kept after the call that gave it: a text shared, bytes copied into a buffer of its own
// (used again for the next value kept), nothing as an empty text. Read as text only when asked.
class KeptOutputValue {
public:
    void keep(const OutputValue& value)
    {
        if (const QString* text = value.text()) {
            m_text = *text;
            m_isBytes = false;
            return;
        }
        if (!value.present()) {
            m_text = QString();
            m_isBytes = false;
            return;
        }
        const QByteArrayView bytes = value.bytes();
        m_bytes.resize(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_bytes.data());
        m_encoding = value.encoding();
        m_isBytes = true;
    }
    QString toString() const { return m_isBytes ? decodeText(m_bytes, m_encoding) : m_text; }

private:
    QString m_text;
    QByteArray m_bytes;
    TextEncoding m_encoding = TextEncoding::macRoman;
    bool m_isBytes = false;
};

} // namespace tallyfox
