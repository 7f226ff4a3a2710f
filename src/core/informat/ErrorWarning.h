#pragma once

#include "core/ports/Prompts.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// The warning about a transaction that cannot be read, shown by the formatted-text readers and
// the bank instruction loop. The user skips the transaction or cancels the reading, and may ask
// not to be warned again: for the rest of this reading (until reset), and, when an input format
// is being read, for good, by storing the format with its "dontWarn" entry (Formats::addFormat).
// The converter of a run owns one; it asks through the prompts it was given.
class ErrorWarning {
public:
    // The input format record's entry that silences the warning for that format.
    static inline const QString dontWarnKey = QStringLiteral("dontWarn");

    explicit ErrorWarning(Prompts& prompts) : m_prompts(prompts) {}

    // Answers true to skip the transaction, false to cancel the reading. Answers true at once
    // when the user asked not to be warned again, here or in the format. `format` is the input
    // format being read, or none.
    bool format(const std::optional<QVariantMap>& format, const QString& message, const QString& text,
                const QString& buttonTitle);

    // Forgets a do-not-warn answer of this reading; the format's stored entry stays.
    void reset() { m_dontWarn = false; }

    bool dontWarn() const { return m_dontWarn; }

private:
    Prompts& m_prompts;
    bool m_dontWarn = false;
};

} // namespace tallyfox
