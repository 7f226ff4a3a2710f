#pragma once

#include <QMainWindow>

#include <optional>

class QAction;

namespace tallyfox {

// The application's main window: its menu bar (File, Help) and, while no input is being
// converted, a welcome that says how to start. Brought to the front with displayWithTitle.
class ZuNSWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ZuNSWindow(QWidget* parent = nullptr);

    // Sets the title when one is given. When the window is not the active one already: makes it
    // the active window in front, centres it on its screen, and takes the window that was active
    // before off the screen.
    void displayWithTitle(const std::optional<QString>& title = std::nullopt);

    void showAbout();

private:
    void buildMenus();
    QWidget* buildWelcome();
};

} // namespace tallyfox
