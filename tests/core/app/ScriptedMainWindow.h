#pragma once

#include "core/ports/MainWindowPort.h"

#include <QList>
#include <QString>

#include <optional>

namespace tallyfox::test {

// The main window as the session's tests see it: it keeps the last state it was given, whether
// it is on the screen, the focus asked for and the help opened, and offers a clipboard text.
class ScriptedMainWindow final : public MainWindowPort {
public:
    MainWindowState state;
    int renders = 0;
    bool onScreen = false;
    int displays = 0;
    int orderOuts = 0;
    std::optional<MainWindowField> focused;
    int menuChanges = 0;
    std::optional<QString> clipboard;
    QStringList helpAnchors;

    void render(const MainWindowState& given) override
    {
        state = given;
        ++renders;
    }
    void display() override
    {
        onScreen = true;
        ++displays;
    }
    void orderOut() override
    {
        onScreen = false;
        ++orderOuts;
    }
    void focus(MainWindowField field) override { focused = field; }
    void menusChanged() override { ++menuChanges; }
    std::optional<QString> clipboardText() const override { return clipboard; }
    void showHelp(const QString& anchor) override { helpAnchors.append(anchor); }
};

} // namespace tallyfox::test
