#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tallyfox {

// The information alert that every subsystem shows when it has something to tell: it first ends
// the current session (the session installs how, through setDoneWithFile), then shows the title
// and the text with one OK button and waits. There is one instance, statusAlert().
class StatusAlert {
public:
    // How the session ends (hide the main window, release the input, enable the menus). Until
    // the session installs it, nothing needs ending.
    void setDoneWithFile(std::function<void()> doneWithFile) { m_doneWithFile = std::move(doneWithFile); }

    // Ends the session, then shows `format` with its one "%@" replaced by `formatArgument`; with
    // no argument the format is the finished text and is shown as it stands.
    void title(const QString& title, const QString& format,
               const std::optional<QString>& formatArgument = std::nullopt);

private:
    std::function<void()> m_doneWithFile;
};

// The application's status alert.
StatusAlert& statusAlert();

// The informational sheet: `title` as its message, the formatted text below, one OK button, on
// the window the user is working in. Returns at once; the window stays usable.
void ZuBeginOkAlertSheet(const QString& title, const QString& format,
                         const std::optional<QString>& formatArgument = std::nullopt);

// A message format with at most one "%@" filled in: the argument takes the place of the first
// "%@" and "%%" becomes "%". With no argument the format is returned unchanged.
QString formatWithArgument(const QString& format, const std::optional<QString>& formatArgument);

} // namespace tallyfox
