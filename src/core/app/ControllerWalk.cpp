// The run's hand-over to the bank converter: its formatted-text reader, and its instruction walk
// started or resumed with the session as its WalkSession.
#include "core/app/Controller.h"

namespace tallyfox {

bool Controller::readFormattedText(const char* bytes, const InputFormatRecord& format)
{
    return m_bank.fromFormattedText(bytes, format, m_fromDate, m_toDate);
}

void Controller::prepareWalk()
{
    m_running = true;
    m_bank.setHost(this);
    m_outputFormats.setAccount(m_session.account);
    m_outputFormats.setPrompts(&m_prompts);
    m_bank.setOutputFormats(&m_outputFormats);
}

void Controller::startWalk()
{
    prepareWalk();
    m_bank.processInstructionsAndAppendToString(&m_outputFileAsString,
                                                [this](qint64 count, const std::optional<QVariantMap>& data) {
                                                    processInstructionsDidEnd(count, data);
                                                });
}

void Controller::continueWalk()
{
    prepareWalk();
    m_bank.continueWith(*m_continuationData, &m_outputFileAsString,
                        [this](qint64 count, const std::optional<QVariantMap>& data) {
                            processInstructionsDidEnd(count, data);
                        });
}

} // namespace tallyfox
