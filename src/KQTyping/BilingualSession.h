#pragma once
// One bilingual sentence exercise: the answer is cut into chunks, each typed in English, in
// Vietnamese, or in both (either order). English chunks go through one typing session holding
// every chunk as a segment; Vietnamese chunks through one chunk state each.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "KQTyping/Session.h"
#include "KQTyping/VietnameseChunk.h"
#include "KQTyping/VietnameseComposer.h"

namespace kqtyping {

struct BilingualChunkInput {
    std::string vi;
    std::string en;
    std::string punctAfter; // punctuation that follows the chunk in the sentence
    bool operator==(const BilingualChunkInput &) const = default;
};

// All three keys required; unknown keys ignored. Reading failures throw nlohmann::json::exception.
void to_json(nlohmann::json &j, const BilingualChunkInput &c);
void from_json(const nlohmann::json &j, BilingualChunkInput &c);

// The kit's own spelling: "viFirst", "enFirst".
enum class BilingualOrder { viFirst, enFirst };
std::string_view rawValue(BilingualOrder order);
std::optional<BilingualOrder> bilingualOrderFromRaw(std::string_view raw);
void to_json(nlohmann::json &j, BilingualOrder order);
void from_json(const nlohmann::json &j, BilingualOrder &order);

struct BilingualStep {
    int chunkIdx = 0;
    bool isEnglish = true;
    std::string text;
    std::string punctAfter;
    bool operator==(const BilingualStep &) const = default;
};

// Four-level hints 0..3 (none, word length, first letter, whole word) and the session's 0..5.
namespace HintScaleV2 {
int toSessionHint(int level);
int fromSessionHint(int level);
} // namespace HintScaleV2

class BilingualSession {
public:
    BilingualSession(std::string exerciseID, std::vector<BilingualChunkInput> chunks,
                     bool bilingualEnabled, BilingualOrder order, int mastery, int hintV2,
                     VietnameseInputMethod viMethod);
    // One Vietnamese text alone.
    BilingualSession(std::string_view vietnameseOnly, VietnameseInputMethod viMethod);

    const std::string &exerciseID() const { return exerciseID_; }
    const std::vector<BilingualChunkInput> &chunks() const { return chunks_; }
    const std::vector<BilingualStep> &steps() const { return steps_; }
    int stepIndex() const { return stepIndex_; }
    bool done() const { return done_; }
    int hintV2() const { return hintV2_; }
    int mastery() const { return mastery_; }
    VietnameseInputMethod viMethod;

    Step type(std::string_view ch, double now);
    // Text committed by a system input method, after a number of backspaces.
    Step typeNative(std::string_view text, int backspaces, double now);
    void deleteBackward();
    void skipExercise();
    void setHintV2(int level);
    void markShown(double now);
    std::string expectedCharForCurrent() const;
    std::optional<std::string> nextKey(bool highlightEnabled) const;
    std::vector<Char> chars(int step) const;
    Calc calc(double now) const;

    std::optional<BilingualStep> activeStep() const;
    int effectiveSessionHint() const;
    std::int64_t totalErrors() const;
    std::int64_t totalOkKeys() const;
    std::int64_t totalKeys() const;

private:
    BilingualSession(std::string exerciseID, std::vector<BilingualChunkInput> chunks, int mastery,
                     int hintV2, VietnameseInputMethod viMethod, Session en);
    bool validStep(int k) const { return k >= 0 && k < int(steps_.size()); }
    bool englishOn(int chunk) const; // the English session is running on this chunk
    void passOverComplete();
    void advance(double now);
    void backspace();

    std::string exerciseID_;
    std::vector<BilingualChunkInput> chunks_;
    std::vector<BilingualStep> steps_;
    int stepIndex_ = 0;
    bool done_ = false;
    int hintV2_ = 0;
    int mastery_ = 1;
    Session enSession_;
    std::map<int, VietnameseChunkState> viStates_;
    Stats viStats_;
    bool pendingEnglishBackspace_ = false;
};

} // namespace kqtyping
