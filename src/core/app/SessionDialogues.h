#pragma once

#include "core/informat/FormatLearning.h"

namespace tallyfox {

class Controller;

// The dialogues the session opens from its window's format fields, made for one session and
// installed as its hooks: the format-learning dialogue for a name that is not a stored input
// format. Their views are set by the desktop (or a test); without one a dialogue runs unseen.
// The session must outlive this object, which takes its hooks out again when it goes.
class SessionDialogues {
public:
    explicit SessionDialogues(Controller& controller);
    ~SessionDialogues();

    SessionDialogues(const SessionDialogues&) = delete;
    SessionDialogues& operator=(const SessionDialogues&) = delete;

    FormatLearning& formatLearning() { return m_formatLearning; }

private:
    Controller& m_controller;
    FormatLearning m_formatLearning;
};

} // namespace tallyfox
