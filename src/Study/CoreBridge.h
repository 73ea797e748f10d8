#pragma once
// Builds the study engine's lesson, memory and overrides documents from the application's records,
// reads the engine's memory document back, and derives the session seed. Pure functions: no
// function fails; a document that cannot be written is "{}".

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KQTyping/Lesson.h"
#include "KQTyping/Memory.h"

namespace study::CoreBridge {

struct Item {
    std::string itemRef;
    std::string en;
    std::string vi;
    std::optional<std::string> ipa;
    std::optional<std::string> image;
    std::optional<std::vector<std::vector<std::int64_t>>> marks;

    bool operator==(const Item &) const = default;
};

struct LessonJSON {
    std::string json;                          // the lesson document
    std::map<std::string, kqtyping::Seg> segs; // item reference -> segment
    std::vector<std::string> order;            // item references in lesson order
};

struct Memory {
    std::map<std::string, kqtyping::Stat> stats;
    std::map<std::string, std::int64_t> manual;
};

// The segment's own ref, else "<lessonKey>#<index>".
std::string itemRef(const kqtyping::Seg &seg, const std::string &lessonKey, std::int64_t index);
// Marks that are not pairs of non-negative integers are dropped.
Item item(const kqtyping::Seg &seg, const std::string &ref);

LessonJSON lessonJSON(const kqtyping::Lesson &lesson, const std::string &skill,
                      const std::vector<kqtyping::Seg> &quizPool);

std::string memoryJSON(const std::map<std::string, kqtyping::Stat> &memory,
                       const std::map<std::string, int> &manual,
                       const std::optional<std::set<std::string>> &only = std::nullopt);

Memory memory(const std::string &json);

std::string overridesJSON(bool quiz, bool selfRate, bool readWord, bool autoPlay, bool typeMeaning,
                          bool bilingual, const std::string &viMethod, bool bilingualViFirst,
                          const std::map<int, int> &hintByStage,
                          const std::map<int, int> &roundsByStage);

// 64-bit FNV-1a of lessonKey + "|" + day.
std::uint64_t seed(const std::string &lessonKey, const std::string &day);

// 0, 1, 2, 3 (and above) -> 0, 2, 3, 5.
int legacyHint(std::uint8_t value);

// The memory keys a session over these items can read or write: the item references and
// "w:<slug>" of every word of their English texts (both slug spellings of the kit and the
// engine). Handing the engine only these keeps its memory document small.
std::set<std::string> memoryKeys(const std::map<std::string, kqtyping::Seg> &segs);

// The saved memory with the records the engine returned put in place of the old ones.
std::map<std::string, kqtyping::Stat>
mergeMemory(std::map<std::string, kqtyping::Stat> saved,
            const std::map<std::string, kqtyping::Stat> &returned);

} // namespace study::CoreBridge
