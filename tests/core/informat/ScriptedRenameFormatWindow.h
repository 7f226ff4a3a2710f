#pragma once

#include "core/informat/RenameFormatDialog.h"

#include <QList>
#include <QString>

#include <deque>
#include <variant>

namespace tallyfox::test {

// The rename window answered from a script: each run types the queued texts into the name
// field in turn, then presses the queued button (nothing queued: Cancel). Every state the
// window showed is recorded, the first being the one it opened with.
class ScriptedRenameFormatWindow final : public RenameFormatWindow {
public:
    enum class Button { Ok, Cancel };

    void type(const QString& text) { m_script.push_back(text); }
    void press(Button button) { m_script.push_back(button); }

    QList<RenameFormatState> shown;
    int runs = 0;
    // Whether a queued OK was refused because the button was disabled.
    bool okRefused = false;

    void runModal(RenameFormatDialog& dialog) override
    {
        ++runs;
        shown.append(dialog.state());
        while (!dialog.ended()) {
            if (m_script.empty()) {
                dialog.cancel();
                break;
            }
            const auto step = m_script.front();
            m_script.pop_front();
            if (const QString* text = std::get_if<QString>(&step)) {
                shown.append(dialog.controlTextDidChange(*text));
            } else if (std::get<Button>(step) == Button::Ok) {
                if (!dialog.ok())
                    okRefused = true;
            } else {
                dialog.cancel();
            }
        }
    }

private:
    std::deque<std::variant<QString, Button>> m_script;
};

} // namespace tallyfox::test
