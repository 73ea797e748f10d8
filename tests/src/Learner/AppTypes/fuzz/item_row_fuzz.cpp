// Fuzz target: one item memory row. The row reader (simdjson first, then the strict streaming
// reader) accepts and refuses what the strict tree reader does, and reads the same record.
#include "Foundation/JsonRead.h"
#include "Learner/AppTypes/ProgressWire.h"

#include "support/FuzzBroken.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

using kqtyping::Stat;
using testsupport::broken;

std::optional<Stat> viaRow(std::string_view text) {
    try {
        return apptypes::statFromText(text);
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

std::optional<Stat> viaTree(std::string_view text) {
    try {
        return foundation::json::parse(text).get<Stat>();
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto row = viaRow(text);
    const auto tree = viaTree(text);
    if (row.has_value() != tree.has_value())
        broken(row ? "only the row reader accepts" : "only the tree reader accepts", text,
               apptypes::statText(row ? *row : *tree));
    if (row && !(*row == *tree))
        broken("the two readers read different records", apptypes::statText(*row),
               apptypes::statText(*tree));
    return 0;
}
