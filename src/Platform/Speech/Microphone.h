// Stands in for the platform's audio engine input: the default microphone through PulseAudio,
// delivered as 16 kHz mono samples. Linux asks no permission for the microphone.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "Foundation/Result.h"

namespace platform {

class Microphone {
public:
    // Samples in -1..1 at 16 kHz, mono, on the thread that called start.
    using Samples = std::function<void(std::span<const float>)>;

    virtual ~Microphone() = default;
    virtual bool hasDevice() const = 0;
    // Replaces any running capture.
    virtual foundation::Result<void> start(Samples samples) = 0;
    // Nothing is delivered after this returns.
    virtual void stop() = 0;
};

std::unique_ptr<Microphone> qtMicrophone();

} // namespace platform
