#pragma once

#include "core/ports/FilePanels.h"

#include <QPointer>
#include <QWidget>

namespace tallyfox {

// The open and save panels of the desktop: Qt's file dialogues with the requested folder,
// extensions and proposed name. A panel with an accessory (the append explanation, the
// continuation explanation) is Qt's own dialogue, which can show it below the file list; a
// sheet is modal to the main window. main() makes one instance and hands it to what asks.
class QtFilePanels final : public FilePanels {
public:
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    std::optional<QString> openFile(const OpenPanelRequest& request) override;
    std::optional<QString> saveFile(const SavePanelRequest& request) override;

    // The texts of the two accessories.
    static QString accessoryText(PanelAccessory accessory);

private:
    QPointer<QWidget> m_mainWindow;
};

} // namespace tallyfox
