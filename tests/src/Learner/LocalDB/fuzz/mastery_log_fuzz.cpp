// Fuzz target: one mastery-log row. The store's reader (simdjson first, then its own event
// reader) accepts and refuses what the tree reader (`from_json` over a parsed tree) does, and
// reads the same entry.
#include "Learner/LocalDB/RowReaders.h"

#include "support/FuzzBroken.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using testsupport::broken;

std::optional<masteryv2::MasteryLogEntry> viaTree(std::string_view text) {
    // The tree reader stops at a NUL; a row holding one is refused.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    try {
        return nlohmann::json::parse(text).get<masteryv2::MasteryLogEntry>();
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

std::string shown(const masteryv2::MasteryLogEntry &e) {
    nlohmann::ordered_json j = e;
    return j.dump();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto row = localdb::readLogEntry(text);
    const auto tree = viaTree(text);
    if (row.has_value() != tree.has_value())
        broken(row ? "only the row reader accepts" : "only the tree reader accepts", text,
               row ? shown(*row) : shown(*tree));
    if (row && !(*row == *tree))
        broken("the two readers read different entries", shown(*row), shown(*tree));
    return 0;
}
