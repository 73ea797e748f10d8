#pragma once
// The remote study configuration role over the service that fetches it from the content server,
// has the engine check it and keeps its copy in the data folder. Main thread only.

#include <QString>

#include <optional>
#include <string>

#include "App/AppServices/RemoteConfig.h"
#include "KQProgress/RemoteConfigService.h"

namespace app {

class RemoteStudyConfig final : public appservices::RemoteConfigService {
public:
    // Reads the copy kept in `cacheDir`, if any.
    explicit RemoteStudyConfig(const QString &cacheDir) : service_(cacheDir) {}

    std::optional<std::string> remoteJSON() const override { return service_.remoteJSON(); }
    kqprogress::RemoteConfigService &service() { return service_; }

private:
    kqprogress::RemoteConfigService service_;
};

} // namespace app
