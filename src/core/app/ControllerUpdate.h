#pragma once

#include "core/app/Controller.h"

#include <QString>

namespace tallyfox {

// The help button's anchor that stands for the anchor of what the window shows.
inline const QString controlHelpAnchorTitle = QStringLiteral("controlHelpAnchor");

// Every operation that the window or the desktop calls holds one: the window is rendered once,
// when the outermost operation returns.
class Controller::Update {
public:
    explicit Update(Controller& controller) : m_controller(controller) { ++m_controller.m_updateDepth; }
    ~Update()
    {
        if (--m_controller.m_updateDepth == 0)
            m_controller.render();
    }
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

private:
    Controller& m_controller;
};

} // namespace tallyfox
