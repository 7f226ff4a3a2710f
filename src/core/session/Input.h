#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// One input of a session as it was taken: its text, the lines and the byte copy that the
// classification and the readers read, how messages name it, and the run it resumes when it is
// a continuation file. The intake makes it (readFile, fromClipboard); a run reads it and lets go
// of each form once its reader has what it needs.
class Input {
public:
    QString text;          // the whole text, in Mac OS Roman as the file holds it
    QStringList lines;     // its lines (QIF and text input; OFX is never split)
    QString source;        // how messages name it: "File \"x\"", "Continuation file \"x\"", "The clipboard"
    QString name;          // what the window shows: the file's name, or "Clipboard"
    QString path;          // the file it was read from; empty for the clipboard
    bool fromClipboard = false;
    // The contents of the continuation file it is (checked to be one); none for other input.
    std::optional<QVariantMap> continuation;
    // Lines the classification removed from the front of `lines` (headers, list sections), or of
    // the text (white space before text input): the line numbers of messages count from after them.
    qsizetype skippedLines = 0;

    // The byte copy of `text` in Mac OS Roman, ended by a zero byte, that the scanners and the
    // extraction engine read; `bytesAfterNewline` is the same copy with one newline before it.
    void makeByteCopy();
    void freeByteCopy();
    bool hasByteCopy() const { return m_haveBytes; }
    const char* bytes() const;
    const char* bytesAfterNewline() const;

    // Lets go of the text, the lines and the byte copy.
    void release();

private:
    QByteArray m_block; // a newline, the text in Mac OS Roman, a zero byte
    bool m_haveBytes = false;
};

} // namespace tallyfox
