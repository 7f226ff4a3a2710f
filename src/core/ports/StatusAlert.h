#pragma once

#include <QString>

#include <optional>

namespace tallyfox {

// The information alert that every subsystem shows when it has something to tell: it first ends
// the current session (the session knows how: hide the main window, release the input, enable
// the menus), then shows the title and the text with one OK button and waits. The session
// implements it; the batch converter prints the text.
class StatusAlert {
public:
    virtual ~StatusAlert() = default;

    // Ends the session, then shows `format` with its one "%@" replaced by `formatArgument`;
    // with no argument the format is the finished text and is shown as it stands.
    virtual void title(const QString& title, const QString& format,
                       const std::optional<QString>& formatArgument = std::nullopt) = 0;
};

} // namespace tallyfox
