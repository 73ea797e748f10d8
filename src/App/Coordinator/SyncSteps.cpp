/*
 * Works out what a sync changes in the saved record and puts it there. A pushed copy is taken in
 * one go by storePushed(), or in two steps: pushedChange() compares and lists, then takePushed()
 * applies that list. For events, nextBatch() copies the front of the outbox and takeEventsAnswer()
 * later drops what was sent. The walks over two memories rely on both being sorted by reference.
 */
#include "App/Coordinator/SyncSteps.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "Learner/AppTypes/ProgressMerge.h"

namespace app::sync {

using apptypes::Progress;
using apptypes::SaveData;
using kqtyping::Stat;

// The walk stops at `limit` + 1 changes, so a result larger than `limit` says only that there are
// too many and may not be complete. An item found in one map alone counts as changed.
std::set<std::string> changedItems(const std::map<std::string, Stat> &before,
                                   const std::map<std::string, Stat> &after, std::size_t limit) {
    // Both maps are ordered by reference: one walk side by side.
    std::set<std::string> changed;
    auto a = before.begin();
    auto b = after.begin();
    while ((a != before.end() || b != after.end()) && changed.size() <= limit) {
        if (b == after.end() || (a != before.end() && a->first < b->first)) {
            changed.insert(changed.end(), a->first);
            ++a;
        } else if (a == before.end() || b->first < a->first) {
            changed.insert(changed.end(), b->first);
            ++b;
        } else {
            if (!(a->second == b->second))
                changed.insert(changed.end(), a->first);
            ++a;
            ++b;
        }
    }
    return changed;
}

void storePushed(appservices::SavedState &state, Progress pushed, bool changedMeanwhile,
                 apptypes::Date now) {
    const Progress &current = state.save().progress;
    // After a change made meanwhile the record is a merge, and `dirty` stays set below; otherwise
    // the pushed copy replaces the record and `dirty` is cleared.
    Progress next = changedMeanwhile ? apptypes::merge(current, pushed) : std::move(pushed);
    SaveTouch touched;
    touched.document = true;
    touched.history = next.history != current.history;
    // After a long time away most records change: one copy of the whole memory is cheaper than
    // looking each one up.
    const std::size_t half = next.memory.size() / 2;
    touched.memory = changedItems(current.memory, next.memory, half);
    // With 10 records `half` is 5, so a sixth change marks the whole memory. All comparing is done
    // before the update, which moves `next` away.
    if (touched.memory.size() > half) {
        touched.allMemory = true;
        touched.memory.clear();
    }
    state.update(
        [&](SaveData &s) {
            s.progress = std::move(next);
            s.lastSync = now;
            s.dirty = changedMeanwhile;
        },
        touched);
}

PushedChange pushedChange(const Progress &local, const std::vector<bool> &trimmed,
                          bool historyTrimmed, const Progress &pushed) {
    PushedChange change;
    change.whole = true;
    // Both memories are ordered by reference and the merge never drops an item: one walk.
    auto mine = local.memory.begin();
    std::size_t index = 0;
    for (const auto &[ref, stat] : pushed.memory) {
        while (mine != local.memory.end() && mine->first < ref) {
            ++mine; // not expected: an item the pushed copy lacks stays as saved
            ++index;
            change.whole = false;
        }
        bool differs = true;
        if (mine != local.memory.end() && mine->first == ref) {
            // `index` is the place of `mine` in `local.memory`, and `trimmed` is read by it; a
            // place past its end counts as not trimmed. A trimmed item is listed even when both
            // records are equal.
            differs = (index < trimmed.size() && trimmed[index]) || !(mine->second == stat);
            ++mine;
            ++index;
        } else {
            change.added.push_back(ref);
        }
        if (differs) {
            change.items.push_back(ref);
            change.patch.memory.emplace_hint(change.patch.memory.end(), ref, stat);
        }
    }
    // Local items after the last pushed one are missing from the copy too. With `whole` false
    // takePushed() goes item by item, as a swap of the maps would drop them.
    if (mine != local.memory.end())
        change.whole = false;
    change.history = historyTrimmed || pushed.history != local.history;
    if (change.history)
        change.patch.history = pushed.history;
    return change;
}

// Nothing is merged here: listed records are overwritten and `dirty` is cleared. Swapping spares
// copies but leaves old values in `pushed`, so it is no longer the pushed copy afterwards.
std::vector<std::string> takePushed(SaveData &save, Progress &pushed, const PushedChange &change,
                                    apptypes::Date now) {
    std::vector<std::string> added;
    auto &memory = save.progress.memory;
    if (change.whole) {
        std::swap(memory, pushed.memory);
        added = change.added;
    } else {
        auto from = pushed.memory.begin();
        auto into = memory.begin();
        // pushedChange() lists the items in ascending order, so both iterators only move forward;
        // an unsorted list would make the walk miss records.
        for (const auto &ref : change.items) {
            while (from != pushed.memory.end() && from->first < ref)
                ++from;
            if (from == pushed.memory.end() || from->first != ref)
                continue;
            while (into != memory.end() && into->first < ref)
                ++into;
            if (into != memory.end() && into->first == ref) {
                std::swap(into->second, from->second);
            } else {
                into = memory.emplace_hint(into, ref, std::move(from->second));
                added.push_back(ref);
            }
            ++into;
            ++from;
        }
    }
    if (change.history)
        std::swap(save.progress.history, pushed.history);
    save.progress.nickname = std::move(pushed.nickname);
    save.progress.startLevel = std::move(pushed.startLevel);
    save.progress.baselineCpm = pushed.baselineCpm;
    std::swap(save.progress.keyConfusions, pushed.keyConfusions);
    save.lastSync = now;
    save.dirty = false;
    return added;
}

// The larger `n` decides, and a tie goes to the server: local 5 against server 4 keeps the local
// record. A server record without `targetHint` keeps five fields of the local one.
Stat takeServerRecord(const Stat *local, const Stat &server) {
    if (server.n < (local ? local->n : 0))
        return *local;
    if (server.targetHint || !local)
        return server;
    Stat out = server;
    out.fluency = local->fluency;
    out.targetHint = local->targetHint;
    out.nextAt = local->nextAt;
    out.intervalDays = local->intervalDays;
    out.lastGrade = local->lastGrade;
    return out;
}

void takeEventsAnswer(SaveData &save, const std::set<std::string> &sent,
                      const std::map<std::string, Stat> &stats) {
    // Matching by id keeps events that joined the outbox after the batch was copied.
    std::erase_if(save.outbox,
                  [&](const apptypes::AttemptEvent &e) { return sent.contains(e.id); });
    for (const auto &[ref, server] : stats) {
        auto it = save.progress.memory.find(ref);
        Stat next =
            takeServerRecord(it == save.progress.memory.end() ? nullptr : &it->second, server);
        save.progress.memory.insert_or_assign(ref, std::move(next));
    }
}

// The events are copied, not taken out, so a batch that was not answered is still in the outbox.
std::vector<apptypes::AttemptEvent> nextBatch(const std::deque<apptypes::AttemptEvent> &outbox) {
    const std::size_t n = std::min(outbox.size(), kEventBatch);
    return {outbox.begin(), outbox.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::optional<std::string> nickname(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;

    // Counting graphemes keeps a letter and its combining marks together. Were the limit 3, `abcd`
    // would be cut at position 3; a text with fewer stays whole.
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    std::size_t count = 0;
    qsizetype end = whole.size();
    while (graphemes.toNextBoundary() != -1) {
        if (++count == kNicknameLimit) {
            end = graphemes.position();
            break;
        }
    }
    return whole.left(end).toStdString();
}

SaveData freshRecord(const apptypes::Prefs &prefs) {
    SaveData fresh;
    fresh.prefs = prefs;
    return fresh;
}

} // namespace app::sync
