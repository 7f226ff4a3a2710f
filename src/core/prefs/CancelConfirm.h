#pragma once

#include "core/ports/Prompts.h"

namespace tallyfox {

// The question asked when the user cancels a run: stop now (nothing is output), finish later (a
// continuation file is saved) or finish now (back to the transaction). The options "justStop"
// and "justFinishLater" answer it without asking; the sheet's switches turn them on. Called by
// the bank instruction loop and the investment walk.
class CancelConfirm {
public:
    static CancelAnswer cancelConfirm(Prompts& prompts);
};

} // namespace tallyfox
