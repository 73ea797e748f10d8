#pragma once
// The pictures of study items in the learner's image style, kept in memory once loaded. Main
// thread only.

#include <QImage>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace app {

class AppCoordinator;

class ContentService {
public:
    // A picture by its media name and style; null when there is none.
    using Loader =
        std::function<QImage(const std::optional<std::string> &name, const std::string &style)>;
    // More pictures than this empty the cache before the next one goes in.
    static constexpr std::size_t kCacheLimit = 200;

    // `load` none: the coordinator's speaker reads them.
    explicit ContentService(std::weak_ptr<AppCoordinator> app, Loader load = {});

    // The item's picture in the learner's style; null for an unknown item, one without media or a
    // missing picture. A miss is not remembered: the next call looks again.
    QImage image(const std::string &itemRef);
    std::size_t cached() const { return cache_.size(); }

private:
    std::weak_ptr<AppCoordinator> app_;
    Loader load_;
    std::unordered_map<std::string, QImage> cache_; // reference + "|" + style
};

} // namespace app
