#pragma once
// The statistics pane's inputs read from the coordinator at one moment.

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Features/Stats/StatsViewModel.h"

namespace app {
class AppCoordinator;
}

namespace features::stats {

// Everything read anew.
StatsInputs statsInputs(app::AppCoordinator &app, int range, std::optional<Skill> skill);

// The same, with what follows from the saved record and the items alone (the day tables, the
// rounds per skill, the memory health, the key confusions) aggregated once per revision: the
// coordinator's signals of a changed record, item table or done set drop it. The rest (the
// table rows, the hardest phrases, the due reviews, the streak on today's date) is read at
// each call.
class StatsAggregates : public QObject {
public:
    explicit StatsAggregates(app::AppCoordinator &app, QObject *parent = nullptr);

    StatsInputs inputs(int range, std::optional<Skill> skill);

private:
    struct OfSkill {
        DayTable days;
        long long attempts = 0;
    };
    const OfSkill &ofSkill(std::optional<Skill> skill);
    const appqueries::MemoryHealth &health(std::optional<Skill> skill);
    void drop();

    app::AppCoordinator &app_;
    std::map<std::optional<Skill>, OfSkill> bySkill_; // none: every skill
    std::map<std::optional<Skill>, appqueries::MemoryHealth> health_;
    std::optional<std::vector<std::pair<std::string, std::int64_t>>> confusions_;
};

} // namespace features::stats
