#pragma once
// What the update control shows for a state of the self-updater: its layout, texts, colours and
// the one action that fits. The full form sits in the General tab, the compact form in the home
// card; they differ only while idle, where the compact form shows nothing.

#include <QString>

#include <optional>

#include "KQProgress/AppUpdater.h"

namespace settings {

struct UpdateControlModel {
    enum class Action { none, check, install };
    enum class Tone { secondary, positive, accent, danger, text };

    bool visible = true;
    bool spinner = false;
    QString text; // the line (headline for a release)
    Tone tone = Tone::secondary;
    bool captionFont = false;       // the downloading line and a failure message
    bool headline = false;          // the new-version line, with its icon
    QString notes;                  // under the row; empty: no notes line
    std::optional<double> progress; // a bar with this fraction
    Action action = Action::none;
    QString button;
    bool prominent = false;                         // the install button
    std::optional<kqprogress::ReleaseInfo> release; // what the install button installs

    bool operator==(const UpdateControlModel &) const = default;

    static UpdateControlModel of(const kqprogress::AppUpdater::State &state, bool compact);
};

// progress × 100 rounded half away from zero.
int percentOf(double progress);

} // namespace settings
