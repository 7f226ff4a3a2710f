#pragma once

#include "core/base/TextEncoding.h"
#include "core/scan/TextLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// One input of a session as it was taken: its bytes (as the file holds them), their encoding, the
// lines that the classification and the QIF reader read as views into them, how messages name
// it, and the run it resumes when it is a continuation file. The intake makes it (readFile,
// fromClipboard); a run reads it and lets go of it once its reader has what it needs.
class Input {
public:
    TextLines lines; // its lines (QIF and text input; OFX is never split)
    QString source;  // how messages name it: "File \"x\"", "Continuation file \"x\"", "The clipboard"
    QString name;    // what the window shows: the file's name, or "Clipboard"
    QString path;    // the file it was read from; empty for the clipboard
    bool fromClipboard = false;
    // The contents of the continuation file it is (checked to be one); none for other input.
    std::optional<QVariantMap> continuation;
    // Lines the classification removed from the front of `lines` (headers, list sections), or of
    // the text (white space before text input): the line numbers of messages count from after them.
    qsizetype skippedLines = 0;
    // The encoding of the bytes: what the intake found (or was told), and what every text taken
    // from them is decoded with. It stays when the bytes are let go: the output is written in it
    // unless the user chose another.
    TextEncoding encoding = TextEncoding::macRoman;
    // The encoding the bytes are read in whatever they look like (the batch converter's
    // "--input-encoding"); kept across inputs, set by the caller.
    std::optional<TextEncoding> encodingGiven;
    // The bytes join text of two encodings (valid UTF-8 beside other bytes above 127).
    bool mixedEncodings = false;

    // The input as read: its bytes, kept as they are, in that encoding.
    void setBytes(QByteArray bytes, TextEncoding bytesEncoding = TextEncoding::macRoman);
    // The input given as characters (the clipboard, a continuation's saved output): kept in
    // Mac OS Roman when it holds every character (as it always was), else in UTF-8.
    void setText(QStringView text);
    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return m_size; }

    // The input's bytes, and the same as text: the one place where they become characters.
    QByteArrayView view() const;
    QString text() const;

    // The bytes ended by a zero byte, that the scanners and the extraction engine read;
    // `bytesAfterNewline` is the same with one newline before it. Both null without input.
    const char* bytes() const;
    const char* bytesAfterNewline() const;

    // Whether the bytes hold an OFX header anywhere ("OFXHEADER"), which makes them OFX for the
    // classification, the run and the preview alike: looked for once per input.
    bool holdsOFXHeader() const;
    // Every NUL byte made a blank, in place (the scanners read up to the first NUL).
    void blankNuls();
    // The blanks at the front passed over (text input begins with what it holds); answers the
    // line ends among them.
    qsizetype removeLeadingBlanks();
    // Splits the bytes into `lines`.
    void splitLines();

    // Lets go of the bytes and the lines.
    void release();

private:
    // A newline, the input's bytes, a zero byte; the input begins at m_begin (after the newline
    // and whatever was passed over at the front).
    QByteArray m_block;
    qsizetype m_begin = 1;
    qsizetype m_size = 0;
    // What holdsOFXHeader found; blanks made of NULs or passed over at the front change nothing
    // of it, new bytes do.
    mutable std::optional<bool> m_holdsOFXHeader;
};

} // namespace tallyfox
