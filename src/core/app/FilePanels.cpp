#include "core/app/FilePanels.h"

namespace tallyfox {

namespace {

class NoPanels final : public FilePanels {
public:
    std::optional<QString> openFile(const OpenPanelRequest&) override { return std::nullopt; }
    std::optional<QString> saveFile(const SavePanelRequest&) override { return std::nullopt; }
};

FilePanels* current = nullptr;

} // namespace

FilePanels& filePanels()
{
    static NoPanels none;
    return current ? *current : none;
}

void setFilePanels(FilePanels* panels)
{
    current = panels;
}

} // namespace tallyfox
