/*
 * Types a one-item lesson to its end on a real engine session behind a StudyStore, and checks what
 * the storage service receives. Keys go in through the store, and the effects that come back reach
 * the recorder through the store's runner. The clock is a local variable that the loop moves
 * forward.
 */
#include "Study/EngineSession.h"

#include <gtest/gtest.h>

#include "support/ManualTimers.h"

using namespace study;

namespace {

// Keeps every persisted record and the session it came with.
struct Recorder : StorageService {
    std::vector<qwcore::AttemptRecord> records;
    std::vector<std::shared_ptr<qwcore::StudySessionHandle>> sessions;
    void persist(const qwcore::AttemptRecord &record,
                 const std::shared_ptr<qwcore::StudySessionHandle> &session) override {
        records.push_back(record);
        sessions.push_back(session);
    }
    void masteryChanged(const std::string &, qwcore::MasteryStage, qwcore::MasteryStage, bool,
                        const std::optional<qwcore::AttemptRecord> &) override {}
};

} // namespace

TEST(EngineSession, TypingALessonThroughTheStoreFinishesAndStoresTurnsWithTheSession) {
    const auto config = qwcore::StudyConfigHandle::bundled();
    auto handle = std::make_shared<qwcore::StudySessionHandle>(
        config,
        R"({"lessonKey":"L1","skill":"vocab","items":[{"itemRef":"fruit-1","en":"ab","vi":"á"}]})",
        "{}", 200.0, "device-1", 7, 1000.0);
    auto storage = std::make_shared<Recorder>();
    double now = 2000;
    bool finished = false;
    auto store = StudyStore::create(
        std::make_shared<EngineSession>(handle),
        {{}, storage, 150, std::make_shared<testsupport::ManualTimers>()}, [&] { return now; });
    // Connected before the first input, so the signal cannot be missed.
    QObject::connect(store->effects().get(), &EffectRunner::finished, [&] { finished = true; });
    EXPECT_EQ(store->phase().itemRef, "fruit-1");
    EXPECT_EQ(store->session(), handle);

    const qwcore::InputEvent skip =
        qwcore::InputEvent::command({qwcore::ShortcutCmd::Type::skip, 0});
    // The limit of 200 inputs turns a lesson that never ends into a failed check instead of a
    // hang. Steps that offer no next key are skipped, as typing could not move them on.
    for (int i = 0; i < 200 && !store->finished(); ++i, now += 100) {
        const std::string key = handle->snapshot().typing.nextKey;
        store->send(key.empty() ? skip : qwcore::InputEvent::character(key));
    }
    EXPECT_TRUE(store->finished());
    EXPECT_TRUE(finished);
    // An assert, because front() and back() below need at least one record.
    ASSERT_FALSE(storage->records.empty());
    EXPECT_EQ(storage->records.front().itemRef, "fruit-1");
    // Compares pointers: the record must come with this very session handle, not an equal one.
    EXPECT_EQ(storage->sessions.front(), handle);
    EXPECT_EQ(store->lastRecord(), storage->records.back());
}
