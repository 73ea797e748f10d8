#include "Learner/AppTypes/SaveData.h"

#include "Foundation/JsonRead.h"
#include "Foundation/PrivateFiles.h"
#include "Learner/MasteryV2/JsonRead.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>

namespace apptypes {

using namespace masteryv2::jsonread;
using masteryv2::JsonReadError;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Under these keys, at every depth, a stored object replaces the default object whole.
constexpr std::array<std::string_view, 6> kWholeValueKeys{
    "memory", "hints", "keyConfusions", "manualMastery", "masteryHistory", "lessonStepConfigs"};

bool isWholeValueKey(std::string_view key) {
    return std::find(kWholeValueKeys.begin(), kWholeValueKeys.end(), key) != kWholeValueKeys.end();
}

double finiteDate(const Date &d) {
    return std::isfinite(d.sinceReference) ? d.sinceReference : 0.0;
}

void dropIfNotFinite(std::optional<double> &v) {
    if (v && !std::isfinite(*v))
        v.reset();
}

bool isBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

const json &list(const json &obj, std::string_view key) {
    const json &v = field(obj, key);
    if (!v.is_array())
        throw JsonReadError("\"" + std::string(key) + "\": expected a list");
    return v;
}

std::optional<std::string> optionalText(const json &obj, std::string_view key) {
    if (const json *v = optionalField(obj, key))
        return text(*v, key);
    return std::nullopt;
}

} // namespace

bool isFinite(const kqtyping::Stat &s) {
    const auto finite = [](const std::optional<double> &v) { return !v || std::isfinite(*v); };
    if (!std::isfinite(s.d) || !finite(s.low) || !finite(s.fluency) || !finite(s.nextAt) ||
        !finite(s.intervalDays))
        return false;
    return std::all_of(s.h.begin(), s.h.end(),
                       [](const kqtyping::Seen &seen) { return std::isfinite(seen.at); });
}

// ---- Records

void SaveData::appendToOutbox(const std::vector<AttemptEvent> &events) {
    outbox.insert(outbox.end(), events.begin(), events.end());
    while (outbox.size() > kOutboxLimit)
        outbox.pop_front();
}

std::string SaveData::newDeviceID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// ---- Writing

void to_json(ordered_json &j, const Attempt &a) {
    j = ordered_json::object();
    j["id"] = a.id;
    j["unit"] = a.unit;
    j["skill"] = a.skill.rawValue();
    j["wpm"] = a.wpm;
    j["acc"] = a.acc;
    j["seconds"] = a.seconds;
    j["at"] = finiteDate(a.at);
    j["done"] = a.done;
}

void to_json(ordered_json &j, const AttemptEvent &e) {
    j = ordered_json::object();
    j["id"] = e.id;
    j["ref"] = e.ref;
    j["hint"] = e.hint;
    j["errs"] = e.errs;
    j["skipped"] = e.skipped;
    j["at"] = e.at;
    if (e.configVersion)
        j["config_version"] = *e.configVersion;
}

// A JSON object of a map's entries in key order. The keys are unique already, so they are
// appended without the per-key search of operator[] (which makes large maps quadratic).
template <class Map, class Value> ordered_json objectOf(const Map &map, Value value) {
    ordered_json j = ordered_json::object();
    auto &object = j.get_ref<ordered_json::object_t &>();
    object.reserve(map.size());
    for (const auto &[key, v] : map)
        object.emplace_back(key, value(v));
    return j;
}

void to_json(ordered_json &j, const Progress &p) {
    j = ordered_json::object();
    auto &history = j["history"] = ordered_json::array();
    for (const auto &a : p.history)
        history.push_back(a);
    j["memory"] = objectOf(p.memory, [](const kqtyping::Stat &stat) {
        if (isFinite(stat))
            return ordered_json(stat);
        kqtyping::Stat clean = stat;
        sanitize(clean);
        return ordered_json(clean);
    });
    if (p.nickname)
        j["nickname"] = *p.nickname;
    if (p.startLevel)
        j["startLevel"] = *p.startLevel;
    j["baselineCpm"] = std::isfinite(p.baselineCpm) ? p.baselineCpm : Progress::kUnmeasuredCpm;
    j["keyConfusions"] = objectOf(p.keyConfusions, [](const auto &count) { return count; });
}

ordered_json toJson(const SaveData &s) {
    ordered_json j = ordered_json::object();
    j["onboarded"] = s.onboarded;
    j["deviceID"] = s.deviceID;
    j["progress"] = s.progress;
    j["prefs"] = s.prefs;
    if (s.lastSync && std::isfinite(s.lastSync->sinceReference))
        j["lastSync"] = s.lastSync->sinceReference;
    j["dirty"] = s.dirty;
    auto &outbox = j["outbox"] = ordered_json::array();
    for (const auto &e : s.outbox)
        outbox.push_back(e);
    j["manualMastery"] = objectOf(s.manualMastery, [](const auto &stage) { return stage; });
    j["masteryHistory"] = objectOf(s.masteryHistory, [](const auto &entries) {
        ordered_json l = ordered_json::array();
        for (const auto &e : entries)
            l.push_back(e);
        return l;
    });
    return j;
}

std::string encode(const SaveData &s) {
    return toJson(s).dump();
}

// ---- Reading

Attempt attemptFromJson(const json &j) {
    object(j, "attempt");
    Attempt a;
    a.id = textAt(j, "id");
    a.unit = textAt(j, "unit");
    a.skill = skillFromJson(field(j, "skill"));
    a.wpm = int32At(j, "wpm");
    a.acc = int32At(j, "acc");
    a.seconds = int32At(j, "seconds");
    a.at = Date{numberAt(j, "at")};
    a.done = boolAt(j, "done");
    return a;
}

AttemptEvent attemptEventFromJson(const json &j) {
    object(j, "attempt event");
    AttemptEvent e;
    e.id = textAt(j, "id");
    e.ref = textAt(j, "ref");
    e.hint = int32At(j, "hint");
    e.errs = int32At(j, "errs");
    e.skipped = boolAt(j, "skipped");
    e.at = intAt(j, "at");
    e.configVersion = optionalText(j, "config_version");
    return e;
}

Progress progressFromJson(const json &j) {
    object(j, "progress");
    Progress p;
    for (const auto &a : list(j, "history"))
        p.history.push_back(attemptFromJson(a));
    for (const auto &[ref, stat] : object(field(j, "memory"), "memory").items())
        p.memory.emplace(ref, stat.get<kqtyping::Stat>());
    p.nickname = optionalText(j, "nickname");
    p.startLevel = optionalText(j, "startLevel");
    p.baselineCpm = numberAt(j, "baselineCpm");
    for (const auto &[pair, count] : object(field(j, "keyConfusions"), "keyConfusions").items())
        p.keyConfusions[pair] = integer(count, "keyConfusions");
    return p;
}

SaveData fromJson(const json &j) {
    try {
        object(j, "save document");
        SaveData s;
        s.onboarded = boolAt(j, "onboarded");
        s.deviceID = textAt(j, "deviceID");
        s.progress = progressFromJson(field(j, "progress"));
        from_json(field(j, "prefs"), s.prefs);
        if (const json *v = optionalField(j, "lastSync"))
            s.lastSync = Date{number(*v, "lastSync")};
        s.dirty = boolAt(j, "dirty");
        for (const auto &e : list(j, "outbox"))
            s.outbox.push_back(attemptEventFromJson(e));
        for (const auto &[ref, stage] : object(field(j, "manualMastery"), "manualMastery").items())
            s.manualMastery[ref] = integer32(stage, "manualMastery");
        for (const auto &[ref, entries] :
             object(field(j, "masteryHistory"), "masteryHistory").items()) {
            if (!entries.is_array())
                throw JsonReadError("\"masteryHistory\": expected lists");
            auto &out = s.masteryHistory[ref];
            for (const auto &e : entries)
                out.push_back(e.get<MasteryLogEntry>());
        }
        sanitize(s);
        return s;
    } catch (const JsonReadError &e) {
        throw SaveDecodeError(e.what());
    } catch (const json::exception &e) {
        throw SaveDecodeError(e.what());
    }
}

SaveData decode(std::string_view text) {
    json j;
    try {
        // A key repeated inside one object refuses the text, as in the progress wire reader.
        j = foundation::json::parse(text);
    } catch (const json::exception &e) {
        throw SaveDecodeError(std::string("not a JSON text: ") + e.what());
    }
    return fromJson(j);
}

// ---- Numbers that are not finite

void sanitize(kqtyping::Stat &s) {
    if (std::isnan(s.d))
        s.d = 0;
    else if (std::isinf(s.d))
        s.d = s.d > 0 ? 1 : 0;
    dropIfNotFinite(s.low);
    dropIfNotFinite(s.fluency);
    dropIfNotFinite(s.nextAt);
    dropIfNotFinite(s.intervalDays);
    for (auto &seen : s.h)
        if (!std::isfinite(seen.at))
            seen.at = 0;
}

void sanitize(Progress &p) {
    if (!std::isfinite(p.baselineCpm))
        p.baselineCpm = Progress::kUnmeasuredCpm;
    for (auto &a : p.history)
        a.at.sinceReference = finiteDate(a.at);
    for (auto &[ref, stat] : p.memory)
        if (!isFinite(stat))
            sanitize(stat);
}

void sanitize(SaveData &s) {
    sanitize(s.progress);
    if (!std::isfinite(s.prefs.rate))
        s.prefs.rate = 1.0;
    if (s.lastSync && !std::isfinite(s.lastSync->sinceReference))
        s.lastSync.reset();
    for (auto &[ref, entries] : s.masteryHistory)
        for (auto &e : entries)
            e.at.sinceReference = finiteDate(e.at);
}

// ---- Loading

json SaveData::deepMerge(const json &base, const json &stored) {
    json result = base;
    if (!stored.is_object())
        return result;
    for (const auto &[key, value] : stored.items()) {
        if (value.is_null())
            continue;
        auto it = result.find(key);
        if (it != result.end() && it->is_object() && value.is_object() && !isWholeValueKey(key))
            *it = deepMerge(*it, value);
        else
            result[key] = value;
    }
    return result;
}

json SaveData::legacy(const json &old) {
    json out = json::object();
    out["onboarded"] = old.contains("onboarded") ? old["onboarded"] : json(false);

    json progress = json::object();
    if (old.contains("memory"))
        progress["memory"] = old["memory"];
    if (old.contains("startLevel"))
        progress["startLevel"] = old["startLevel"];
    if (auto done = old.find("done"); done != old.end() && done->is_object()) {
        bool allObjects =
            std::all_of(done->begin(), done->end(), [](const json &v) { return v.is_object(); });
        if (allObjects) {
            json history = json::array();
            for (const auto &item : done->items()) {
                const std::string &unit = item.key();
                const json &round = item.value();
                auto valueOrZero = [&](const char *key) {
                    return round.contains(key) ? round[key] : json(0);
                };
                history.push_back({{"id", "legacy-" + unit},
                                   {"unit", unit},
                                   {"skill", "vocab"},
                                   {"wpm", valueOrZero("wpm")},
                                   {"acc", valueOrZero("acc")},
                                   {"seconds", valueOrZero("seconds")},
                                   {"at", valueOrZero("at")},
                                   {"done", true}});
            }
            progress["history"] = std::move(history);
        }
    }
    out["progress"] = std::move(progress);

    json prefs = json::object();
    for (const char *key : {"scale", "fontSize", "autoFullscreen"})
        if (old.contains(key))
            prefs[key] = old[key];
    if (old.contains("hint"))
        prefs["hints"] = json{{"vocab", old["hint"]}};
    out["prefs"] = std::move(prefs);
    return out;
}

SaveData SaveData::load(const std::optional<std::string> &bytes, const SetAside &setAside) {
    if (!bytes)
        return SaveData();
    std::string why;
    try {
        json stored = foundation::json::parse(*bytes);
        if (!stored.is_object()) {
            why = "the document is not a JSON object";
        } else {
            if (stored.empty() || !stored.contains("progress"))
                stored = legacy(stored);
            json defaults = toJson(SaveData());
            return fromJson(deepMerge(defaults, stored));
        }
    } catch (const std::exception &e) {
        why = e.what();
    }
    if (!isBlank(*bytes)) {
        std::string where = setAside ? setAside(*bytes) : std::string();
        qWarning("SaveData: saved state unreadable (%s); starting fresh, old text %s", why.c_str(),
                 where.empty() ? "not kept" : ("kept in " + where).c_str());
    }
    return SaveData();
}

SaveData::SetAside setAsideInFolder(std::string folder) {
    return [folder = std::move(folder)](std::string_view text) -> std::string {
        QDir dir(QString::fromStdString(folder));
        if (!dir.mkpath(QStringLiteral(".")))
            return {};
        const QString stamp =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString name = QStringLiteral("save-unreadable-%1.json").arg(stamp);
        for (int n = 2; dir.exists(name); ++n)
            name = QStringLiteral("save-unreadable-%1-%2.json").arg(stamp).arg(n);
        QSaveFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        foundation::makePrivate(file);
        file.write(text.data(), static_cast<qint64>(text.size()));
        if (!file.commit())
            return {};
        return file.fileName().toStdString();
    };
}

} // namespace apptypes
