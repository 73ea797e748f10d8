#pragma once

// Which lessons an item can come from; the coordinator supplies the real lookup.

#include <string>
#include <string_view>
#include <vector>

namespace apptypes {

class LessonLookup {
public:
    virtual ~LessonLookup() = default;
    // Lesson keys from which `itemRef` can come; empty when it names no lesson. Never fails.
    virtual std::vector<std::string> lessons(std::string_view itemRef) const = 0;
};

} // namespace apptypes
