#include "qw/levels.h"

#include <limits>

namespace qw {

namespace {

// A whole number as a signed 64-bit value; larger unsigned values are reported by `range`.
template <class Range> std::int64_t read_level(const JsonNode &node, Range range) {
    const Json &v = node.value();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            JsonNode::reject(range(u));
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    node.wrong_type("an integer");
}

} // namespace

std::string MasteryStage::range_error(std::int64_t v) {
    return "mức thuộc ngoài 0..5: " + std::to_string(v);
}

std::string HintLevel::range_error(std::int64_t v) {
    return "mức gợi ý ngoài 0..3: " + std::to_string(v);
}

MasteryStage JsonRead<MasteryStage>::read(const JsonNode &node) {
    auto v = read_level(
        node, [](std::uint64_t u) { return "mức thuộc ngoài 0..5: " + std::to_string(u); });
    if (auto s = MasteryStage::try_from(v))
        return *s;
    JsonNode::reject(MasteryStage::range_error(v));
}

HintLevel JsonRead<HintLevel>::read(const JsonNode &node) {
    auto v = read_level(
        node, [](std::uint64_t u) { return "mức gợi ý ngoài 0..3: " + std::to_string(u); });
    if (auto h = HintLevel::try_from(v))
        return *h;
    JsonNode::reject(HintLevel::range_error(v));
}

} // namespace qw
