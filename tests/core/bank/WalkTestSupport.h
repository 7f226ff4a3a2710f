#pragma once
// Helpers for tests of the bank converter's walk and dialogues: a session with fixed run-wide
// values, and a scripted user of the confirmation and new-instruction dialogues who answers
// like a person would (accept what is shown, or type this and press OK, or press a button).
#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/ConfirmationDialog.h"
#include "core/bank/NewInstructionDialog.h"
#include "core/ports/WalkHost.h"
#include "core/rules/Instructions.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

namespace tallyfox::test {

// The session's run-wide values, as a test sets them.
class FixedSession final : public WalkHost {
public:
    QString date;   // same date for every transaction ("" none)
    QString number; // same number ("" none)
    bool cleared = false;
    bool uncleared = false;
    QVariantMap settings;

    QString outputDate() const override { return date; }
    QString outputNumber() const override { return number; }
    bool markAsCleared() const override { return cleared; }
    bool markAsUncleared() const override { return uncleared; }
    QVariantMap continuationSettings() const override { return settings; }
};

// A scripted user of the two dialogues. The presenters only record what the walk shows; the
// test then lets the user answer (answerAll), so that every answer starts from the event loop's
// level, as a click in a window does, and the walk never recurses into itself.
//
// Answers are queued in the order the user gives them, each for the dialogue it expects. With
// the queue empty the user answers by default: OK in the confirmation with what it shows, and
// OK in the new-instruction dialogue with what it shows (an instruction that takes matching
// transactions as they are).
class ScriptedUser {
public:
    using Walk = BankingCreditCardQIF;
    using Dialogue = BankingCreditCardQIF::Waiting;
    using Act = std::function<void(Walk&)>;

    explicit ScriptedUser(Walk& walk) : m_walk(walk)
    {
        walk.setConfirmationPresenter(&confirmation);
        walk.setNewInstructionPresenter(&newInstruction);
    }

    struct ConfirmationSide final : ConfirmationDialogPresenter {
        QList<ConfirmationDialogState> shown;
        int shownAgain = 0;
        int closed = 0;
        bool open = false;
        void show(const ConfirmationDialogState& state) override
        {
            shown.append(state);
            open = true;
        }
        void showAgain() override
        {
            ++shownAgain;
            open = true;
        }
        void close() override
        {
            ++closed;
            open = false;
        }
    };
    struct NewInstructionSide final : NewInstructionDialogPresenter {
        QList<NewInstructionDialogState> shown;
        int closed = 0;
        bool open = false;
        void show(const NewInstructionDialogState& state) override
        {
            shown.append(state);
            open = true;
        }
        void close() override
        {
            ++closed;
            open = false;
        }
    };

    ConfirmationSide confirmation;
    NewInstructionSide newInstruction;
    // Whether the user answers by default once the queue is empty.
    bool answerByDefault = true;
    // How many answers were given.
    int answers = 0;

    // ---- Queueing answers ----

    void then(Dialogue dialogue, Act act) { m_steps.push_back({dialogue, std::move(act)}); }

    // Confirmation: OK with what is shown, or with these texts typed.
    void confirmAsShown()
    {
        then(Dialogue::Confirmation, [](Walk& w) { w.confirmOK(w.confirmationState().input()); });
    }
    void confirmWith(const ConfirmationInput& typed)
    {
        then(Dialogue::Confirmation, [typed](Walk& w) { w.confirmOK(typed); });
    }
    void confirmTyping(std::function<void(ConfirmationInput&)> edit)
    {
        then(Dialogue::Confirmation, [edit](Walk& w) {
            ConfirmationInput typed = w.confirmationState().input();
            edit(typed);
            w.confirmOK(typed);
        });
    }
    // New instruction: OK with what is shown, or after changing what is typed.
    void saveAsShown()
    {
        then(Dialogue::NewInstruction,
             [](Walk& w) { w.saveNewInstruction(w.newInstructionState().input()); });
    }
    void saveTyping(std::function<void(NewInstructionInput&)> edit)
    {
        then(Dialogue::NewInstruction, [edit](Walk& w) {
            NewInstructionInput typed = w.newInstructionState().input();
            edit(typed);
            w.saveNewInstruction(typed);
        });
    }
    // A button of either dialogue.
    void skip(Dialogue in)
    {
        then(in, [](Walk& w) { w.skipTransaction(); });
    }
    void skipRemaining(Dialogue in)
    {
        then(in, [](Walk& w) { w.skipRemaining(); });
    }
    void back(Dialogue in)
    {
        then(in, [](Walk& w) { w.back(); });
    }
    void cancel(Dialogue in)
    {
        then(in, [](Walk& w) { w.cancel(); });
    }
    void swap()
    {
        then(Dialogue::Confirmation, [](Walk& w) { w.swapDescriptionAndMemo(); });
    }
    void addInstruction()
    {
        then(Dialogue::Confirmation, [](Walk& w) { w.confirmAddInstruction(); });
    }
    void addInstructionForAmount()
    {
        then(Dialogue::Confirmation, [](Walk& w) { w.confirmAddInstructionForAmount(); });
    }

    // ---- Answering ----

    // Answers whatever dialogue the walk waits in, until the walk ends, or waits without an
    // answer left (answerByDefault off), or `limit` answers were given.
    void answerAll(int limit = 1'000'000)
    {
        for (int given = 0; given < limit; ++given) {
            if (!m_walk.walking() || m_walk.waiting() == Dialogue::Nothing)
                return;
            if (!m_steps.empty()) {
                Step step = std::move(m_steps.front());
                m_steps.pop_front();
                if (step.dialogue != m_walk.waiting()) {
                    ADD_FAILURE() << "the script expected the other dialogue at answer " << answers;
                    return;
                }
                ++answers;
                step.act(m_walk);
                continue;
            }
            if (!answerByDefault)
                return;
            ++answers;
            if (m_walk.waiting() == Dialogue::Confirmation)
                m_walk.confirmOK(m_walk.confirmationState().input());
            else
                m_walk.saveNewInstruction(m_walk.newInstructionState().input());
        }
        ADD_FAILURE() << "the walk still waits after " << limit << " answers";
    }

    bool scriptDone() const { return m_steps.empty(); }

private:
    struct Step {
        Dialogue dialogue;
        Act act;
    };
    Walk& m_walk;
    std::deque<Step> m_steps;
};

// How a walk ended.
struct WalkEnd {
    int calls = 0;
    qint64 count = -1;
    std::optional<QVariantMap> continuation;

    WalkDidEnd callback()
    {
        return [this](qint64 written, const std::optional<QVariantMap>& data) {
            ++calls;
            count = written;
            continuation = data;
        };
    }
};

// An instruction record from its match string and the keys given.
inline InstructionRecord instructionFor(const QString& match, const QVariantMap& keys = {})
{
    InstructionRecord record = keys;
    record.insert(instr::descriptionMatch, match);
    return record;
}

} // namespace tallyfox::test
