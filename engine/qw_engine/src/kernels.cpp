/*
 * Runs a multiple-choice quiz, a one-time self rating and a two-language typing exercise. The quiz
 * fixes its options and right answer when built; choose() accepts one answer, after which view()
 * reveals the rest. In the bilingual exercise keys go to the current part, and the caller hands
 * the outcome to after(), which moves on once that part is finished.
 */
#include "qw/kernels.h"

#include "qw/white_space.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace qw {

QuizKernel::QuizKernel(const Item &item, const std::vector<Item> &pool, std::size_t option_count,
                       Rng rng)
    : prompt_(item.en) {
    const std::string_view vi = trim_white_space(item.vi);
    const std::string_view en = trim_white_space(item.en);

    std::vector<const Item *> candidates;
    for (const Item &p : pool) {
        const std::string_view pvi = trim_white_space(p.vi);
        // An option with the item's meaning or its English text could pass for a second right
        // answer, so both are left out.
        if (p.itemRef != item.itemRef && !pvi.empty() && pvi != vi && trim_white_space(p.en) != en)
            candidates.push_back(&p);
    }
    // With distinct itemRefs, a fixed order makes the draw depend on rng and not on the order of
    // the pool. It also decides which of several equal meanings survives below: the lowest
    // itemRef.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Item *a, const Item *b) { return a->itemRef < b->itemRef; });
    std::unordered_set<std::string_view> meanings; // views into `pool`
    std::erase_if(candidates,
                  [&](const Item *p) { return !meanings.insert(trim_white_space(p->vi)).second; });
    rng.shuffle(candidates);

    // Guards the unsigned subtraction: 4 options need 3 distractors, while 0 and 1 need none. A
    // small pool yields fewer options.
    const std::size_t distractors = option_count > 1 ? option_count - 1 : 0;
    if (candidates.size() > distractors)
        candidates.resize(distractors);
    options_.reserve(candidates.size() + 1);
    for (const Item *p : candidates)
        options_.push_back(*p);
    options_.push_back(item);
    rng.shuffle(options_);

    // Always found, since the item was just added, and no distractor shares its itemRef. Ids count
    // from 1, so 0 is never a valid choice.
    const auto it = std::find_if(options_.begin(), options_.end(),
                                 [&](const Item &o) { return o.itemRef == item.itemRef; });
    correct_ = static_cast<std::uint32_t>(it - options_.begin()) + 1;
}

QuizView QuizKernel::view() const {
    QuizView v;
    v.prompt = prompt_;
    v.options.reserve(options_.size());
    for (std::size_t k = 0; k < options_.size(); ++k) {
        QuizOptionView o;
        o.id = static_cast<std::uint32_t>(k) + 1;
        o.vi = options_[k].vi;
        // Until an answer is taken, the fields that would give it away keep their defaults.
        if (answered_) {
            o.en = options_[k].en;
            o.ipa = options_[k].ipa;
            o.is_correct = o.id == correct_;
        }
        v.options.push_back(std::move(o));
    }
    if (answered_)
        v.chosen = chosen_;
    return v;
}

QuizChoice QuizKernel::choose(std::uint32_t n) {
    if (n == 0 || answered_ || n > options_.size())
        return QuizChoice::NotAccepted;
    answered_ = true;
    chosen_ = n;
    return n == correct_ ? QuizChoice::Correct : QuizChoice::Wrong;
}

bool SelfRateKernel::choose(std::uint8_t rating) {
    if (chosen_ || rating < 1 || rating > 5)
        return false;
    chosen_ = true;
    rating_ = rating;
    return true;
}

// Agrees within one step: rating 4 fits stages 3, 4 and 5. Signed ints let the difference go below
// zero.
bool self_rate_agrees(std::uint8_t rating, MasteryStage stage) {
    const int diff = static_cast<int>(rating) - static_cast<int>(stage.value());
    return diff > -2 && diff < 2;
}

SegInput english_segment(const Item &item) {
    return SegInput(item.en, item.marks.value_or(std::vector<LessonMark>{}));
}

BilingualKernel::BilingualKernel(const Item &item, BilingualOrder order,
                                 const TypingPolicy &en_policy, const TypingPolicy &vi_policy,
                                 HintLevel hint) {
    TypingKernel en_part({english_segment(item)}, en_policy, hint);
    TypingKernel vi_part = TypingKernel::single(item.vi, vi_policy, hint);
    parts_.reserve(2);
    if (order == BilingualOrder::ViFirst) {
        parts_.push_back(std::move(vi_part));
        parts_.push_back(std::move(en_part));
    } else {
        parts_.push_back(std::move(en_part));
        parts_.push_back(std::move(vi_part));
    }
    skip_done();
}

TypingKernel *BilingualKernel::current_mut() {
    return done() ? nullptr : &parts_[current_];
}

const TypingKernel *BilingualKernel::current() const {
    return done() ? nullptr : &parts_[current_];
}

std::vector<std::vector<CharCell>> BilingualKernel::rows() const {
    std::vector<std::vector<CharCell>> out;
    out.reserve(parts_.size());
    for (const TypingKernel &k : parts_)
        out.push_back(k.cells());
    return out;
}

void BilingualKernel::skip() {
    // Starts at current_, so parts already finished keep their results.
    for (std::size_t i = current_; i < parts_.size(); ++i)
        parts_[i].skip();
    current_ = parts_.size();
}

void BilingualKernel::after(const KeyOutcome &outcome) {
    if (outcome.kind != KeyOutcome::Kind::Accepted || !outcome.seg_done)
        return;
    // advance() must come before skip_done(), which only passes parts marked finished.
    if (TypingKernel *k = current_mut())
        k->advance();
    skip_done();
}

void BilingualKernel::skip_done() {
    // A loop, because the part after a finished one may be finished too.
    while (current_ < parts_.size() && parts_[current_].finished)
        ++current_;
}

void BilingualKernel::set_hint(HintLevel h) {
    for (std::size_t i = current_; i < parts_.size(); ++i)
        parts_[i].set_hint(h);
    // A lower hint can fill in a part made only of punctuation.
    skip_done();
}

} // namespace qw
