/*
 * Changes the tempo of a mono clip by passing all of it through SoundTouch at once and collecting
 * the output in blocks.
 */
#include "Platform/Audio/TimeStretch.h"

#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <vector>

namespace platform {

Pcm timeStretch(const Pcm &pcm, double rate) {
    // Returns the same shared buffer, not a copy, also for rates within a millionth of 1.
    if (!pcm || pcm->empty() || !std::isfinite(rate) || rate <= 0 || std::abs(rate - 1) < 1e-6)
        return pcm;
    soundtouch::SoundTouch st;
    st.setSampleRate(kSampleRate);
    st.setChannels(1);
    st.setTempo(rate);
    st.putSamples(pcm->data(), static_cast<unsigned>(pcm->size()));
    // Pushes out the samples SoundTouch still holds back, without which the clip's end would be
    // missing.
    st.flush();
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(pcm->size() / rate) + 4096);
    std::vector<float> chunk(4096);
    for (;;) {
        const unsigned n = st.receiveSamples(chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n == 0)
            break;
        out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
    // flush() pads with silence past the end; keep the stretched length.
    const auto wanted = static_cast<std::size_t>(std::lround(pcm->size() / rate));
    // For example, 48000 samples at 0.75 are cut to 64000; a shorter result is left as it is.
    if (out.size() > wanted)
        out.resize(wanted);
    return std::make_shared<const std::vector<float>>(std::move(out));
}

} // namespace platform
