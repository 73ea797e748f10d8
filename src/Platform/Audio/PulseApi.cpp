#include "Platform/Audio/PulseApi.h"

#include <atomic>

#include <dlfcn.h>

namespace platform {
namespace {

std::atomic<bool> pulseOpened{false};

const PulseApi *loadPulse() {
    // Kept open to the end of the process, as its streams and loops may be.
    void *handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    pulseOpened = true;
    static PulseApi api;
    bool complete = true;
#define QW_PULSE_LOAD(name)                                                                        \
    api.name##_fn = reinterpret_cast<decltype(api.name##_fn)>(dlsym(handle, #name));               \
    complete = complete && api.name##_fn;
    QW_PULSE_FUNCTIONS(QW_PULSE_LOAD)
#undef QW_PULSE_LOAD
    return complete ? &api : nullptr;
}

} // namespace

bool pulseLibraryOpen() {
    return pulseOpened;
}

const PulseApi *pulseApi() {
    static const PulseApi *const api = loadPulse();
    return api;
}

} // namespace platform
