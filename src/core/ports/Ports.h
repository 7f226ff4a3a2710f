#pragma once

#include "core/ports/FilePanels.h"
#include "core/ports/Prompts.h"
#include "core/ports/StatusAlert.h"

namespace tallyfox {

// How the core reaches the user: the modal prompts, the file panels and the information alert
// that ends the session. One front end (the desktop, the batch converter, a test) makes them and
// hands the bundle by reference to what has to ask; nothing in the core keeps them process-wide.
struct Ports {
    Prompts& prompts;
    FilePanels& filePanels;
    StatusAlert& statusAlert;
};

} // namespace tallyfox
