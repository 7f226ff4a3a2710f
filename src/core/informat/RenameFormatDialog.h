#pragma once

#include "core/ports/RenameFormatWindow.h"

#include <QString>

#include <functional>
#include <optional>

namespace tallyfox {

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

} // namespace tallyfox
