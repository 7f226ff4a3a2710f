#pragma once

#include <QMainWindow>

#include <optional>

class QAction;
class QMenu;

namespace tallyfox {

// The application's window shell: its menu bar (File, Help) and a welcome that says how to
// start. Brought to the front with displayWithTitle. The main window builds on it.
class ZuNSWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ZuNSWindow(QWidget* parent = nullptr);

    // Sets the title when one is given. When the window is not the active one already: makes it
    // the active window in front, centres it on its screen, and takes the window that was active
    // before off the screen, unless that one is modal (a question waiting for its answer).
    void displayWithTitle(const std::optional<QString>& title = std::nullopt);

    void showAbout();

    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QAction* quitMenuItem() const { return m_quit; }
    QAction* aboutMenuItem() const { return m_about; }

protected:
    // The welcome page; the window shows it while no input is being converted.
    QWidget* buildWelcome();
    // File > Quit: ends the program.
    virtual void quitRequested();

private:
    void buildMenus();

    QMenu* m_fileMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_about = nullptr;
};

} // namespace tallyfox
