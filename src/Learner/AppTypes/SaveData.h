#pragma once

// The saved state of the one learner: progress, preferences, sync bookkeeping and hand-set
// mastery, with its JSON form (the save document) and the loader that never fails.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Learner/AppTypes/Prefs.h"
#include "Learner/AppTypes/Skill.h"
#include "KQTyping/Memory.h"
#include "Learner/MasteryV2/Date.h"
#include "Learner/MasteryV2/MasteryLog.h"

namespace apptypes {

using masteryv2::Date;
using masteryv2::MasteryLogEntry;

// One lesson round.
struct Attempt {
    std::string id; // a new UUID; "legacy-" + unit for rounds converted from the oldest layout
    std::string unit;
    Skill skill = Skill::vocab;
    int wpm = 0;
    int acc = 0;
    int seconds = 0;   // active time in whole seconds
    Date at;           // when the round ended
    bool done = false; // false for a round left early

    bool operator==(const Attempt &) const = default;
};

// One engine turn waiting to be sent to the server.
struct AttemptEvent {
    std::string id;
    std::string ref;
    int hint = 0; // 0..5
    int errs = 0;
    bool skipped = false;
    int64_t at = 0;                           // whole milliseconds
    std::optional<std::string> configVersion; // JSON key "config_version"

    bool operator==(const AttemptEvent &) const = default;
};

struct Progress {
    // 180 characters per minute means "not measured yet".
    static constexpr double kUnmeasuredCpm = 180.0;

    std::vector<Attempt> history;
    std::map<std::string, kqtyping::Stat> memory;
    std::optional<std::string> nickname;
    std::optional<std::string> startLevel;
    double baselineCpm = kUnmeasuredCpm;
    std::map<std::string, int64_t> keyConfusions; // "a→s" -> count

    bool operator==(const Progress &) const = default;
};

struct SaveData {
    static constexpr size_t kOutboxLimit = 2000;

    bool onboarded = false;
    std::string deviceID = newDeviceID();
    Progress progress;
    Prefs prefs;
    std::optional<Date> lastSync;
    bool dirty = false;
    std::deque<AttemptEvent> outbox;          // oldest first
    std::map<std::string, int> manualMastery; // item -> stage 0..5 set by hand
    std::map<std::string, std::vector<MasteryLogEntry>> masteryHistory;

    bool operator==(const SaveData &) const = default;

    // Appends events, dropping the oldest so that at most kOutboxLimit remain; nothing moves.
    void appendToOutbox(const std::vector<AttemptEvent> &events);

    // Upper-case UUID text.
    static std::string newDeviceID();

    // Receives the stored text that could not be read, before anything overwrites it; returns
    // where the text was kept (a path, a key) or an empty text when it could not be kept.
    using SetAside = std::function<std::string(std::string_view text)>;

    // Stored bytes -> saved state; never fails. Older layouts are upgraded and missing keys take
    // their defaults; anything unreadable gives a fresh record. In that case the stored text is
    // first handed to `setAside` and one line is logged.
    static SaveData load(const std::optional<std::string> &bytes, const SetAside &setAside = {});
    // The oldest layout (no "progress") rewritten into the current one.
    static nlohmann::json legacy(const nlohmann::json &old);
    // `stored` laid over `base`, key by key; see the whole-value keys in the source.
    static nlohmann::json deepMerge(const nlohmann::json &base, const nlohmann::json &stored);
};

// Failure to read a save document: a missing key, a wrong type, an unknown enumeration text.
struct SaveDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The save document. Writing never fails: a number that is not finite is written as its
// replacement (see sanitize). Keys in field order, compact.
nlohmann::ordered_json toJson(const SaveData &s);
std::string encode(const SaveData &s);
// Strict reading of a save document (every required key present, right types); numbers that are
// not finite are replaced as by sanitize. Throws SaveDecodeError.
SaveData decode(std::string_view text);
SaveData fromJson(const nlohmann::json &j);

// Replaces numbers that are not finite, so that they never reach a written document: the
// baseline speed falls back to "not measured", the speech rate to 1, a memory record's
// difficulty is clamped to 0..1 and its optional times and scores become absent, a sighting's
// time 0, an absent-able date absent and a required date the reference date.
void sanitize(kqtyping::Stat &stat);
void sanitize(Progress &progress);
void sanitize(SaveData &save);

// Whether every number of a memory record (its sightings' times too) is finite.
bool isFinite(const kqtyping::Stat &stat);

// A set-aside hook that writes the text into `folder` as "save-unreadable-YYYYMMDD-HHMMSS.json"
// (UTC; a counter is added when the name is taken). Returns the path, or empty on failure.
SaveData::SetAside setAsideInFolder(std::string folder);

void to_json(nlohmann::ordered_json &j, const Attempt &a);
void to_json(nlohmann::ordered_json &j, const AttemptEvent &e);
void to_json(nlohmann::ordered_json &j, const Progress &p);
Attempt attemptFromJson(const nlohmann::json &j);
AttemptEvent attemptEventFromJson(const nlohmann::json &j);
Progress progressFromJson(const nlohmann::json &j);

} // namespace apptypes
