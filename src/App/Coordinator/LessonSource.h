#pragma once
// Building typing lessons from content: the lesson pack that holds a unit, the segment of a
// pack item and the narrowing of a lesson to a batch of new items. Plain functions, no state.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KQContent/ContentStore.h"
#include "KQContent/LessonPack.h"
#include "KQContent/SampleDataRecords.h"
#include "KQTyping/Lesson.h"

namespace app {

// The first readable pack of a lesson holding `unitID` (any pack when none is given): the full
// pack before the short one, each tried through the readers in order. Unreadable or undecodable
// files are passed over. Nothing for a lesson id that is not a safe id.
std::optional<kqcontent::LessonPack> findPack(const std::string &lessonID,
                                              const std::optional<std::string> &unitID,
                                              const std::vector<kqcontent::ContentReader> &readers);

// The segment of a pack item: no marks, no `vi` when the item's is empty.
kqtyping::Seg segmentOf(const kqcontent::LessonPack::Item &item);

// Keeps the segments whose reference is in `refs`; empty paragraphs go. The lesson unchanged
// when nothing would be left.
kqtyping::Lesson narrowToBatch(const kqtyping::Lesson &lesson, const std::set<std::string> &refs);

// The exercises whose id is in `refs`; all of them when none is.
std::vector<kqcontent::BilingualExercise>
narrowToBatch(const std::vector<kqcontent::BilingualExercise> &exercises,
              const std::set<std::string> &refs);

} // namespace app
