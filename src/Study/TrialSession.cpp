/*
 * Opens an engine session on a fixed lesson and wraps it in a ready store. The make function turns
 * the lesson into JSON, resolves the overrides into a configuration, creates the session from both
 * and hands it to a store with an effect runner. A refused configuration is replaced by the
 * bundled one and the run goes on, while a refused session ends it with a null store.
 */
#include "Study/TrialSession.h"

#include <QLoggingCategory>

#include "QWCore/Handles.h"
#include "Study/CoreBridge.h"
#include "Study/EngineSession.h"

Q_LOGGING_CATEGORY(lcTrial, "quenwick.trial")

namespace study::TrialSession {

namespace {
constexpr double kShowDelayMs = 150;
constexpr std::uint64_t kSeed = 1;
constexpr int kWholeTextHint = 3;
} // namespace

// Built on the first call and kept for the rest of the program, so callers may hold the reference.
const kqtyping::Lesson &lesson() {
    static const kqtyping::Lesson trial = [] {
        const std::pair<const char *, const char *> idioms[] = {
            {"the early bird catches the worm", "chim dậy sớm bắt được sâu"},
            {"practice makes perfect", "luyện tập tạo nên sự hoàn hảo"},
            {"better late than never", "muộn còn hơn không"},
            {"actions speak louder than words", "làm hơn nói"},
            {"every cloud has a silver lining", "trong cái rủi có cái may"},
            {"look before you leap", "nghĩ trước khi làm"},
        };
        kqtyping::Lesson l;
        l.kind = kqtyping::Lesson::Kind::passage;
        l.key = "trial";
        std::vector<kqtyping::Seg> para;
        for (const auto &[en, vi] : idioms)
            para.push_back(kqtyping::Seg{.en = en, .vi = vi});
        l.paras.push_back(std::move(para));
        return l;
    }();
    return trial;
}

std::string overridesJSON() {
    std::map<int, int> hints;
    for (int stage = 1; stage <= 5; ++stage)
        hints[stage] = kWholeTextHint;
    return CoreBridge::overridesJSON(false, false, false, false, false, false, "telex", false,
                                     hints, {});
}

std::shared_ptr<StudyStore> make(const std::string &device, std::function<void()> onExit,
                                 Options options) {
    const std::string lessonJson = CoreBridge::lessonJSON(lesson(), "vocab", {}).json;

    qwcore::StudyConfigHandle config;
    try {
        config = qwcore::StudyConfigHandle::resolve(std::nullopt, overridesJSON());
    } catch (const qwcore::CoreFailure &failure) {
        qCWarning(lcTrial) << "the try-out's configuration was refused, the built-in one is used:"
                           << failure.what();
        config = qwcore::StudyConfigHandle::bundled();
    }

    std::shared_ptr<qwcore::StudySessionHandle> session;
    try {
        // The clock is read here for the session's start time, so this must come before
        // options.clock is moved into the store below.
        session = std::make_shared<qwcore::StudySessionHandle>(config, lessonJson, "{}", 0.0,
                                                               device, kSeed, options.clock());
    } catch (const qwcore::CoreFailure &failure) {
        qCWarning(lcTrial) << "the engine refused the try-out:" << failure.what();
        return nullptr;
    }

    // Only the delay and the scheduler are set; the other services keep their defaults.
    EffectRunner::Services services;
    services.showDelayMs = kShowDelayMs;
    services.scheduler =
        options.scheduler ? std::move(options.scheduler) : foundation::eventLoopScheduler();
    auto store = StudyStore::create(std::make_shared<EngineSession>(std::move(session)),
                                    std::move(services), std::move(options.clock));
    // An empty function must not be connected, since calling it would throw. The runner is both
    // sender and context, so the connection ends with it.
    if (onExit)
        QObject::connect(store->effects().get(), &EffectRunner::exitRequested,
                         store->effects().get(), std::move(onExit));
    return store;
}

} // namespace study::TrialSession
