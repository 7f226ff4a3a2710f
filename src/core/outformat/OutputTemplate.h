#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tallyfox {

// The templates of the written description and memo ("DescriptionOutput", "MemoOutput"): "%d"
// stands for the transaction's description, "%m" for its memo; "%" before any other character
// is kept with that character, and a "%" at the very end is dropped. Every other character is
// copied. An absent description or memo puts in nothing.
QString expandOutputTemplate(const QString& pattern, const std::optional<QString>& description,
                             const std::optional<QString>& memo);

// The template stored under `optionKey` expanded for one transaction; a store without that
// text (or no store) gives an empty template, and so an empty result.
QString convertOutputForFieldType(const QString& optionKey, const std::optional<QString>& description,
                                  const std::optional<QString>& memo);

// A template read once for every transaction a run writes: its literal texts and fields in order,
// so that output production puts the pieces straight into the output instead of expanding the
// pattern for each transaction. `expand` gives what expandOutputTemplate gives.
class OutputTemplate {
public:
    enum class Field : quint8 { None, Description, Memo };
    struct Piece {
        Field field = Field::None; // None: `literal`
        QString literal;
    };

    OutputTemplate() = default;
    explicit OutputTemplate(const QString& pattern);

    const std::vector<Piece>& pieces() const { return m_pieces; }
    // The template is the one field alone ("%d", "%m"), or None.
    Field soleField() const { return m_soleField; }
    // Every literal text is ASCII without a line end: written as it is in every encoding, and
    // unchanged by the output's one-line rule.
    bool plainLiterals() const { return m_plainLiterals; }
    // The characters of the literal texts, and how often each field is put in.
    qsizetype literalSize() const { return m_literalSize; }
    qsizetype descriptionCount() const { return m_descriptionCount; }
    qsizetype memoCount() const { return m_memoCount; }

    QString expand(const std::optional<QString>& description, const std::optional<QString>& memo) const;

private:
    std::vector<Piece> m_pieces;
    Field m_soleField = Field::None;
    bool m_plainLiterals = true;
    qsizetype m_literalSize = 0;
    qsizetype m_descriptionCount = 0;
    qsizetype m_memoCount = 0;
};

} // namespace tallyfox
