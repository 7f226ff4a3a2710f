#pragma once

#include "core/ports/PdfText.h"

namespace tallyfox {

// The desktop's question for the password of an encrypted PDF file: a modal window with the
// message, why it is asked, and a field that shows dots for what is typed and offers it to no
// input method's memory. The answer goes back once and is cleared from the field; nothing of it
// is kept or written.
class QtPasswordPrompt final : public PasswordPrompt {
public:
    std::optional<QString> askPassword(const QString& message, const QString& informativeText) override;
};

} // namespace tallyfox
