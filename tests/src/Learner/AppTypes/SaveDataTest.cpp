/*
 * Pins down how the learner's saved state turns into JSON text and back. Two readers are set
 * against each other: decode is strict and throws on a missing key, a wrong type or an unknown
 * name, while load is lenient, filling gaps from defaults, converting the older layout and falling
 * back to a fresh record when the text cannot be used. The SaveDocument tests cover writing,
 * strict reading, mending of non-finite numbers and the outbox limit; the Load tests cover the
 * lenient path, the merge beneath it and the hook that keeps unreadable text. Fresh records differ
 * in their random parts, so tests that compare whole records copy the device ID or guest name
 * across first.
 */
#include "Learner/AppTypes/SaveData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace {

using namespace apptypes;
using nlohmann::json;

// Sorting here and in sorted() lets the two lists be compared as sets of keys, whatever order the
// JSON object iterates in.
std::vector<std::string> keysOf(const json &j) {
    std::vector<std::string> keys;
    for (const auto &[k, v] : j.items())
        keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Taken by value, so a braced list can be passed straight in and the caller's own vector is left
// alone.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// regex_match has to cover the whole string, so extra text before or after the name fails. The
// accented fruit names are several bytes each in UTF-8; they work as alternatives because the
// regex compares them byte by byte, which a bracketed character class would not do.
bool isGuestName(const std::string &name) {
    static const std::regex re("(Táo|Chuối|Cam|Xoài|Dứa|Nho|Lê|Mận|Đào|Ổi|Mít|Na|Vải|Nhãn|Bưởi|Dưa)"
                               " [0-9]{4}");
    return std::regex_match(name, re);
}

// The key list is exact, so a field added to the record must be added here too. lastSync is
// missing from it because an unset date leaves its key out of the document.
TEST(SaveDocument, FreshRecordKeysAndDefaults) {
    SaveData fresh;
    json j = json::parse(encode(fresh));
    EXPECT_EQ(keysOf(j), sorted({"onboarded", "deviceID", "progress", "prefs", "dirty", "outbox",
                                 "manualMastery", "masteryHistory"}));
    EXPECT_EQ(j["onboarded"], false);
    EXPECT_EQ(j["dirty"], false);
    EXPECT_EQ(j["outbox"], json::array());
    EXPECT_EQ(j["manualMastery"], json::object());
    EXPECT_EQ(j["masteryHistory"], json::object());
    EXPECT_TRUE(std::regex_match(j["deviceID"].get<std::string>(),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                            "[0-9A-F]{12}")));
    // Two records made one after the other must not share an ID, so the ID cannot be a constant or
    // be cached between constructions.
    EXPECT_NE(SaveData().deviceID, fresh.deviceID);

    EXPECT_EQ(j["progress"], json::parse(R"({"history":[],"memory":{},"baselineCpm":180.0,
                                             "keyConfusions":{}})"));
}

TEST(SaveDocument, FreshPrefsWriteAll46KeysWithTheirDefaults) {
    Prefs p;
    // Written through ordered_json and parsed again into plain json, so that the values are
    // compared without regard to field order; the order has its own check below.
    json j = nlohmann::json::parse(nlohmann::ordered_json(p).dump());
    // 46 is the 44 keys listed below plus guestName and hintLevelsV2, which are checked separately
    // because one is random and the other is a nested table.
    ASSERT_EQ(j.size(), 46u);
    const json expected = json::parse(R"({
        "scale": 0, "fontSize": 1, "lineWidth": 1, "autoFullscreen": false, "hints": {},
        "adaptiveHint": true, "retryMissedInRound": true, "voice": "us-af_heart",
        "imageStyle": "hoat-hinh", "sayShow": true, "wordAudio": false, "autoPlay": true,
        "rate": 1.0, "showIPA": true, "showMeaning": true, "typeMeaning": true,
        "quizAfterTyping": true, "showKeyboard": true, "useSystemKeyboard": false,
        "selfRate": false, "remind": false, "remindHour": 20, "remindMinute": 0,
        "goalMinutes": 10, "sounds": true, "keyClick": true, "themeSounds": true,
        "menuBar": true, "showPOS": true, "showImage": true, "keepEmptyImageFrame": true,
        "showMasteryTree": true, "showSpeedAccuracy": true, "showPromptVi": true,
        "allowManualMastery": true, "showMasteryReason": true, "bilingualEnabled": true,
        "bilingualOrder": "vi_first", "vietnameseToneMode": "with_tones",
        "vietnameseInputMethod": "telex", "newBatchSize": 0, "fixedHintV2": 3,
        "lessonStepConfigs": {}, "debugKeystrokeLog": false})");
    // operator[] on a missing key inserts null, and no expected value is null, so an absent key
    // shows up as a mismatch under its own name.
    for (const auto &[key, value] : expected.items())
        EXPECT_EQ(j[key], value) << key;
    EXPECT_TRUE(isGuestName(j["guestName"])) << j["guestName"];
    EXPECT_EQ(j["hintLevelsV2"].size(), 4u);
    EXPECT_EQ(j["hintLevelsV2"][0]["name"], "Hiện chữ");
    // First keys in field order.
    std::string text = nlohmann::ordered_json(p).dump();
    // rfind with position 0 can match only at the start of the text, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind(R"({"scale":0,"fontSize":1,"lineWidth":1,"autoFullscreen":false,)", 0),
              0u);
    // hints is empty in fresh preferences, so this is the level hint() falls back to for a skill
    // without an entry.
    EXPECT_EQ(p.hint(Skill::vocab), 5);
}

// Fills optional fields, nested records, maps and lists, then expects decode(encode(s)) to equal
// s. Each optional has to come back as it was, set or unset.
TEST(SaveDocument, RoundTripAndOptionalKeys) {
    SaveData s;
    s.onboarded = true;
    // Zero is a real date here and must stay distinct from no date at all, which would drop the
    // key.
    s.lastSync = Date{0};
    s.progress.history.push_back({"a1", "u1", Skill::grammar, 30, 95, 61, Date{12.5}, true});
    kqtyping::Stat stat;
    stat.n = 2;
    stat.m = 1;
    // The typing time is set and the field after it left empty, so one sighting covers both forms
    // of an optional number.
    stat.h.push_back({5.0, 3, 1, false, 1200, std::nullopt, 22});
    s.progress.memory["ref"] = stat;
    s.progress.nickname = "Ana";
    s.progress.keyConfusions["a→s"] = 3;
    s.prefs.hints["grammar"] = 2;
    s.prefs.lessonStepConfigs["vocab"] = LessonStepRow::defaultTable("vocab");
    s.prefs.vietnameseInputMethod = VietnameseInputMethod::vni;
    // The two events differ in whether they carry a config version, which shows the key being left
    // out for one and written for the other.
    s.outbox.push_back({"e1", "ref", 5, 0, false, 1700000000123, std::nullopt});
    s.outbox.push_back({"e2", "ref", 3, 1, true, 1700000000999, std::string("v7")});
    s.manualMastery["ref"] = 4;
    s.masteryHistory["ref"].push_back({"m1", Date{3}, 1, 4, "tay", true});

    std::string text = encode(s);
    json j = json::parse(text);
    EXPECT_EQ(j["lastSync"], 0); // the reference date is written as 0
    EXPECT_FALSE(j["outbox"][0].contains("config_version"));
    EXPECT_EQ(j["outbox"][1]["config_version"], "v7");
    // The key on the wire is config_version; the member's own spelling must not leak into the
    // text.
    EXPECT_EQ(text.find("configVersion"), std::string::npos);
    EXPECT_FALSE(j["progress"].contains("startLevel"));
    EXPECT_EQ(decode(text), s);

    // Map entry order carries no meaning; list order does.
    SaveData reordered = s;
    reordered.outbox = {s.outbox[1], s.outbox[0]};
    EXPECT_NE(reordered, s);
}

// Each case takes a valid document and breaks one thing, so a failure to throw points at that rule
// alone. decode has to refuse the whole text rather than return a record with a part missing.
TEST(SaveDocument, StrictDecodingFailsTheWholeDocument) {
    const std::string good = encode(SaveData());
    // Parses the good text afresh on each call, so changes do not pile up from case to case.
    auto mutated = [&](const std::function<void(json &)> &change) {
        json j = json::parse(good);
        change(j);
        return j.dump();
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {"progress lacks baselineCpm",
         mutated([](json &j) { j["progress"].erase("baselineCpm"); })},
        {"skill in wrong case", mutated([](json &j) {
             // The attempt is complete except for the capital V: skill names are matched by exact
             // case.
             j["progress"]["history"] = json::parse(R"([{"id":"a","unit":"u","skill":"Vocab",
                "wpm":1,"acc":1,"seconds":1,"at":0,"done":true}])");
         })},
        {"input method in wrong case",
         mutated([](json &j) { j["prefs"]["vietnameseInputMethod"] = "Telex"; })},
        {"prefs key missing", mutated([](json &j) { j["prefs"].erase("menuBar"); })},
        {"wrong type", mutated([](json &j) { j["dirty"] = 0; })},
        {"memory record without h", mutated([](json &j) {
             // The record has its counters but no list of sightings; strict reading does not
             // assume an empty one.
             j["progress"]["memory"]["x"] = json{{"n", 1}, {"m", 1}, {"d", 0}};
         })},
        {"not JSON", "{"},
    };
    for (const auto &[what, text] : cases)
        EXPECT_THROW(decode(text), SaveDecodeError) << what;
}

// JSON has no way to write NaN or infinity, and the JSON library would print null in their place,
// which the strict reader could not take back as a number. Writing must therefore put a finite
// value there or leave the key out.
TEST(SaveDocument, NonFiniteNumbersNeverReachTheDocument) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SaveData s;
    s.progress.baselineCpm = nan;
    s.prefs.rate = inf;
    s.lastSync = Date{nan};
    kqtyping::Stat stat;
    stat.n = 1;
    stat.d = inf;
    stat.fluency = nan;
    stat.nextAt = -inf;
    // A bad number inside a nested list must be found as well, not just those at the top of the
    // item's record.
    stat.h.push_back({nan, 0, 0, false});
    s.progress.memory["x"] = stat;
    s.progress.history.push_back({"a", "u", Skill::vocab, 1, 1, 1, Date{inf}, true});

    // Writing replaces them, and what is written reads back.
    std::string text = encode(s);
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    SaveData back = decode(text);
    // Required numbers fall back to a finite value: 180 for the baseline, 1 for the rate and for
    // d, 0 for times. Optional ones (lastSync, fluency, nextAt) become unset instead.
    EXPECT_EQ(back.progress.baselineCpm, 180.0);
    EXPECT_EQ(back.prefs.rate, 1.0);
    EXPECT_FALSE(back.lastSync);
    EXPECT_EQ(back.progress.memory["x"].d, 1.0);
    EXPECT_FALSE(back.progress.memory["x"].fluency);
    EXPECT_FALSE(back.progress.memory["x"].nextAt);
    EXPECT_EQ(back.progress.memory["x"].h[0].at, 0.0);
    EXPECT_EQ(back.progress.history[0].at, Date{0});

    // sanitize mends a record in place, so that it compares equal to what it writes.
    sanitize(s);
    // NaN is not equal even to itself, so without this mending a record held in memory could never
    // match its own saved copy.
    EXPECT_EQ(s, back);

    // A JSON text with a number beyond the double range is refused rather than read as infinite.
    json j = json::parse(encode(SaveData()));
    std::string overflowing = j.dump();
    // The 19 characters replaced are the key with its quotes (13), the colon and 180.0. 1e999 is
    // well formed JSON but lies far beyond the largest double, about 1.8e308. Were the key not
    // found, replace would throw and the test would fail loudly.
    overflowing.replace(overflowing.find("\"baselineCpm\":180.0"), 19, "\"baselineCpm\":1e999");
    EXPECT_THROW(decode(overflowing), SaveDecodeError);
}

// The outbox drops from the front once it passes 2000 events. Events 0 to 2000 make 2001, so "0"
// goes and "1" leads; one more append pushes out "1" and leaves "2" in front.
TEST(SaveDocument, OutboxKeepsTheNewest2000) {
    SaveData s;
    std::vector<AttemptEvent> events;
    for (int i = 0; i < 2001; ++i)
        events.push_back({std::to_string(i), "r", 0, 0, false, i, std::nullopt});
    s.appendToOutbox(events);
    ASSERT_EQ(s.outbox.size(), 2000u);
    EXPECT_EQ(s.outbox.front().id, "1");
    // The new event has time 0, older than or equal to the rest, and still goes last: the order of
    // arrival decides what is dropped, not the time stamp.
    s.appendToOutbox({{"new", "r", 0, 0, false, 0, std::nullopt}});
    EXPECT_EQ(s.outbox.front().id, "2");
    EXPECT_EQ(s.outbox.back().id, "new");
}

// ---- Loading

struct LoadCase {
    std::string name;
    // No value stands for nothing stored, as opposed to stored text that does not read.
    std::optional<std::string> bytes;
};

// load must not throw on any of these inputs. Even one bad skill name in an otherwise plausible
// document gives up the whole of it, rather than keeping a partly read record.
TEST(Load, UnreadableOrEmptyGivesAFreshRecord) {
    const std::vector<LoadCase> cases{
        {"no bytes", std::nullopt},
        {"empty object", "{}"},
        {"array", "[1,2]"},
        {"bare number", "5"},
        {"broken", "{\"onboarded\":"},
        {"skill in wrong case",
         R"({"progress":{"history":[{"id":"a","unit":"u","skill":"Vocab","wpm":1,"acc":1,
             "seconds":1,"at":0,"done":true}]}})"},
        {"unknown input method", R"({"progress":{},"prefs":{"vietnameseInputMethod":"Telex"}})"},
    };
    for (const auto &c : cases) {
        SaveData s = SaveData::load(c.bytes);
        SaveData fresh;
        // The device ID is new for each record and the guest name may differ as well, so both are
        // copied over before the rest is compared field by field.
        fresh.deviceID = s.deviceID;
        fresh.prefs.guestName = s.prefs.guestName;
        EXPECT_EQ(s, fresh) << c.name;
        EXPECT_TRUE(isGuestName(s.prefs.guestName)) << c.name;
    }
}

// The older layout has no "progress" key and keeps its settings at the top level. Its single hint
// becomes the entry for vocab, and each unit under "done" becomes one finished vocab attempt.
TEST(Load, LegacyDocument) {
    SaveData s = SaveData::load(
        std::string(R"({"onboarded":true,"hint":2,"scale":110,"done":{"u1":{"wpm":30,"acc":95}},
                       "history":[{"ignored":true}]})"));
    EXPECT_TRUE(s.onboarded);
    EXPECT_EQ(s.prefs.hints, (std::map<std::string, int>{{"vocab", 2}}));
    EXPECT_EQ(s.prefs.scale, 110);
    Prefs defaults;
    defaults.hints = s.prefs.hints;
    defaults.scale = 110;
    defaults.guestName = s.prefs.guestName;
    EXPECT_EQ(s.prefs, defaults);
    ASSERT_EQ(s.progress.history.size(), 1u);
    // The ID is the unit's name with "legacy-" in front. The old form held no duration or date, so
    // both are zero. The top-level "history" of the old document adds nothing, hence the size of 1
    // above.
    EXPECT_EQ(s.progress.history[0],
              (Attempt{"legacy-u1", "u1", Skill::vocab, 30, 95, 0, Date{0}, true}));

    // A "done" with a value that is not an object gives no history; the rest converts.
    SaveData partial = SaveData::load(
        std::string(R"({"onboarded":true,"done":{"u1":{"wpm":30},"u2":7},"fontSize":2})"));
    // u2 holds a number, so the conversion of "done" is dropped as a whole and u1 gives no attempt
    // either. onboarded and fontSize are converted on their own and survive.
    EXPECT_TRUE(partial.onboarded);
    EXPECT_TRUE(partial.progress.history.empty());
    EXPECT_EQ(partial.prefs.fontSize, 2);
}

// Starts from a full current document and removes or nulls one part at a time. What is missing
// takes its default, and what is present must stay as stored.
TEST(Load, CurrentDocumentTakesDefaultsForMissingKeys) {
    SaveData original;
    original.onboarded = true;
    original.lastSync = Date{100};
    original.progress.nickname = "Bo";
    original.prefs.hints["vocab"] = 1;
    json doc = json::parse(encode(original));

    // Goes through text, as a stored document would, instead of handing over the parsed tree.
    auto load = [](const json &j) { return SaveData::load(j.dump()); };

    json nullLastSync = doc;
    // A null counts as a missing key, so an optional field becomes unset and the document still
    // loads.
    nullLastSync["lastSync"] = nullptr;
    nullLastSync["progress"]["nickname"] = nullptr;
    SaveData a = load(nullLastSync);
    EXPECT_FALSE(a.lastSync);
    EXPECT_FALSE(a.progress.nickname);
    EXPECT_TRUE(a.onboarded);

    json nullProgress = doc;
    nullProgress["progress"] = nullptr;
    SaveData b = load(nullProgress);
    EXPECT_TRUE(b.onboarded); // not treated as legacy
    EXPECT_EQ(b.progress, Progress());

    json noDevice = doc;
    noDevice.erase("deviceID");
    SaveData c = load(noDevice);
    // A missing device ID is made anew, because the default for this field is a fresh ID and not
    // an empty string.
    EXPECT_NE(c.deviceID, original.deviceID);
    EXPECT_FALSE(c.deviceID.empty());

    json noMenuBar = doc;
    noMenuBar["prefs"].erase("menuBar");
    // The changed scale shows that the neighbours of the missing key keep their stored values, and
    // the unknown top-level key shows that extra keys are passed over.
    noMenuBar["prefs"]["scale"] = 120;
    noMenuBar["unknownTopKey"] = json::array({1, 2});
    SaveData d = load(noMenuBar);
    EXPECT_TRUE(d.prefs.menuBar);
    EXPECT_EQ(d.prefs.scale, 120);
    EXPECT_EQ(d.deviceID, original.deviceID);

    // Whole-value maps are not merged with their defaults.
    SaveData e = load(json::parse(R"({"progress":{},"prefs":{"hints":{"grammar":2}}})"));
    EXPECT_EQ(e.prefs.hints, (std::map<std::string, int>{{"grammar", 2}}));
    EXPECT_TRUE(e.prefs.adaptiveHint);
    // The stored map has only grammar and replaces the default map whole, so vocab has no entry
    // and hint() falls back to 5.
    EXPECT_EQ(e.prefs.hint(Skill::vocab), 5);

    SaveData f = load(json::parse(R"({"progress":{},"prefs":{"scale":120}})"));
    Prefs expected;
    expected.scale = 120;
    expected.guestName = f.prefs.guestName;
    EXPECT_EQ(f.prefs, expected);
    EXPECT_TRUE(isGuestName(f.prefs.guestName));
}

// Stored values win over the base. Objects are merged key by key, except "memory", which is
// replaced as a whole; lists are replaced too; a null keeps the base value, or adds nothing when
// the base has no such key. With a stored {"a":{"y":3}}, x stays 1 and y becomes 3.
TEST(Load, DeepMerge) {
    const json base = json::parse(R"({"a":{"x":1,"y":2},"memory":{"k":1},"list":[1,2],"n":1})");
    struct Case {
        std::string stored, merged;
    };
    const std::vector<Case> cases{
        {R"({"a":{"y":3}})", R"({"a":{"x":1,"y":3},"memory":{"k":1},"list":[1,2],"n":1})"},
        {R"({"memory":{"j":2}})", R"({"a":{"x":1,"y":2},"memory":{"j":2},"list":[1,2],"n":1})"},
        {R"({"list":[3]})", R"({"a":{"x":1,"y":2},"memory":{"k":1},"list":[3],"n":1})"},
        {R"({"n":null,"z":null})", R"({"a":{"x":1,"y":2},"memory":{"k":1},"list":[1,2],"n":1})"},
        {R"({"a":5,"new":true})", R"({"a":5,"memory":{"k":1},"list":[1,2],"n":1,"new":true})"},
        {R"({"a":{"x":null,"sub":{"q":1}}})",
         R"({"a":{"x":1,"y":2,"sub":{"q":1}},"memory":{"k":1},"list":[1,2],"n":1})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SaveData::deepMerge(base, json::parse(c.stored)), json::parse(c.merged))
            << c.stored;
}

// load hands the text it cannot read to a hook before it returns a fresh record, so that a later
// save does not destroy the only copy. The hook returns a string naming where the text was kept.
TEST(Load, UnreadableTextIsSetAsideBeforeFallingBack) {
    // A word where a number belongs makes the whole document unreadable, so onboarded comes back
    // false although the text says true.
    const std::string stored = R"({"onboarded":true,"progress":{"baselineCpm":"fast"}})";
    std::vector<std::string> kept;
    SaveData s = SaveData::load(stored, [&](std::string_view text) {
        kept.emplace_back(text);
        return std::string("meta:save.unreadable");
    });
    EXPECT_FALSE(s.onboarded);
    EXPECT_EQ(kept, std::vector<std::string>{stored});

    // Readable documents and missing bytes set nothing aside.
    kept.clear();
    auto hook = [&](std::string_view text) {
        kept.emplace_back(text);
        return std::string("x");
    };
    // An empty object yields a fresh record too, but it was readable, so there is nothing worth
    // keeping.
    SaveData::load(std::string("{}"), hook);
    SaveData::load(std::nullopt, hook);
    SaveData::load(encode(SaveData()), hook);
    EXPECT_TRUE(kept.empty());

    // The folder hook writes a file named after the moment it was set aside.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder does not exist yet; the hook has to create it on first use.
    const std::string folder = dir.path().toStdString() + "/data";
    auto setAside = setAsideInFolder(folder);
    // Both calls are likely to fall within one second, and the name is stamped to the second. The
    // second file then needs the numeric suffix that the pattern below allows, or it would
    // overwrite the first.
    SaveData::load(std::string("[1]"), setAside);
    SaveData::load(std::string("[2]"), setAside);
    QDir out(QString::fromStdString(folder));
    const auto files = out.entryList({"save-unreadable-*.json"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(std::regex_match(files[0].toStdString(),
                                 std::regex(R"(save-unreadable-\d{8}-\d{6}(-\d+)?\.json)")));
    std::vector<std::string> contents;
    for (const auto &name : files) {
        QFile f(out.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        contents.push_back(f.readAll().toStdString());
    }
    // Sorted because the order of file names need not follow the order of writing: a suffixed name
    // can come before the plain one.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"[1]", "[2]"}));
}

// The hook reports the failure through its return value and does not throw, so load can still go
// on to a fresh record.
TEST(Load, SetAsideFailureIsReportedAsNotKept) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the folder should be: nothing can be written there.
    QFile blocker(dir.filePath("blocked"));
    // Opening for writing creates the file, and that alone is what blocks the folder from being
    // made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto setAside = setAsideInFolder(dir.filePath("blocked").toStdString());
    EXPECT_EQ(setAside("[1]"), "");
}

} // namespace
