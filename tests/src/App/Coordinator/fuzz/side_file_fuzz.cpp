// libFuzzer target: the side-file reader. Whatever the bytes, it keeps only turns as the writer
// writes them, once each, and never a count no side file could hold; what it read, written again
// in the writer's form, reads back whole and the same.
#include "App/Coordinator/SideFileFormat.h"

#include "support/FuzzBroken.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using app::sidefile::Header;
using app::sidefile::kMaxParts;
using app::sidefile::kMaxTurns;
using testsupport::broken;

const std::string kStore = "/home/lan/.local/share/Quenwick/vocab.sqlite";

bool writerTurn(const apptypes::AttemptRecord &t) {
    return !t.itemRef.empty() && !t.step.empty() && t.hint >= 0 && t.hint <= 3 && t.errs >= 0 &&
           (!t.selfRate || (*t.selfRate >= 1 && *t.selfRate <= 5));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const app::sidefile::Read read = app::sidefile::read(text, kStore);

    if (const auto &h = read.header) {
        if (h->parts > kMaxParts || h->turns > kMaxTurns || h->lost > kMaxTurns)
            broken("a header count no side file could hold", text, "");
        if (!app::sidefile::isId(h->id))
            broken("a header id the writer does not make", text, h->id);
        for (const std::string &id : h->carries)
            if (!app::sidefile::isId(id))
                broken("a carried id the writer does not make", text, id);
    }
    if (const auto lost = read.lostTurns(); lost && *lost > kMaxTurns)
        broken("a count of lost turns no side file could hold", text, std::to_string(*lost));
    if (read.complete() && read.lostTurns() != std::size_t(0))
        broken("a complete file that lost turns", text, "");
    std::vector<std::string> turns;
    for (const apptypes::AttemptRecord &t : read.turns) {
        turns.push_back(app::sidefile::turnLine(t));
        if (!writerTurn(t))
            broken("a turn the writer does not write", text, turns.back());
    }

    // Written again as the writer writes a batch, it reads back whole and the same.
    Header header = read.header.value_or(Header{});
    header.id = app::sidefile::isId(header.id) ? header.id : "00000000-0000-4000-8000-000000000000";
    header.store = kStore;
    std::vector<std::string> parts;
    for (localdb::SavePatch &part : localdb::SavePatch(read.patch).split())
        parts.push_back(app::sidefile::partLine(part));
    const std::string written = app::sidefile::text(header, parts, turns, turns.size());
    const app::sidefile::Read again = app::sidefile::read(written, kStore);
    if (!again.complete() || again.repeated)
        broken("what the writer writes does not read back whole", text, written);
    if (again.turns.size() != turns.size())
        broken("the turns read back are others", text, written);
    for (std::size_t i = 0; i < turns.size(); ++i)
        if (app::sidefile::turnLine(again.turns[i]) != turns[i])
            broken("a turn reads back as another", turns[i],
                   app::sidefile::turnLine(again.turns[i]));
    // The parts merged in order are what the reader makes of the written lines.
    localdb::SavePatch merged;
    for (localdb::SavePatch &part : localdb::SavePatch(read.patch).split())
        merged.merge(std::move(part));
    if (again.patch.json().dump() != merged.json().dump())
        broken("the changes read back are others", text, written);
    return 0;
}
