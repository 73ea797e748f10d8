// Recognition speed on recorded speech, as the recogniser drives the decoder: 1024-sample
// buffers, the partial words after every fourth (arg 1), the final words at the end. The "rtf"
// counter is the real-time factor (decoding time / audio time), "rtf_cpu" the same in CPU time
// of the decoding thread; the target is below 0.5.
#include <benchmark/benchmark.h>

#include <ctime>

#include "KQSpeaking/SpeechGrader.h"
#include "Platform/Speech/SpeechDecoder.h"
#include "support/SpokenAudio.h"

namespace {

void BM_RecognizeSpokenPhrase(benchmark::State &state) {
    static const std::vector<std::int16_t> audio = testsupport::spokenAudio16k(
        "I agree with you. Could you tell me the way to the station, please?");
    auto decoder = platform::pocketsphinxDecoder();
    if (audio.empty() || !decoder) {
        state.SkipWithError("no recorded speech or no speech model");
        return;
    }
    std::vector<platform::RecognizedWord> words;
    const auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double cpuStart = cpuSeconds();
    for (auto _ : state) {
        (*decoder)->begin();
        for (std::size_t at = 0; at < audio.size(); at += 1024) {
            const std::size_t n = std::min<std::size_t>(1024, audio.size() - at);
            (*decoder)->feed(std::span(audio.data() + at, n));
            if (state.range(0) && (at / 1024) % 4 == 3)
                benchmark::DoNotOptimize((*decoder)->partial());
        }
        words = (*decoder)->finish();
    }
    const double seconds = double(audio.size()) / platform::SpeechDecoder::sampleRate;
    state.counters["audio_s"] = seconds;
    // Decoding time on this thread's CPU, steadier than wall time on a busy machine.
    state.counters["rtf_cpu"] = (cpuSeconds() - cpuStart) / (seconds * double(state.iterations()));
    std::string heard;
    for (const auto &word : words)
        heard += (heard.empty() ? "" : " ") + word.text;
    state.SetLabel(heard);
    state.counters["rtf"] = benchmark::Counter(
        seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognizeSpokenPhrase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GradePhrase(benchmark::State &state) {
    using kqspeaking::SpeechGrader::Heard;
    const std::vector<Heard> heard = {
        {"could", 0.1, 0.2}, {"you", 0.3, 0.1}, {"tell", 0.5, 0.2},
        {"me", 0.7, 0.1},    {"a", 0.9, 0.1},   {"way", 1.0, 0.2},
        {"to", 1.2, 0.1},    {"the", 1.3, 0.1}, {"stations", 1.4, 0.5}};
    for (auto _ : state)
        benchmark::DoNotOptimize(kqspeaking::SpeechGrader::grade(
            "Could you tell me the way to the station, please?", heard));
}
BENCHMARK(BM_GradePhrase);

} // namespace
