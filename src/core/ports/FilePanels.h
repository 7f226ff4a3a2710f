#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tallyfox {

// Extra content a panel shows below its file list; the view builds it, the session reads the
// answers it holds through its own state.
enum class PanelAccessory {
    None,
    AppendView,       // the append switch and pop-up of the main window
    ContinuationView, // the explanation of continuation files
};

// Why a chosen file cannot be taken ("It is the file being converted"); empty when it can. The
// panel says so and stays open, before it asks anything else about the file.
using PanelRefusal = std::function<QString(const QString& path)>;

struct OpenPanelRequest {
    QString prompt;                // the confirm button's title; empty: the platform's own
    QString directory;             // the folder the panel starts in
    QStringList allowedExtensions; // without dots; empty: any file
    bool allowNoExtension = false; // files without an extension may be chosen too
    PanelAccessory accessory = PanelAccessory::None;
    PanelRefusal refusal; // none: every file can be taken
};

struct SavePanelRequest {
    QString directory;
    QString proposedName;
    QStringList allowedExtensions; // the chosen name gets the first one when it has none of them
    PanelAccessory accessory = PanelAccessory::None;
    bool asSheet = false; // attached to the main window rather than free-standing
    PanelRefusal refusal; // none: every file can be taken
};

// The open and save panels. Each call is modal and answers the chosen absolute path, or
// nothing when the user cancelled.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    virtual std::optional<QString> openFile(const OpenPanelRequest& request) = 0;
    virtual std::optional<QString> saveFile(const SavePanelRequest& request) = 0;
};

} // namespace tallyfox
