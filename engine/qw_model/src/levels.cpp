/*
 * Turns JSON numbers into mastery stages and hint levels: a shared helper brings the number to 64
 * bits, then each type's try_from accepts it or its range text is reported.
 */
#include "qw/levels.h"

#include <limits>

namespace qw {

namespace {

// A whole number as a signed 64-bit value; larger ones fail with the level's range text.
template <class Level> std::int64_t read_level(const JsonNode &node) {
    const Json &v = node.value();
    // Tested first because is_number_integer is also true for unsigned values.
    // 9223372036854775808, one above the signed maximum, is rejected here rather than wrapping to
    // a negative number in the cast.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            JsonNode::reject(Level::range_error(u));
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    node.wrong_type("an integer");
}

} // namespace

MasteryStage JsonRead<MasteryStage>::read(const JsonNode &node) {
    auto v = read_level<MasteryStage>(node);
    if (auto s = MasteryStage::try_from(v))
        return *s;
    JsonNode::reject(MasteryStage::range_error(v));
}

HintLevel JsonRead<HintLevel>::read(const JsonNode &node) {
    auto v = read_level<HintLevel>(node);
    if (auto h = HintLevel::try_from(v))
        return *h;
    JsonNode::reject(HintLevel::range_error(v));
}

} // namespace qw
