#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tallyfox {

// What the rename window shows while an imported input format is being named: the name field
// (`formatNameField`), whether its OK button (`okButton`) is enabled, and whether the notice
// that a stored format already has the name (`duplicateMsg`) is shown.
struct RenameFormatState {
    QString name;
    bool okEnabled = false;
    bool duplicateShown = false;

    bool operator==(const RenameFormatState&) const = default;
};

// The rename window's logic: the core decides what the window shows for the name typed and
// whether the window may end with acceptance. The input format store makes one for each import
// and hands it to the window; the window renders `state()`, reports every change of the name
// field through `controlTextDidChange`, and ends with `ok` or `cancel`.
class RenameFormatDialog {
public:
    // `isStoredName` answers whether a stored format already has a name (the store compares
    // without regard to case).
    RenameFormatDialog(const QString& name, std::function<bool(const QString&)> isStoredName);

    const RenameFormatState& state() const { return m_state; }

    // The name field now holds `text`: OK is enabled exactly when the name is not empty; the
    // duplicate notice is shown exactly when it is not empty and a stored format has it.
    const RenameFormatState& controlTextDidChange(const QString& text);

    // OK: ends the window with acceptance when OK is enabled; answers whether it ended.
    bool ok();
    // Cancel: ends the window with refusal.
    void cancel();

    bool ended() const { return m_ended; }
    // The accepted name; nothing while the window runs and after Cancel.
    std::optional<QString> acceptedName() const { return m_accepted; }

private:
    std::function<bool(const QString&)> m_isStoredName;
    RenameFormatState m_state;
    bool m_ended = false;
    std::optional<QString> m_accepted;
};

// The modal rename window: the desktop shows it as a small window, tests script it.
class RenameFormatWindow {
public:
    virtual ~RenameFormatWindow() = default;

    // Shows the window modally for `dialog` and returns once the dialog has ended (OK or
    // Cancel). While it runs, the window shows `dialog.state()` and hands every edit of the
    // name field to `dialog.controlTextDidChange`. A window closed by other means counts as
    // Cancel.
    virtual void runModal(RenameFormatDialog& dialog) = 0;
};

} // namespace tallyfox
