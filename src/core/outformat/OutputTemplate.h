#pragma once

#include <QString>

#include <optional>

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

} // namespace tallyfox
