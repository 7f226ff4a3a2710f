#pragma once

#include "core/base/TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tallyfox {

// The output a walk appends to: bytes in the output's encoding as the output file holds them (a
// run's), or text (a caller that wants characters). Positions in it (where a transaction's
// output begins) count bytes in the one and characters in the other; each walk uses one form
// throughout, and a continuation's text, encoded again in the same encoding, gives back the
// same bytes, so its positions hold.
class OutputText {
public:
    OutputText() = default;
    explicit OutputText(QByteArray* bytes, TextEncoding encoding = TextEncoding::macRoman)
        : m_bytes(bytes), m_encoding(encoding)
    {}
    explicit OutputText(QString* text) : m_text(text) {}

    explicit operator bool() const { return m_bytes || m_text; }
    // The bytes appended to directly, or null for text.
    QByteArray* bytes() const { return m_bytes; }

    qsizetype size() const;
    void truncate(qsizetype size);
    void append(QByteArrayView bytes);
    // Characters appended: to text as they are, to bytes in the output's encoding.
    void appendText(QStringView text);
    // The whole output as text, and replaced by a text (continuation data).
    QString text() const;
    void setText(const QString& text);

private:
    QByteArray* m_bytes = nullptr;
    QString* m_text = nullptr;
    TextEncoding m_encoding = TextEncoding::macRoman;
};

} // namespace tallyfox
