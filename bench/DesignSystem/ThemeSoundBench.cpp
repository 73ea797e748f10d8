// Synthesizing a theme sound (target: under 2 ms) and the key click's way from the call to the
// first samples handed to the sound device (target: under 20 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

#include "DesignSystem/ThemeFX.h"
#include "DesignSystem/ThemeSound.h"
#include "Platform/Audio/AudioOutput.h"
#include "DesignSystem/KeyClickPlayer.h"

namespace ThemeSound = designsystem::ThemeSound;

namespace {

// The row order matters: range(0) of the synthesis benchmark indexes this array, and its argument
// range 0 to 8 fits exactly nine entries.
const char *const kThemes[] = {"liquid_glass", "future",        "hyper_future",
                               "bold_stroke",  "ink_wash",      "terminal",
                               "marshmallow",  "grid_notebook", "pixel_8bit"};
const char *const kEvents[] = {"key", "correct", "wrong"};

// Each pass works out the notes of the event and renders them to samples anew. The voice and the
// event name are fetched before the loop, so neither is timed.
void BM_SynthesizeThemeSound(benchmark::State &state) {
    const ThemeSound::Voice voice = *designsystem::ThemeFX::of(kThemes[state.range(0)]).sound;
    const std::string event = kEvents[state.range(1)];
    state.SetLabel(voice.id + "/" + event);
    for (auto _ : state) {
        auto pcm = ThemeSound::pcmSamples(voice, ThemeSound::notes(voice, event));
        benchmark::DoNotOptimize(pcm.data());
    }
}
// Nine themes times three events give 27 cases. A theme added to kThemes is not measured until the
// upper bound 8 is raised with it.
BENCHMARK(BM_SynthesizeThemeSound)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// Timed by hand from the call to the first samples, because the device takes them outside the
// calling code and the pause between passes must not count.
void BM_KeyClickToFirstSamples(benchmark::State &state) {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    // Static, since the library may call this function more than once and Qt keeps references to
    // argc and argv for as long as the application lives.
    static QCoreApplication app(argc, argv);
    auto output = platform::defaultAudioOutput();
    if (!output->start()) {
        state.SkipWithError("no sound device");
        return;
    }
    studyviews::KeyClickPlayer player(4, output);
    const ThemeSound::Voice voice = *designsystem::ThemeFX::of("liquid_glass").sound;
    ThemeSound::buffers(voice, "key"); // built once, before the first key
    auto channel = output->openChannel();
    for (auto _ : state) {
        std::atomic<bool> started{false};
        const auto t0 = std::chrono::steady_clock::now();
        // What ThemeSound::play hands the player, with the hook that sees the first samples.
        ThemeSound::play(voice, "key", 0.4f, player);
        // The same click buffer goes to a second channel, whose callback sets the flag. The
        // release store pairs with the acquire load below, so the waiting thread sees it.
        channel->schedule(ThemeSound::buffers(voice, "key")[0], {},
                          [&] { started.store(true, std::memory_order_release); });
        // The flag belongs to this pass and is captured by reference, so the pass must not end
        // before the callback has set it.
        while (!started.load(std::memory_order_acquire))
            std::this_thread::yield();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        QCoreApplication::processEvents();
        // The pause comes after t1 and so stays out of the reported time.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}
BENCHMARK(BM_KeyClickToFirstSamples)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

} // namespace
