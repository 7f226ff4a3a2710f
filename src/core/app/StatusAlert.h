#pragma once

#include "core/base/MessageText.h"
#include "core/ports/Prompts.h"
#include "core/ports/StatusAlert.h"

#include <QString>

#include <functional>
#include <optional>

namespace tallyfox {

// The session's information alert: ends the session (through the function the session gives),
// then asks the prompts to show the alert.
class SessionStatusAlert final : public StatusAlert {
public:
    explicit SessionStatusAlert(Prompts& prompts, std::function<void()> doneWithFile = {})
        : m_prompts(prompts), m_doneWithFile(std::move(doneWithFile))
    {}

    void setDoneWithFile(std::function<void()> doneWithFile) { m_doneWithFile = std::move(doneWithFile); }

    void title(const QString& title, const QString& format,
               const std::optional<QString>& formatArgument = std::nullopt) override;

private:
    Prompts& m_prompts;
    std::function<void()> m_doneWithFile;
};

// The informational sheet: `title` as its message, the formatted text below, one OK button, on
// the window the user is working in. Returns at once; the window stays usable.
void ZuBeginOkAlertSheet(Prompts& prompts, const QString& title, const QString& format,
                         const std::optional<QString>& formatArgument = std::nullopt);

} // namespace tallyfox
