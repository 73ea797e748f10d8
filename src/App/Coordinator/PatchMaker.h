#pragma once
// Turns a change of the saved state, told which parts it touched, into the patch that travels to
// the store's writer: a copy of those parts alone. The outbox travels as what was added and
// dropped since the last patch, so that a turn does not copy the whole queue.

#include <cstddef>
#include <deque>
#include <string>

#include "App/AppServices/SaveTouch.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/LocalDB/SavePatch.h"

namespace app {

using appservices::SaveTouch;

class PatchMaker {
public:
    // `written`: the state the writer starts from.
    void reset(const apptypes::SaveData &written);

    localdb::SavePatch make(const apptypes::SaveData &state, const SaveTouch &touched);

private:
    void outboxChange(const std::deque<apptypes::AttemptEvent> &outbox, localdb::SavePatch &patch);

    std::deque<std::string> outboxIDs_; // the outbox as the patches so far leave it
};

} // namespace app
