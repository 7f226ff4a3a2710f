#pragma once

#include "core/ports/FilePanels.h"

#include <QFileIconProvider>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QWidget>

namespace tallyfox {

// The icons and kinds the file panels show for the files they list, told from the files' names
// alone. Qt's own provider reads a file's first bytes to tell its kind, on whatever thread asks: a
// file of the kernel's (under /proc, /sys, /dev) can make that read wait for ever and the panel
// with it. Files of such file systems get the plain file icon and kind; no file is ever opened.
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    // Whether the file's folder is on such a file system, looked up once per folder. The panel's
    // model asks from its own thread too.
    bool special(const QFileInfo& info) const;
    mutable QMutex m_mutex;
    mutable QHash<QString, bool> m_specialFolders;
};

// The open and save panels of the desktop: Qt's file dialogues with the requested folder,
// extensions and proposed name, with the file kinds told by name (NameOnlyIconProvider). A file
// the request refuses is named in a message and the panel stays open, before it asks whether to
// replace the file. A panel with an accessory (the append explanation, the continuation
// explanation) shows it below the file list; a sheet is modal to the main window. main() makes
// one instance and hands it to what asks.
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
