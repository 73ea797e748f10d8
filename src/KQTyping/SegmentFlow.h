#pragma once
// What happens around a typed segment: waiting for the end of speech, the speech rates, the
// transition after a segment, and the word-wise check of a typed Vietnamese meaning.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUuid>

#include "Foundation/Scheduler.h"

namespace kqtyping {

// Lets a caller start speaking and wait for that speech to end, with a safety timeout in case
// the end is never reported. A newer request or cancel() ends the older wait with false.
// Main thread only.
class SpeechGate {
public:
    explicit SpeechGate(
        std::shared_ptr<foundation::Scheduler> scheduler = foundation::eventLoopScheduler());
    ~SpeechGate();
    SpeechGate(const SpeechGate &) = delete;
    SpeechGate &operator=(const SpeechGate &) = delete;

    // `safetyTimeout` is in seconds. `start` receives the new token, starts the speech that will be
    // finished with it and says whether anything was started. `done` is called exactly once: with
    // the `completed` of the finish that ends the wait; true after the safety timeout or when
    // nothing was started; false when cancelled, superseded, or finished before the wait began.
    void wait(double safetyTimeout, const std::function<bool(const QUuid &)> &start,
              std::function<void(bool)> done);
    // Ends the wait of `token`; ignored unless it is the active token.
    void finish(const QUuid &token, bool completed);
    void cancel();
    bool isWaiting() const { return !activeToken_.isNull(); }
    // The token of the wait in progress; null when idle.
    const QUuid &activeToken() const { return activeToken_; }

private:
    std::shared_ptr<foundation::Scheduler> scheduler_;
    QUuid activeToken_;
    std::function<void(bool)> continuation_;
    std::unique_ptr<foundation::Scheduler::Handle> safetyTask_;
};

namespace SpeechRatePolicy {
float englishRate(double multiplier);
float vietnameseRate(double multiplier);
// Longest time in seconds that speaking the text may reasonably take.
double safetyCeiling(std::string_view text, double multiplier);
} // namespace SpeechRatePolicy

struct SegmentTransition {
    enum class Kind { typeMeaning, pause, waitSpeech };
    Kind kind = Kind::pause;
    std::string meaning; // typeMeaning
    double seconds = 0;  // pause

    static SegmentTransition typeMeaning(std::string meaning) {
        return {Kind::typeMeaning, std::move(meaning), 0};
    }
    static SegmentTransition pause(double seconds) { return {Kind::pause, {}, seconds}; }
    static SegmentTransition waitSpeech() { return {Kind::waitSpeech, {}, 0}; }

    static SegmentTransition next(bool skipped, bool typeMeaning,
                                  const std::optional<std::string> &meaningVi, bool autoPlay);
    bool operator==(const SegmentTransition &) const = default;
};

namespace Meaning {
struct Check {
    bool done = false;
    bool ok = false;
    bool operator==(const Check &) const = default;
};
// Lower-cased, decomposed words with the tone marks moved to the end of each word, so either
// placement of the tone mark gives the same word.
std::vector<std::string> words(std::string_view text);
// A half-typed last word (the text ends in a letter or number) still counts as correct.
Check check(std::string_view typed, std::string_view target);
} // namespace Meaning

} // namespace kqtyping
