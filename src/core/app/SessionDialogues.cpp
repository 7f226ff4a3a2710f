/*
 * Connects the controller's request to learn an input format with the learning dialogue, and the
 * dialogue's outcome back to the controller.
 */
#include "core/app/SessionDialogues.h"

#include "core/app/Controller.h"

namespace tallyfox {

namespace {

// The callbacks hold the controller by reference. An abandoned dialogue reports through
// learningEnded too, with no name.
FormatLearningHost learningHost(Controller& controller)
{
    FormatLearningHost host;
    host.checkSecurities = [&controller] { return controller.checkSecurities(); };
    host.formatLearned = [&controller](const QString& name) { controller.learningEnded(name); };
    host.abandoned = [&controller] { controller.learningEnded(std::nullopt); };
    return host;
}

} // namespace

SessionDialogues::SessionDialogues(Controller& controller)
    : m_controller(controller), m_formatLearning(controller.ports(), learningHost(controller))
{
    m_controller.learnFormat = [this](const QString& name) {
        // Only text is read with an input format; the session holds its byte copy meanwhile.
        if (m_controller.doingExtract() && m_controller.fileAsCString())
            m_formatLearning.learnFromCString(m_controller.fileAsCString(), name,
                                              m_controller.input().encoding);
    };
}

SessionDialogues::~SessionDialogues()
{
    // The hook captured this object, so it must not stay callable after it.
    m_controller.learnFormat = nullptr;
}

} // namespace tallyfox
