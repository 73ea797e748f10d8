#pragma once
// Where the account synchronisation stands, as the sidebar and the account pane show it.

#include <string>

namespace app {

struct SyncState {
    enum class Kind { idle, syncing, ok, failed };

    Kind kind = Kind::idle;
    std::string message; // failed only: the text for the learner, in the interface language

    static SyncState idle() { return {}; }
    static SyncState syncing() { return {Kind::syncing, {}}; }
    static SyncState ok() { return {Kind::ok, {}}; }
    static SyncState failed(std::string message) { return {Kind::failed, std::move(message)}; }

    bool operator==(const SyncState &) const = default;
};

} // namespace app
