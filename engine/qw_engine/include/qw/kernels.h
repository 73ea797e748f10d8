#pragma once

// State holders of the non-plain steps of a study session:
// - QuizKernel: a multiple-choice step (pick the Vietnamese meaning of the English prompt); its
//   options are drawn from the quiz pool with the caller's seeded generator, so equal seeds give
//   equal options in equal order;
// - SelfRateKernel: a self-rating step's single rating 1..5;
// - BilingualKernel: a bilingual typing step, two typing kernels (the meaning and the English
//   text) typed one after the other in the configured order.
// Texts are compared byte for byte after trimming Unicode White_Space at both ends. Nothing here
// fails: a choice or rating that does not apply is simply not accepted.

#include "qw/lesson_doc.h"
#include "qw/levels.h"
#include "qw/rng.h"
#include "qw/study_config.h"
#include "qw/study_records.h"
#include "qw/typing_kernel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qw {

enum class QuizChoice : std::uint8_t { NotAccepted, Correct, Wrong };

class QuizKernel {
public:
    // Options: up to option_count - 1 distractors from `pool` (other references, a meaning that
    // is not blank and differs from the item's, an English text that differs from the item's;
    // by reference order, the first of equal meanings), shuffled, then the item itself, and
    // the whole list shuffled again with the same generator.
    QuizKernel(const Item &item, const std::vector<Item> &pool, std::size_t option_count, Rng rng);

    // Before the answer only the meanings show; afterwards English, IPA and correctness too.
    QuizView view() const;
    // Accepted when 1 <= n <= the number of options and nothing was chosen yet.
    QuizChoice choose(std::uint32_t n);
    bool answered() const { return answered_; }

    const std::string &prompt() const { return prompt_; }
    const std::vector<Item> &options() const { return options_; }
    std::uint32_t chosen() const { return chosen_; }   // 1-based; 0 before the answer
    std::uint32_t correct() const { return correct_; } // 1-based position of the item

private:
    std::string prompt_;
    std::vector<Item> options_;
    bool answered_ = false;
    std::uint32_t chosen_ = 0;
    std::uint32_t correct_ = 0;
};

class SelfRateKernel {
public:
    // Accepted once, for a rating 1..5.
    bool choose(std::uint8_t rating);
    bool chosen() const { return chosen_; }
    std::uint8_t rating() const { return rating_; }

private:
    bool chosen_ = false;
    std::uint8_t rating_ = 0;
};

// The learner's rating agrees with the item's stage when they differ by less than 2.
bool self_rate_agrees(std::uint8_t rating, MasteryStage stage);

// The item's "en" as one segment to type, with the item's marks.
SegInput english_segment(const Item &item);

class BilingualKernel {
public:
    // The English part types the item's "en" with its marks under `en_policy`, the Vietnamese
    // part its "vi" under `vi_policy`; both start at `hint`. Parts that are done at once are
    // passed over, so a kernel may be done from the start.
    BilingualKernel(const Item &item, BilingualOrder order, const TypingPolicy &en_policy,
                    const TypingPolicy &vi_policy, HintLevel hint);

    // The part being typed; nullptr once every part is done.
    TypingKernel *current_mut();
    const TypingKernel *current() const;
    std::size_t current_index() const { return current_; }
    bool done() const { return current_ >= parts_.size(); }

    // The cells of each part, in part order.
    std::vector<std::vector<CharCell>> rows() const;

    // Marks the rest skipped: every part from the current one on.
    void skip();
    // After a key of the current part: an accepted key that completed the segment moves that
    // part on, then finished parts are passed over. Other outcomes change nothing.
    void after(const KeyOutcome &outcome);
    // Passes over finished parts.
    void skip_done();
    // Sets the hint of the current part and those after it; parts already typed keep theirs.
    void set_hint(HintLevel h);

    std::vector<TypingKernel> &parts() { return parts_; }
    const std::vector<TypingKernel> &parts() const { return parts_; }

private:
    std::vector<TypingKernel> parts_; // always two
    std::size_t current_ = 0;
};

} // namespace qw
