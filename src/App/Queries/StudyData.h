#pragma once

// What the review, mastery and unit queries read: the saved state, the table of known items and
// the catalogs. A view over data the coordinator owns; it holds nothing itself.

#include <map>
#include <string>

#include "Learner/AppTypes/SaveData.h"
#include "Learner/AppTypes/Skill.h"
#include "KQContent/Catalog.h"
#include "KQContent/LessonPack.h"
#include "KQContent/SampleDataset.h"

namespace appqueries {

using ItemTable = std::map<std::string, kqcontent::LessonPack::Item>;
using SkillCatalogs = std::map<apptypes::Skill, kqcontent::Catalog>;

struct StudyData {
    const apptypes::SaveData &save;
    const ItemTable &items;
    const SkillCatalogs &skillCatalogs;
    const kqcontent::Catalog *catalog = nullptr;        // the main catalog
    const kqcontent::SampleDatasetV2 *sample = nullptr; // the built-in sample unit

    // The skill's own catalog, else the main one; null when there is neither.
    const kqcontent::Catalog *catalogOf(apptypes::Skill skill) const {
        const auto it = skillCatalogs.find(skill);
        return it != skillCatalogs.end() ? &it->second : catalog;
    }
};

} // namespace appqueries
