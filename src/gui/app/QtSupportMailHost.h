#pragma once

#include "core/app/SupportMail.h"
#include "core/ports/Prompts.h"

namespace tallyfox {

// The support mail on this desktop: the mail link goes to the system's opener, the question is
// an alert of the installed prompts, the body goes to the system clipboard.
//
// Where the link goes through xdg-open, starting the opener says nothing about the mail
// program: the opener's own end does. It is waited for without blocking; one that fails counts
// as not opened, and one still running after `patienceMs` has handed the link on.
class QtSupportMailHost final : public supportmail::SupportMailHost {
public:
    // Asks through `prompts`, which must outlive it.
    explicit QtSupportMailHost(Prompts& prompts, int patienceMs = 4000)
        : m_prompts(prompts), m_patienceMs(patienceMs)
    {}

    void openMailLink(const QString& link, std::function<void(bool opened)> done) override;
    int ask(const QString& message, const QString& text, const QStringList& buttons) override;
    void setClipboardText(const QString& text) override;

private:
    Prompts& m_prompts;
    int m_patienceMs;
};

} // namespace tallyfox
