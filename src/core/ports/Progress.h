#pragma once

#include <QtGlobal>

namespace tallyfox {

// How long work tells the user how far it has come, and learns whether the user stopped it: the
// intake as it takes an input in, the run as it reads it and walks its transactions. Reports
// come at a cheap rate (at the work's stages, and every thousand or so transactions), so that
// the front end may read its clock at each one: the desktop shows a progress bar with Cancel
// once the work has taken half a second, the batch converter writes a line on a terminal, tests
// count the reports and stop the work.
class Progress {
public:
    enum class Stage {
        Reading,    // the input taken in, classified and its dates looked at; done and total in bytes
        Converting, // the transactions walked; done and total in transactions
    };

    virtual ~Progress() = default;

    // `done` of `total` (0 when not known). Answers false when the user stopped the work: the
    // caller ends it at once and writes nothing.
    virtual bool report(Stage stage, qint64 done, qint64 total) = 0;
    // The work is over, whichever way it ended: what shows the progress goes.
    virtual void finished() = 0;
};

} // namespace tallyfox
