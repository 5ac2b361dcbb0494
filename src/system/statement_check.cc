#include "system/statement_check.h"

#include "report/message_table.h"
#include "system/ending.h"

namespace topscan {

void StatementCheck::operator()()
{
    if (!hookInstalled_) {
        keyboard_.takeOver(flags_);
        hookInstalled_ = true;
    }
    // Nothing pending costs two plain loads, and no system call and no locked instruction: the
    // exchange that takes a pending event is made only once a load has seen one. A key the hook
    // records after the load is seen by the next check, as one recorded after the exchange is.
    if (flags_.eventPending.load(std::memory_order_relaxed) == 0 && flags_.paused.load(std::memory_order_relaxed) == 0)
        return;
    Noted noted = Noted::nothing;
    for (;;) {
        if (flags_.eventPending.exchange(0) != 0)
            noted = actOnRequests();
        if (noted != Noted::nothing)
            break;
        if (flags_.paused.load() == 0)
            break;
        // Paused: the run holds here until a key ends the pause or the key hook brings a request.
        if (keyboard_.waitForKeyWhilePaused()) {
            flags_.pauseRequest = 1;
            flags_.eventPending = 1;
        }
    }
    if (noted != Noted::nothing)
        breakEnd(noted);
}

StatementCheck::Noted StatementCheck::actOnRequests()
{
    for (;;) {
        if (flags_.echoRequest.exchange(0) != 0) {
            console_.togglePrinterEcho();
        } else if (flags_.pauseRequest.exchange(0) != 0) {
            flags_.paused = flags_.paused.load() == 0 ? 1 : 0;
        } else if (flags_.breakRequest.exchange(0) != 0) {
            flags_.paused = 0;
            // An end request that came with the break still keeps the prompt away.
            return flags_.endRequest.exchange(0) != 0 ? Noted::endRequest : Noted::breakKey;
        } else if (flags_.endRequest.exchange(0) != 0) {
            flags_.paused = 0;
            return Noted::endRequest;
        } else {
            return Noted::nothing;
        }
    }
}

void StatementCheck::breakEnd(Noted noted)
{
    keyboard_.discardTypeAhead();
    console_.flush();
    messages_.writeMessage(message::interrupted);
    throw RunEnded{noted == Noted::endRequest ? Ending::endRequest : Ending::breakKey};
}

}  // namespace topscan
