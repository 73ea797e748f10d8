/*
 * Turns stored hint levels into the rows, headings and caption of an editor table, and reads or
 * sets one switch of a level. switchValue and withSwitch are the two directions of the same
 * mapping, so a new switch needs a case in both. The functions keep no state.
 */
#include "Features/Study/Sheets/HintLevelsModel.h"

#include <algorithm>

#include "Localization/Localization.h"

namespace studysheets {

using l10n::tr;
using masteryv2::HintLevelConfig;

bool switchValue(const HintLevelConfig &config, HintSwitch which) {
    switch (which) {
    case HintSwitch::showText:
        return config.showText;
    case HintSwitch::showFirstLetter:
        return config.showFirstLetter;
    case HintSwitch::showWordLength:
        return config.showWordLength;
    case HintSwitch::highlightNextKey:
        return config.highlightNextKey;
    }
    return false;
}

// The level is taken by value, so the caller's copy stays unchanged and the result must be used.
HintLevelConfig withSwitch(HintLevelConfig config, HintSwitch which, bool on) {
    switch (which) {
    case HintSwitch::showText:
        config.showText = on;
        break;
    case HintSwitch::showFirstLetter:
        config.showFirstLetter = on;
        break;
    case HintSwitch::showWordLength:
        config.showWordLength = on;
        break;
    case HintSwitch::highlightNextKey:
        config.highlightNextKey = on;
        break;
    }
    return config;
}

HintLevelsViewModel buildHintLevels(const std::vector<HintLevelConfig> &stored) {
    HintLevelsViewModel m;
    m.title = tr("Mức gợi ý (0–3)");
    m.headers = {tr("Mức"),     tr("Xem trước"), tr("Hiện chữ"),
                 tr("Chữ đầu"), tr("Số chữ"),    tr("Tô phím")};
    // Sorting a copy leaves the stored order alone: levels 0, 1, 2, 3 become rows 3, 2, 1, 0.
    // Equal levels keep their stored order.
    std::vector<HintLevelConfig> sorted = stored;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.level > b.level; });
    for (const HintLevelConfig &c : sorted)
        m.rows.push_back({c, tr("%lld · %@", {c.level, HintLevelConfig::nameFor(c.level)}),
                          c.previewText(kHintSample)});
    m.caption = tr("Phím tắt Ctrl+0–3 đổi nhanh mức gợi ý ngay khi đang gõ.");
    return m;
}

} // namespace studysheets
