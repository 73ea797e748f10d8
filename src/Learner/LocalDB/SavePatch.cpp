/*
 * Holds a set of changes to the saved state and lets it be joined with later changes, laid over a
 * state, cut into pieces or carried as JSON. An unset optional leaves its part alone, and a map
 * entry without a value removes that key. Where a patch has both a whole part and single changes
 * to the same part, the whole is laid first and the changes over it; applyTo, split and the JSON
 * keys all keep the two apart for this. applyTo and split use the patch up.
 */
#include "Learner/LocalDB/SavePatch.h"

#include <algorithm>
#include <type_traits>

#include "Foundation/JsonRead.h"

namespace localdb {

using apptypes::AttemptEvent;
using apptypes::SaveData;

namespace {

// Moves the values out of `part`, so the caller must be done with it.
template <class Map, class Part> void layEntries(Part &&part, Map &into) {
    for (auto &[key, value] : part) {
        if (value)
            into[key] = std::move(*value);
        else
            into.erase(key);
    }
}

// Entries of `newer` replace those of `older`; a whole map replaces every entry.
template <class All, class Part>
void mergeEntries(std::optional<All> &all, Part &part, std::optional<All> &&newerAll,
                  Part &&newerPart) {
    if (newerAll) {
        // The older single entries were meant for the map that is now replaced; kept, they would
        // be laid over the newer one and undo it.
        all = std::move(newerAll);
        part.clear();
    }
    for (auto &[key, value] : newerPart) {
        if (all) {
            if (value)
                (*all)[key] = std::move(*value);
            else
                all->erase(key);
        } else {
            // Without a whole map an empty value is stored, not dropped. If the older patch sets
            // "a" and the newer removes it, the result must still say that "a" goes, because the
            // state beneath may hold it.
            part[key] = std::move(value);
        }
    }
}

} // namespace

// Appends first and drops afterwards, so a drop can reach into the events just added: 2 waiting, 3
// added and 4 dropped leaves the last one added. The count is capped because erasing past the end
// is undefined.
void applyOutboxChange(std::deque<AttemptEvent> &outbox, std::vector<AttemptEvent> added,
                       std::size_t dropped) {
    outbox.insert(outbox.end(), std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    outbox.erase(outbox.begin(),
                 outbox.begin() + static_cast<std::ptrdiff_t>(std::min(dropped, outbox.size())));
}

// Fills the whole forms only, so laying the result over a state leaves none of that state's old
// entries in these parts.
SavePatch SavePatch::whole(const SaveData &state) {
    SavePatch p;
    p.document.emplace();
    documentFields(*p.document) = documentFields(state);
    p.history = state.progress.history;
    p.outbox = state.outbox;
    p.allMemory = state.progress.memory;
    p.allMasteryHistory = state.masteryHistory;
    return p;
}

bool SavePatch::empty() const {
    // A set but empty whole still counts as a change: an empty `allMemory` clears the memory.
    return !document && !history && !outbox && outboxAdded.empty() && outboxDropped == 0 &&
           !allMemory && memory.empty() && !allMasteryHistory && masteryHistory.empty();
}

void SavePatch::merge(SavePatch &&newer) {
    if (empty()) {
        *this = std::move(newer); // nothing to lay it over: taken whole, entries never copied
        return;
    }
    // The document and the history have no finer form, so the newer one simply replaces the older.
    if (newer.document)
        document = std::move(newer.document);
    if (newer.history)
        history = std::move(newer.history);
    if (newer.outbox) {
        // Pending additions and drops referred to the queue that is being replaced.
        outbox = std::move(newer.outbox);
        outboxAdded.clear();
        outboxDropped = 0;
    }
    if (outbox) {
        applyOutboxChange(*outbox, std::move(newer.outboxAdded), newer.outboxDropped);
    } else {
        // (B ++ A1)[d1..] ++ A2, less d2 at the front, is (B ++ A1 ++ A2)[d1 + d2..].
        outboxAdded.insert(outboxAdded.end(), std::make_move_iterator(newer.outboxAdded.begin()),
                           std::make_move_iterator(newer.outboxAdded.end()));
        // For example, 1 added and 2 dropped, followed by 3 added and 1 dropped, becomes 4 added
        // and 3 dropped. The sum holds as long as no drop exceeds the queue it is applied to,
        // since applyOutboxChange caps the count.
        outboxDropped += newer.outboxDropped;
    }
    mergeEntries(allMemory, memory, std::move(newer.allMemory), std::move(newer.memory));
    mergeEntries(allMasteryHistory, masteryHistory, std::move(newer.allMasteryHistory),
                 std::move(newer.masteryHistory));
}

void SavePatch::applyTo(SaveData &state) && {
    if (document)
        documentFields(state) = documentFields(*document);
    if (history)
        state.progress.history = std::move(*history);
    if (outbox)
        state.outbox = std::move(*outbox);
    // Runs even when no whole outbox is set; with nothing added and nothing dropped it changes
    // nothing.
    applyOutboxChange(state.outbox, std::move(outboxAdded), outboxDropped);
    if (allMemory)
        state.progress.memory = std::move(*allMemory);
    // Must follow the whole map, which would otherwise overwrite these entries.
    layEntries(std::move(memory), state.progress.memory);
    if (allMasteryHistory)
        state.masteryHistory = std::move(*allMasteryHistory);
    layEntries(std::move(masteryHistory), state.masteryHistory);
}

// Gives pieces that, applied in their order, have the effect of the patch: a whole map comes
// before its single entries, and each entry is a piece of its own. A document, two memory entries
// and one outbox drop make four pieces; an empty patch makes none. The patch is reset at the end,
// because a moved-from optional still counts as set.
std::vector<SavePatch> SavePatch::split() && {
    std::vector<SavePatch> parts;
    const auto add = [&](auto fill) {
        SavePatch part;
        fill(part);
        parts.push_back(std::move(part));
    };
    if (document)
        add([&](SavePatch &p) { p.document = std::move(document); });
    if (history)
        add([&](SavePatch &p) { p.history = std::move(history); });
    // The three outbox fields stay in one piece, since the drop count only makes sense against the
    // queue with its additions.
    if (outbox || !outboxAdded.empty() || outboxDropped)
        add([&](SavePatch &p) {
            p.outbox = std::move(outbox);
            p.outboxAdded = std::move(outboxAdded);
            p.outboxDropped = outboxDropped;
        });
    if (allMemory)
        add([&](SavePatch &p) { p.allMemory = std::move(allMemory); });
    // (No structured bindings here: clang before 16 cannot capture them.)
    for (auto &entry : memory)
        add([&](SavePatch &p) { p.memory.emplace(entry.first, std::move(entry.second)); });
    if (allMasteryHistory)
        add([&](SavePatch &p) { p.allMasteryHistory = std::move(allMasteryHistory); });
    for (auto &entry : masteryHistory)
        add([&](SavePatch &p) { p.masteryHistory.emplace(entry.first, std::move(entry.second)); });
    *this = SavePatch{};
    return parts;
}

nlohmann::ordered_json SavePatch::json() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    if (document) {
        // The encoder takes a full state, so the document's fields are copied into a fresh one and
        // the other parts stay at their defaults there. Their changes go under keys of their own.
        SaveData rest;
        documentFields(rest) = documentFields(*document);
        j["document"] = nlohmann::ordered_json::parse(apptypes::encode(rest), nullptr, false);
    }
    if (history)
        j["history"] = *history;
    if (outbox)
        j["outbox"] = *outbox;
    if (!outboxAdded.empty())
        j["outboxAdded"] = outboxAdded;
    if (outboxDropped)
        j["outboxDropped"] = outboxDropped;
    const auto entries = [](const auto &map) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto &entry : map) {
            const auto &key = entry.first;
            const auto &value = entry.second;
            // The single-entry maps hold optionals and write null for a removed key; the whole
            // maps hold plain values and take the other branch.
            if constexpr (requires { value.has_value(); }) {
                if (value)
                    out[key] = *value;
                else
                    out[key] = nullptr;
            } else {
                out[key] = value;
            }
        }
        return out;
    };
    // An empty whole map is written as {}, which is not the same as leaving the key out: the first
    // clears the memory, the second leaves it alone.
    if (allMemory)
        j["allMemory"] = entries(*allMemory);
    if (!memory.empty())
        j["memory"] = entries(memory);
    if (allMasteryHistory)
        j["allMasteryHistory"] = entries(*allMasteryHistory);
    if (!masteryHistory.empty())
        j["masteryHistory"] = entries(masteryHistory);
    return j;
}

// The reverse of json(). A missing key leaves its part unset, while a list or map of the wrong
// JSON type throws.
SavePatch SavePatch::fromJson(const nlohmann::json &j) {
    SavePatch p;
    if (const auto it = j.find("document"); it != j.end())
        p.document = apptypes::fromJson(*it);
    if (const auto it = j.find("history"); it != j.end()) {
        p.history.emplace();
        for (const auto &a : it->get_ref<const nlohmann::json::array_t &>())
            p.history->push_back(apptypes::attemptFromJson(a));
    }
    const auto events = [](const nlohmann::json &list, auto &into) {
        for (const auto &e : list.get_ref<const nlohmann::json::array_t &>())
            into.push_back(apptypes::attemptEventFromJson(e));
    };
    if (const auto it = j.find("outbox"); it != j.end())
        events(*it, p.outbox.emplace());
    if (const auto it = j.find("outboxAdded"); it != j.end())
        events(*it, p.outboxAdded);
    if (const auto it = j.find("outboxDropped"); it != j.end())
        p.outboxDropped = foundation::json::read<std::size_t>(*it); // a whole number, not negative
    // An entry of null is one that went.
    const auto entries = [&]<class V>(const char *key, auto &into, std::type_identity<V>) {
        // Returns whether the key was there, so that a present but empty object can be told from
        // an absent one.
        const auto it = j.find(key);
        if (it == j.end())
            return false;
        for (const auto &entry : it->get_ref<const nlohmann::json::object_t &>()) {
            const nlohmann::json &value = entry.second;
            if constexpr (requires { into[entry.first].has_value(); })
                into[entry.first] =
                    value.is_null() ? std::nullopt : std::optional(value.template get<V>());
            else
                into[entry.first] = value.template get<V>();
        }
        return true;
    };
    using Log = std::vector<apptypes::MasteryLogEntry>;
    // Read into a local map first: `allMemory` is set only if the key exists, and {} then sets it
    // to an empty map.
    if (std::map<std::string, kqtyping::Stat> all;
        entries("allMemory", all, std::type_identity<kqtyping::Stat>{}))
        p.allMemory = std::move(all);
    entries("memory", p.memory, std::type_identity<kqtyping::Stat>{});
    if (std::map<std::string, Log> all;
        entries("allMasteryHistory", all, std::type_identity<Log>{}))
        p.allMasteryHistory = std::move(all);
    entries("masteryHistory", p.masteryHistory, std::type_identity<Log>{});
    return p;
}

} // namespace localdb
