// Stands in for the macOS clip player's rate change: samples played faster or slower at the
// same pitch, by SoundTouch.
#pragma once

#include "Platform/Audio/AudioOutput.h"

namespace platform {

// The samples at `rate` times their speed (0.75: a third longer), pitch unchanged. A rate of
// 1, or one that is not a positive number, returns the input.
Pcm timeStretch(const Pcm &pcm, double rate);

} // namespace platform
