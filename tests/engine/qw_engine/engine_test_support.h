// Helpers shared by the engine tests.
#pragma once

#include "qw/lesson_doc.h"
#include "qw/study_config.h"

#include <optional>
#include <string>
#include <utility>

namespace qw::test {

// Sets the reference and both texts; the other fields keep the defaults of Item.
inline Item item(std::string ref, std::string en, std::string vi) {
    Item i;
    i.itemRef = std::move(ref);
    i.en = std::move(en);
    i.vi = std::move(vi);
    return i;
}

// Without a policy the field stays empty, which differs from an empty string.
inline StepSpec spec(StepKind kind, std::optional<std::string> policy = std::nullopt) {
    StepSpec s;
    s.kind = kind;
    s.policy = std::move(policy);
    return s;
}

} // namespace qw::test
