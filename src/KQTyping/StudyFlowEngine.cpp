/*
 * Decides whether a typing item gets a multiple-choice meaning question, builds that question and
 * folds the answer into the item's memory record. shouldQuiz looks up the mastery rule and
 * compares the caller's roll with its ratio; makeQuestion collects distractors that differ by
 * normalized meaning and shuffles them with the target. No state is kept between calls:
 * configuration, random source and record come in as arguments, and results go back by value.
 */
#include "KQTyping/StudyFlowEngine.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QRandomGenerator>

#include "KQTyping/UnicodeText.h"

namespace kqtyping::StudyFlowEngine {
namespace {

// Key for comparing meanings, not for display: case, outer white space and the width of inner gaps
// stop mattering, so "Con  mèo " and "con mèo" count as one meaning.
std::string normalizeMeaning(const std::string &text) {
    const std::string folded = unicode::lower(unicode::trim(unicode::nfc(text)));
    std::string out, word;
    for (char32_t c : unicode::scalars(folded)) {
        if (unicode::isWhiteSpace(c)) {
            if (!word.empty())
                out += (out.empty() ? "" : " ") + word;
            word.clear();
        } else {
            word += unicode::fromScalar(c);
        }
    }
    if (!word.empty())
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// Uniform in [0, bound) by rejection, so no index is favoured.
std::uint64_t below(std::uint64_t bound, const RandomSource &random) {
    // The limit is a multiple of bound, so each remainder has the same number of accepted draws.
    // For bound 10 the top six 64-bit values are redrawn. The bound must not be 0; shuffle passes
    // 2 or more.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t r;
    do
        r = random();
    while (r >= limit);
    return r % bound;
}

// Fisher-Yates from the back: each position swaps with one at or before it, itself included. Lists
// of zero or one item draw nothing.
template <class T> void shuffle(std::vector<T> &items, const RandomSource &random) {
    for (std::size_t k = items.size(); k > 1; --k)
        std::swap(items[k - 1], items[below(k, random)]);
}

} // namespace

RandomSource systemRandom() {
    return [] { return QRandomGenerator::system()->generate64(); };
}

// Picks the tightest rule that still covers the mastery. With limits 5, 0 and 2, mastery 1 gets
// the rule for 2, and mastery 6 gets none. Among equal limits the first one configured wins,
// because the sort is stable.
std::optional<StudyFlowRule> rule(std::int64_t mastery, const StudyFlowConfig &config) {
    std::vector<StudyFlowRule> rules = config.combineQuizWithTyping.rules;
    std::stable_sort(
        rules.begin(), rules.end(),
        [](const StudyFlowRule &a, const StudyFlowRule &b) { return a.maxMastery < b.maxMastery; });
    for (const StudyFlowRule &r : rules)
        if (r.maxMastery >= mastery)
            return r;
    return std::nullopt;
}

bool shouldQuiz(const StudyFlowConfig &config, const std::string &skill, std::int64_t mastery,
                bool enabled, bool hasVi, std::int64_t poolCount, bool isRetry, double roll) {
    const CombineQuizConfig &q = config.combineQuizWithTyping;
    if (!enabled || !hasVi || isRetry)
        return false;
    if (poolCount < q.minPoolSize)
        return false;
    if (std::find(q.eligibleSkills.begin(), q.eligibleSkills.end(), skill) ==
        q.eligibleSkills.end())
        return false;
    const auto r = rule(mastery, config);
    if (!r)
        return false;
    const bool hasQuizStep = std::find(r->steps.begin(), r->steps.end(), "quiz") != r->steps.end();
    return hasQuizStep && r->quizRatio > 0 && roll < r->quizRatio; // NaN gives false
}

std::optional<QuizQuestion> makeQuestion(const Seg &target, const std::vector<Seg> &pool,
                                         const std::vector<std::vector<Seg>> &fallbackPools,
                                         std::int64_t optionCount, std::int64_t minPoolSize,
                                         const std::string &direction, const RandomSource &random) {
    const std::string targetVi = unicode::trim(target.vi.value_or(""));
    if (targetVi.empty())
        return std::nullopt;
    // One stop count for both tests below, so an option count of 1 (or less) asks for exactly
    // one distractor, as 2 does.
    const std::size_t wanted = std::size_t(std::max<std::int64_t>(1, optionCount - 1));

    // Seeding the set with the target's meaning keeps a synonym entry from appearing as a wrong
    // option.
    std::set<std::string> seen{normalizeMeaning(targetVi)};
    std::vector<const Seg *> distractors;
    std::vector<const std::vector<Seg> *> pools{&pool};
    for (const auto &p : fallbackPools)
        pools.push_back(&p);
    for (const std::vector<Seg> *p : pools) {
        std::vector<const Seg *> order;
        for (const Seg &s : *p)
            order.push_back(&s);
        // Shuffling inside each pool varies the picks, while a later pool is still used only when
        // the earlier ones run short.
        shuffle(order, random);
        for (const Seg *s : order) {
            const std::string meaning = unicode::trim(s->vi.value_or(""));
            if (meaning.empty() || !seen.insert(normalizeMeaning(meaning)).second)
                continue;
            distractors.push_back(s);
            if (distractors.size() >= wanted)
                break;
        }
        if (distractors.size() >= wanted)
            break;
    }
    // The 1 is the correct option. With a minimum of 4, two distractors make 3 and no question is
    // built; fewer than wanted are accepted once the minimum is met.
    if (std::int64_t(distractors.size()) + 1 < minPoolSize)
        return std::nullopt;

    std::vector<QuizOption> options{{0, target.en, targetVi, target.ipa, true}};
    for (const Seg *s : distractors)
        options.push_back({0, s->en, unicode::trim(s->vi.value_or("")), s->ipa, false});
    shuffle(options, random);
    // Ids are given after the shuffle, so they equal the final positions and do not reveal the
    // correct option.
    for (std::size_t k = 0; k < options.size(); ++k)
        options[k].id = std::int64_t(k);
    return QuizQuestion{target.en, targetVi, target.ipa, target.ref, direction, std::move(options)};
}

// A right answer raises m to 1 at most, never lowers it, and does nothing once prevMastery has
// reached the cap. A wrong answer clears m and low only at mastery 0; above that the record comes
// back unchanged.
Stat applyQuizOutcome(const std::optional<Stat> &stat, std::int64_t prevMastery, bool correct,
                      std::int64_t cap) {
    Stat s = stat.value_or(Stat{});
    if (correct) {
        if (prevMastery < cap)
            s.m = std::max(s.m, std::min<std::int64_t>(cap, 1));
    } else if (prevMastery == 0) {
        s.m = 0;
        s.low.reset();
    }
    return s;
}

} // namespace kqtyping::StudyFlowEngine
