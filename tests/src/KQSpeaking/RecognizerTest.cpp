/*
 * Drives the recogniser through whole turns with a fake microphone and a scripted decoder, so
 * timing and failures are under the test's control. A turn runs from start, through samples pushed
 * by the microphone, to stop, whose callback gets either the decoder's final words or, after a
 * timeout, the latest partial ones. Results need the event loop, so tests pump it with runUntil
 * before they look. The numbered texts "partialN" and "finalN" show which turn an answer belongs
 * to.
 */
#include "KQSpeaking/Recognizer.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <optional>
#include <vector>

#include "KQSpeaking/RecognizerFakes.h"
#include "support/EventLoop.h"

namespace kqspeaking {
namespace {

using namespace std::chrono_literals;
using testing::FakeMicrophone;
using testing::runUntil;
using testing::ScriptedDecoder;
using Words = Recognizer::Words;

std::vector<std::string> texts(const Words &words) {
    std::vector<std::string> out;
    for (const auto &word : words)
        out.push_back(word.text);
    return out;
}

// The recogniser owns both fakes. The raw pointers are kept for steering them and dangle once
// recognizer_ is reset, so a test must not touch them after that.
class RecognizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureCoreApp();
        auto decoder = std::make_unique<ScriptedDecoder>();
        auto microphone = std::make_unique<FakeMicrophone>();
        // Taken before the moves below, which leave the unique_ptrs empty.
        decoder_ = decoder.get();
        microphone_ = microphone.get();
        recognizer_.emplace(std::move(decoder), std::move(microphone));
    }

    // Waits for the partial words of the running turn to arrive.
    void speak() {
        // 4096 samples make four buffers of 1024, hence four level reports. A caller must have
        // started a turn, or the fake microphone has no receiver and delivers nothing.
        microphone_->speak(std::vector<float>(4096, 0.1f));
        runUntil([&] { return !recognizer_->latest().empty(); }, 10s);
        ASSERT_EQ(texts(recognizer_->latest()),
                  std::vector<std::string>{"partial" + std::to_string(decoder_->utterances)});
    }

    ScriptedDecoder *decoder_ = nullptr;
    FakeMicrophone *microphone_ = nullptr;
    std::optional<Recognizer> recognizer_;
};

// The level is (dBFS + 50) / 50, held at 0 from below. A constant 0.01 has an RMS of -40 dBFS,
// which gives 10 / 50 = 0.2; 0.001 is -60 dBFS and would be negative, so it gives 0. No samples
// must also give 0, not a logarithm of zero.
TEST(RecognizerLevel, MapsRmsOntoMinus50To0Dbfs) {
    struct Case {
        const char *name;
        std::vector<float> samples;
        double level;
    };
    // Alternating -1 and 1 has an RMS of exactly 1, which is 0 dBFS and the top of the scale.
    std::vector<float> square(1024);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = i % 2 ? 1.0f : -1.0f;
    const std::vector<Case> cases = {
        {"no samples", {}, 0.0},
        {"silence", std::vector<float>(1024, 0.0f), 0.0},
        {"full-scale square wave", square, 1.0},
        {"-40 dBFS", std::vector<float>(1024, 0.01f), 0.2},
        {"below -50 dBFS", std::vector<float>(1024, 0.001f), 0.0},
        {"-6 dBFS", std::vector<float>(1024, -0.5f), (20 * std::log10(0.5) + 50) / 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Recognizer::level(c.samples), c.level, 1e-6);
    }
}

TEST(RecognizerUnavailable, StartFailsWithoutDecoderOrMicrophone) {
    testsupport::ensureCoreApp();
    // The failure kind travels as a std::any in the error's detail. The cast throws if the detail
    // holds another type, so that too fails the test.
    auto failureOf = [](const foundation::Result<void> &result) {
        EXPECT_FALSE(result.has_value());
        return result ? std::nullopt
                      : std::optional(std::any_cast<Recognizer::Failure>(result.error().detail));
    };
    {
        SCOPED_TRACE("no decoder");
        Recognizer recognizer(nullptr, std::make_unique<FakeMicrophone>());
        EXPECT_EQ(failureOf(recognizer.start("hello")), Recognizer::Failure::unavailable);
        EXPECT_FALSE(recognizer.listening());
        EXPECT_FALSE(recognizer.onDevice());
    }
    {
        SCOPED_TRACE("no input device");
        auto microphone = std::make_unique<FakeMicrophone>();
        microphone->device = false;
        Recognizer recognizer(std::make_unique<ScriptedDecoder>(), std::move(microphone));
        EXPECT_EQ(failureOf(recognizer.start("hello")), Recognizer::Failure::unavailable);
        EXPECT_FALSE(recognizer.listening());
    }
}

TEST_F(RecognizerTest, MicrophoneErrorLeavesItIdle) {
    // The device is present but refuses to start, unlike the unavailable cases: the microphone's
    // own error text must reach the caller unchanged.
    microphone_->failure = foundation::Error{foundation::ErrorKind::Io, "busy", {}};
    const auto started = recognizer_->start("hello");
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().text, "busy");
    EXPECT_FALSE(recognizer_->listening());

    std::optional<Words> got;
    recognizer_->stop([&](Words words) { got = std::move(words); });
    // No event loop runs between stop and this check, so the callback has to be called from within
    // stop itself.
    ASSERT_TRUE(got) << "stop without a started turn answers at once";
    EXPECT_TRUE(got->empty());
}

TEST_F(RecognizerTest, TurnReportsLevelsAndReturnsFinalWords) {
    std::vector<double> levels;
    recognizer_->onLevel = [&](double level) { levels.push_back(level); };
    ASSERT_TRUE(recognizer_->start("hello"));
    EXPECT_TRUE(recognizer_->listening());
    speak();
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_NEAR(levels[0], 0.6, 1e-6); // 0.1 is -20 dBFS

    std::optional<Words> got;
    recognizer_->stop([&](Words words) { got = std::move(words); });
    EXPECT_FALSE(recognizer_->listening());
    // The fake clears its receiver in stop, so an empty one shows that the microphone was released
    // at once, before the final words came.
    EXPECT_FALSE(microphone_->running);
    const auto took = runUntil([&] { return got.has_value(); }, 5s);
    ASSERT_TRUE(got);
    EXPECT_LT(took, 1000ms);
    EXPECT_EQ(*got, (Words{{"final1", 0.1, 0.3}}));

    std::optional<Words> again;
    recognizer_->stop([&](Words words) { again = std::move(words); });
    ASSERT_TRUE(again) << "a second stop answers at once with the last turn's words";
    EXPECT_EQ(texts(*again), std::vector<std::string>{"final1"});
}

TEST_F(RecognizerTest, StopTimesOutWithTheLatestPartialWords) {
    recognizer_->setStopTimeout(200ms);
    // The final result needs 1500 ms but stop waits 200 ms, so the answer must be the partial
    // words. The upper bound of 1200 ms lies below the decoder's delay and proves that stop did
    // not wait for it; the lower bound of 150 ms leaves slack for a coarse timer.
    decoder_->finishDelayMs = 1500;
    ASSERT_TRUE(recognizer_->start("hello"));
    speak();
    std::optional<Words> got;
    recognizer_->stop([&](Words words) { got = std::move(words); });
    const auto took = runUntil([&] { return got.has_value(); }, 5s);
    ASSERT_TRUE(got);
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 1200ms);
    EXPECT_EQ(texts(*got), std::vector<std::string>{"partial1"});
}

// On a busy machine the decoder falls behind the microphone: the stop timeout must not cut off
// audio that was heard before the stop and is still being decoded.
TEST_F(RecognizerTest, StopWaitsForHeardAudioTheDecoderIsStillCatchingUpWith) {
    recognizer_->setStopTimeout(300ms);
    decoder_->feedDelayMs = 50;
    ASSERT_TRUE(recognizer_->start("hello"));
    microphone_->speak(std::vector<float>(12 * 1024, 0.1f)); // twice the timeout to decode
    std::optional<Words> got;
    recognizer_->stop([&](Words words) { got = std::move(words); });
    runUntil([&] { return got.has_value(); }, 20s);
    ASSERT_TRUE(got);
    // Twelve buffers at 50 ms take about 600 ms against a timeout of 300 ms. The full count shows
    // that no heard audio was cut off, and "final1" that the answer was not the timeout's partial
    // one.
    EXPECT_EQ(decoder_->fed, 12 * 1024);
    EXPECT_EQ(texts(*got), std::vector<std::string>{"final1"});
}

// Leaving the screen while the decoder is behind: the audio still waiting is dropped, so the
// recogniser's end waits at most for the buffer being decoded, not for the whole backlog.
TEST_F(RecognizerTest, ItsEndDropsTheAudioStillWaitingToBeDecoded) {
    decoder_->feedDelayMs = 50;
    ASSERT_TRUE(recognizer_->start("hello"));
    microphone_->speak(std::vector<float>(40 * 1024, 0.1f)); // two seconds to decode
    // Copies the shared pointer, because the reset below destroys the decoder and its own counters
    // with it.
    const auto fed = decoder_->fedSoFar;
    recognizer_.reset();
    EXPECT_LT(*fed, 40 * 1024);
}

// A decoder that makes no progress still lets the stop end after its timeout.
TEST_F(RecognizerTest, StopEndsWhileTheDecoderIsStuck) {
    recognizer_->setStopTimeout(200ms);
    ASSERT_TRUE(recognizer_->start("hello"));
    speak();
    // Set after speak(), so partial words already exist to fall back on. The buffer sent next then
    // blocks inside feed.
    decoder_->held = true;
    microphone_->speak(std::vector<float>(1024, 0.1f));
    std::optional<Words> got;
    recognizer_->stop([&](Words words) { got = std::move(words); });
    runUntil([&] { return got.has_value(); }, 20s);
    // Must be released before the fixture goes away: the recogniser's end waits for the buffer
    // being decoded, and feed would loop for good while held.
    decoder_->held = false;
    ASSERT_TRUE(got) << "no answer while the decoder was stuck";
    EXPECT_EQ(texts(*got), std::vector<std::string>{"partial1"});
}

TEST_F(RecognizerTest, NewTurnCancelsThePreviousTurn) {
    // Turn 1 stops with a slow final result; turn 2 starts and stops before that result comes.
    decoder_->finishDelayMs = 300;
    recognizer_->setStopTimeout(400ms);
    ASSERT_TRUE(recognizer_->start("one"));
    speak();
    std::optional<Words> first;
    recognizer_->stop([&](Words words) { first = std::move(words); });

    ASSERT_TRUE(recognizer_->start("two"));
    // Checked without pumping the event loop, so start itself has to answer the old callback. Turn
    // 1 has no final words yet and gets its partial ones.
    ASSERT_TRUE(first) << "starting a turn answers the pending stop";
    EXPECT_EQ(texts(*first), std::vector<std::string>{"partial1"});

    // Both slow results may have to finish one after the other, about 600 ms together. The earlier
    // 400 ms could run out first and give "partial2", so the limit is raised.
    recognizer_->setStopTimeout(3000ms);
    std::optional<Words> second;
    recognizer_->stop([&](Words words) { second = std::move(words); });
    runUntil([&] { return second.has_value(); }, 5s);
    ASSERT_TRUE(second);
    EXPECT_EQ(texts(*second), std::vector<std::string>{"final2"})
        << "turn 1's late final result must not end turn 2";
}

TEST_F(RecognizerTest, OldStopTimerDoesNotEndTheNextTurn) {
    // Turn 1 times out at 200 ms; turn 2 starts before that and stops later with a slow result.
    decoder_->finishDelayMs = 0;
    recognizer_->setStopTimeout(200ms);
    ASSERT_TRUE(recognizer_->start("one"));
    // Arms a 200 ms timer for turn 1 that is still pending when turn 2 starts.
    recognizer_->stop([](Words) {});
    ASSERT_TRUE(recognizer_->start("two"));
    speak();
    decoder_->finishDelayMs = 500;
    recognizer_->setStopTimeout(3000ms);
    std::optional<Words> second;
    recognizer_->stop([&](Words words) { second = std::move(words); });
    const auto took = runUntil([&] { return second.has_value(); }, 5s);
    ASSERT_TRUE(second);
    // Turn 2's result takes 500 ms. Had the old timer ended it, the answer would have come at
    // around 200 ms with "partial2".
    EXPECT_GE(took, 400ms);
    EXPECT_EQ(texts(*second), std::vector<std::string>{"final2"});
}

TEST_F(RecognizerTest, ReleasedRecognizerReceivesNothing) {
    decoder_->finishDelayMs = 200;
    ASSERT_TRUE(recognizer_->start("hello"));
    speak();
    bool called = false;
    recognizer_->stop([&](Words) { called = true; });
    recognizer_.reset(); // waits for the decoder; its result then has nowhere to go
    // The condition is never true, so the loop runs for the full 100 ms and gives a queued result
    // the chance to be delivered wrongly.
    runUntil([] { return false; }, 100ms);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace kqspeaking
