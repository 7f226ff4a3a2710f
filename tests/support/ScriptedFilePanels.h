/*
 * Stands in for the file dialogues so that a test runs without a user. The test queues paths
 * beforehand, and each request is recorded and takes the oldest queued answer. Opening and saving
 * keep separate queues, so answers for one never reach the other.
 */
#pragma once

#include "core/ports/FilePanels.h"

#include <QList>

#include <deque>
#include <optional>

namespace tallyfox::test {

// File panels answered from a script (nothing queued: cancelled), recording every request.
class ScriptedFilePanels final : public FilePanels {
public:
    void answerOpen(std::optional<QString> path) { m_open.push_back(std::move(path)); }
    void answerSave(std::optional<QString> path) { m_save.push_back(std::move(path)); }

    QList<OpenPanelRequest> openRequests;
    QList<SavePanelRequest> saveRequests;

    std::optional<QString> openFile(const OpenPanelRequest& request) override
    {
        openRequests.append(request);
        return next(m_open);
    }
    std::optional<QString> saveFile(const SavePanelRequest& request) override
    {
        saveRequests.append(request);
        return next(m_save);
    }

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& queue)
    {
        // A request beyond the script gets the same result as a queued nullopt; front() must not
        // run on an empty deque.
        if (queue.empty())
            return std::nullopt;
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
    std::deque<std::optional<QString>> m_open;
    std::deque<std::optional<QString>> m_save;
};

} // namespace tallyfox::test
