/*
 * Works out the placement result once, from the typing speed and accuracy, and reports the chosen
 * level. The PlacementModel constructor stores what placementViewModel returns; start, home and
 * choose then pass a level from it, or a given one, to the coordinator's finishOnboarding. Without
 * a coordinator the result is still built, but lacks a first unit, and the three actions do
 * nothing.
 */
#include "Features/Onboarding/PlacementModel.h"

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Views/NotMeasured.h"
#include "KQContent/Placement.h"
#include "Learner/AppTypes/Measure.h"
#include "Localization/Localization.h"

namespace onboarding {

std::string levelName(const std::string &code) {
    // The table holds lookup keys; tr runs on each call, so no translated text is kept.
    static const std::pair<const char *, const char *> names[] = {
        {"A1", "Mới bắt đầu"},    {"A2", "Sơ cấp"},  {"B1", "Trung cấp"},
        {"B2", "Trên trung cấp"}, {"C1", "Cao cấp"},
    };
    for (const auto &[c, name] : names)
        if (code == c)
            return l10n::tr(name);
    return l10n::tr("Thành thạo");
}

PlacementViewModel placementViewModel(int wpm, int acc,
                                      const std::optional<kqcontent::Catalog> &catalog) {
    PlacementViewModel v;
    v.speedMeasured = apptypes::speedMeasured(wpm);
    v.speed = v.speedMeasured ? std::to_string(wpm) + " WPM" : appviews::kNotMeasured;
    v.accuracy = std::to_string(acc) + "%";
    // The level comes from the raw wpm, even when the speed is shown as not measured.
    const QString level = kqcontent::Placement::level(wpm, acc);
    v.recommended = level.toStdString();
    if (catalog)
        if (const auto first = catalog->nextUnit({}, level))
            v.firstUnit = l10n::tr("Bắt đầu từ: %@ · %@", {first->lesson.title.toStdString(),
                                                           first->unit.title.toStdString()});
    for (const QString &code : kqcontent::Placement::levels())
        v.cards.push_back({code.toStdString(), levelName(code.toStdString()), code == level});
    return v;
}

// app_ is declared before view_ and so is initialised first. The view must read app_, since the
// parameter app has been moved from by then.
PlacementModel::PlacementModel(std::shared_ptr<app::AppCoordinator> app, int wpm, int acc)
    : app_(std::move(app)),
      view_(placementViewModel(wpm, acc, app_ ? app_->catalog() : std::nullopt)) {}

void PlacementModel::start() {
    if (app_)
        app_->finishOnboarding(view_.recommended, true);
}

void PlacementModel::home() {
    if (app_)
        app_->finishOnboarding(view_.recommended, false);
}

// The code is passed on unchecked, so callers should take it from one of the view's cards.
void PlacementModel::choose(const std::string &code) {
    if (app_)
        app_->finishOnboarding(code, false);
}

} // namespace onboarding
