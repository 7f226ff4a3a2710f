#pragma once

#include <QString>

namespace tallyfox {

class RenameFormatDialog;

// What the rename window shows while an imported input format is being named: the name field
// (`formatNameField`), whether its OK button (`okButton`) is enabled, and whether the notice
// that a stored format already has the name (`duplicateMsg`) is shown.
struct RenameFormatState {
    QString name;
    bool okEnabled = false;
    bool duplicateShown = false;

    bool operator==(const RenameFormatState&) const = default;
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
