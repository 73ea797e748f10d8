// Recorded speech through the real recogniser (pocketsphinx, en-US) and the grader.
#include "KQSpeaking/Recognizer.h"
#include "KQSpeaking/SpeechGrader.h"

#include <gtest/gtest.h>

#include "KQSpeaking/RecognizerFakes.h"
#include "support/EventLoop.h"
#include "support/SpokenAudio.h"

namespace kqspeaking {
namespace {

using namespace std::chrono_literals;

// Reads `spoken` aloud into a recogniser and returns what it heard.
Recognizer::Words recognise(const std::string &spoken, const std::string &hint) {
    const std::vector<std::int16_t> audio = testsupport::spokenAudio16k(spoken);
    EXPECT_FALSE(audio.empty()) << "espeak-ng or sox failed";
    // Dividing by 32768 maps the 16-bit range onto -1 up to just below 1, the float form the
    // microphone interface delivers.
    std::vector<float> samples(audio.size());
    for (std::size_t i = 0; i < audio.size(); ++i)
        samples[i] = float(audio[i]) / 32768.0f;

    auto decoder = platform::pocketsphinxDecoder();
    EXPECT_TRUE(decoder) << (decoder ? "" : decoder.error().describe());
    // The decoder is dereferenced below, so a failed load has to leave here; EXPECT_TRUE alone
    // would let the code run on.
    if (!decoder)
        return {};
    auto microphone = std::make_unique<testing::FakeMicrophone>();
    // Stays valid because the recogniser, which takes ownership, lives until this function
    // returns.
    auto *mic = microphone.get();
    Recognizer recognizer(std::move(*decoder), std::move(microphone));
    EXPECT_TRUE(recognizer.start(hint));
    // The fake pushes the whole recording at once, far faster than speech. The decoder lags
    // behind, and stop has to wait for the backlog, hence the long limit below.
    mic->speak(samples);
    std::optional<Recognizer::Words> heard;
    recognizer.stop([&](Recognizer::Words words) { heard = std::move(words); });
    testing::runUntil([&] { return heard.has_value(); }, 60s);
    EXPECT_TRUE(heard);
    return heard.value_or(Recognizer::Words{});
}

std::string joined(const Recognizer::Words &words) {
    std::string out;
    for (const auto &word : words)
        out += word.text + " ";
    return out;
}

TEST(SpokenPhrase, ReadingTheTargetGradesWell) {
    testsupport::ensureCoreApp();
    const std::string target = "I agree with you";
    const auto heard = recognise(target, target);
    SCOPED_TRACE("heard: " + joined(heard));
    const auto result = SpeechGrader::grade(target, heard);
    // The target has four words, so 75 allows for one that the recogniser gets wrong.
    EXPECT_GE(result.score, 75);
    ASSERT_FALSE(heard.empty());
    EXPECT_GT(result.wpm, 0);
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_GE(heard[i].at, heard[i - 1].at) << "words come in spoken order";
}

TEST(SpokenPhrase, ReadingSomethingElseGradesBadly) {
    testsupport::ensureCoreApp();
    // The hint must not make every reading sound like the target.
    const std::string target = "I agree with you";
    const auto heard = recognise("the weather is very cold today", target);
    SCOPED_TRACE("heard: " + joined(heard));
    // Without this check, hearing nothing would score 0 and pass as a bad reading.
    EXPECT_FALSE(heard.empty());
    // At most one of the four target words may match by chance.
    EXPECT_LE(SpeechGrader::grade(target, heard).score, 25);
}

} // namespace
} // namespace kqspeaking
