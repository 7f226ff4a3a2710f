#pragma once

#include <QString>

// Messages and keys about the encoding of the input and the output.
namespace tallyfox::encodingtext {

// A character that the output's encoding cannot hold: nothing is written. %2 the character
// ("“ő” (U+0151)"), %3 the text that holds it, %4 where it is (the transaction, or the output
// line), %5 the encoding.
inline const QString unencodableTitle = QStringLiteral("Character Cannot Be Written");
inline const QString unencodableText = QStringLiteral(
    "The character %2 in \"%3\" (%4) cannot be written in %5, the output text encoding.  Nothing was "
    "written.  Choose another output text encoding (Preferences, Output), or change the text.");
inline const QString transactionPlace = QStringLiteral("transaction %1");
inline const QString linePlace = QStringLiteral("output line %1");

// An input that joins text of two encodings: read all the same, in the one named.
inline const QString mixedTitle = QStringLiteral("Mixed Text Encodings");
inline const QString mixedText = QStringLiteral(
    "%@ holds UTF-8 text beside bytes of another encoding; it is read as %2, so some characters may "
    "be shown wrongly.  They are written back as they were read.");

// The continuation data's record of the output's encoding, kept when it is not Mac OS Roman
// (files of earlier versions have none, and are Mac OS Roman).
inline const QString continuationKey = QStringLiteral("textEncoding");

} // namespace tallyfox::encodingtext
