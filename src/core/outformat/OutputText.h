#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tallyfox {

// The output a walk appends to: bytes in Mac OS Roman as the output file holds them (a run's),
// or text (a caller that wants characters); one byte is one character, so positions in it
// (where a transaction's output begins) are the same in both.
class OutputText {
public:
    OutputText() = default;
    explicit OutputText(QByteArray* bytes) : m_bytes(bytes) {}
    explicit OutputText(QString* text) : m_text(text) {}

    explicit operator bool() const { return m_bytes || m_text; }
    // The bytes appended to directly, or null for text.
    QByteArray* bytes() const { return m_bytes; }

    qsizetype size() const;
    void truncate(qsizetype size);
    void append(QByteArrayView bytes);
    // The whole output as text, and replaced by a text (continuation data).
    QString text() const;
    void setText(const QString& text);

private:
    QByteArray* m_bytes = nullptr;
    QString* m_text = nullptr;
};

} // namespace tallyfox
