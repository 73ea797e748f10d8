/*
 * Serves item pictures from memory and, on a miss, loads them through the given loader or else the
 * coordinator's speaker. The style is part of the key, so a change of style never returns a
 * picture of the old one. Once the coordinator is gone, every request gives a null image.
 */
#include "App/Coordinator/ContentService.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Speaker/Speaker.h"

namespace app {

ContentService::ContentService(std::weak_ptr<AppCoordinator> app, Loader load)
    : app_(std::move(app)), load_(std::move(load)) {}

QImage ContentService::image(const std::string &itemRef) {
    const auto app = app_.lock();
    if (!app)
        return {};
    const std::string &style = app->save().prefs.imageStyle;
    const std::string key = itemRef + "|" + style;
    if (const auto hit = cache_.find(key); hit != cache_.end())
        return hit->second;
    const std::optional<std::string> name = app->image(itemRef);
    // Stays null when neither source is available.
    QImage picture;
    if (load_) {
        picture = load_(name, style);
    } else if (auto speaker = std::dynamic_pointer_cast<speaker::Speaker>(app->speaker())) {
        picture = speaker->image(name, style);
    }
    if (picture.isNull())
        return {};
    // Bounded without a record of use: above the limit it starts again empty.
    if (cache_.size() > kCacheLimit)
        cache_.clear();
    cache_.emplace(key, picture);
    return picture;
}

} // namespace app
