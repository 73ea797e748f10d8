#pragma once
// Where the learner is: the top-level screen, the current batch of new items and the review
// being studied. Main thread only.

#include <optional>
#include <set>
#include <string>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/Skill.h"

namespace appservices {

class Navigation {
public:
    virtual ~Navigation() = default;

    // screen = main
    virtual void showMainScreen() = 0;
    virtual void setActiveNewBatchUnit(std::optional<std::string> unit) = 0;
    virtual void setActiveNewBatchSkill(std::optional<apptypes::Skill> skill) = 0;
    virtual void setActiveNewBatchRefs(std::set<std::string> refs) = 0;
    // The settings of the current review session.
    virtual apptypes::ReviewConfig activeReview() const = 0;
};

} // namespace appservices
