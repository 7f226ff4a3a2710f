#include "core/app/Controller.h"

#include "core/app/StatusAlert.h"

using namespace Qt::StringLiterals;

// Interim until the instruction walk is merged into this branch: the run reads its input and
// then says plainly that this build cannot convert it. Replaced by the walk's calls.
namespace tallyfox {

bool Controller::readFormattedText(const char*, const InputFormatRecord&)
{
    return true;
}

void Controller::startWalk()
{
    statusAlert().title(u"Conversion Not Available"_s,
                        u"This build of Tallyfox reads the transactions but cannot convert them yet."_s);
}

void Controller::continueWalk()
{
    startWalk();
}

} // namespace tallyfox
