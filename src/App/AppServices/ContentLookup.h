#pragma once
// What the coordinator knows of the loaded content. Main thread only.

#include <optional>
#include <string>

namespace appservices {

class ContentLookup {
public:
    virtual ~ContentLookup() = default;

    // The clip reference of an item for Speaker::phrase, or none.
    virtual std::optional<std::string> media(const std::string &itemRef) = 0;
    // The unit's title for the learner.
    virtual std::string unitTitle(const std::string &unitID) = 0;
};

} // namespace appservices
