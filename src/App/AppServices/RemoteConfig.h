#pragma once
// The study configuration delivered from the server. Main thread only.

#include <optional>
#include <string>

namespace appservices {

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // The validated remote study configuration, or none.
    virtual std::optional<std::string> remoteJSON() const = 0;
};

} // namespace appservices
