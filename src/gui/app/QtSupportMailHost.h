#pragma once

#include "core/app/SupportMail.h"

namespace tallyfox {

// The support mail on this desktop: the mail link goes to the system's URL handler, the
// question is an alert of the installed prompts, the body goes to the system clipboard.
class QtSupportMailHost final : public supportmail::SupportMailHost {
public:
    bool openMailLink(const QString& link) override;
    int ask(const QString& message, const QString& text, const QStringList& buttons) override;
    void setClipboardText(const QString& text) override;
};

} // namespace tallyfox
