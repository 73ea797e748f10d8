// The coordinator's account side against a local account service: sign-in, the debounced pass,
// the version conflict, the outbox in batches, an expired session, sign-out and deletion.
#include "CoordinatorFixture.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <cstdio>

#include "App/Coordinator/SyncSteps.h"
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/AppTypes/ProgressWire.h"
#include "Learner/LocalDB/LocalDB.h"
#include "Platform/SecretStore.h"
#include "support/AccountServer.h"
#include "support/ManualTimers.h"
#include "support/TestServer.h"

namespace {

using apptypes::Attempt;
using apptypes::AttemptEvent;
using apptypes::SaveData;
using nlohmann::json;
using testsupport::await;

// Both texts are compared whole with the sync state. The first is expected when the service
// answers 401, the second after a server error, a refused copy or a cancelled pass.
constexpr const char *kExpired = "Phiên đăng nhập đã hết. Hãy đăng nhập lại.";
constexpr const char *kFailed = "Chưa đồng bộ được. App sẽ thử lại sau.";

// Every round made here is a finished vocabulary round on U01 with the same scores, so two rounds
// differ only in id and time. Tests can therefore follow a round through merges by its id alone.
Attempt round(const std::string &id, double at) {
    return Attempt{.id = id,
                   .unit = "U01",
                   .skill = apptypes::Skill::vocab,
                   .wpm = 30,
                   .acc = 90,
                   .seconds = 60,
                   .at = apptypes::Date{at},
                   .done = true};
}

// Ids are the prefix and a running number, so events(3, "late") gives late0, late1 and late2. The
// item names repeat after seven events, so any list of two or more includes an event for item-1,
// the item whose server record the outbox test sets.
std::vector<AttemptEvent> events(int count, const std::string &prefix) {
    std::vector<AttemptEvent> out;
    for (int i = 0; i < count; ++i)
        out.push_back({prefix + std::to_string(i), "item-" + std::to_string(i % 7), 2, 0, false,
                       1'700'000'000'000 + i, "cfg"});
    return out;
}

// A set makes the comparison independent of the order in which a merge leaves the rounds. It also
// hides a repeated id, so tests that care about exact contents compare the whole progress instead.
std::set<std::string> historyIDs(const std::vector<Attempt> &history) {
    std::set<std::string> ids;
    for (const auto &a : history)
        ids.insert(a.id);
    return ids;
}

// The same view of the JSON the service holds, so one expected set can be checked against both
// sides. A missing "history" or "id" throws from at() and fails the test rather than passing as an
// empty set.
std::set<std::string> historyIDs(const json &progress) {
    std::set<std::string> ids;
    for (const auto &a : progress.at("history"))
        ids.insert(a.at("id").get<std::string>());
    return ids;
}

// Each test gets its own local service, secret store and hand-driven clock, while HTTP still runs
// through the Qt event loop. A delayed pass therefore starts only when a test moves the timers,
// and its answers arrive only while the test waits. Tests use account to script or inspect the
// server side, and app for the learner's side.
struct AccountSync : coordinatortest::CoordinatorFixture {
    testsupport::TestServer server;
    std::unique_ptr<testsupport::AccountServer> account;
    QNetworkAccessManager network;
    testsupport::ManualTimers timers;
    platform::MemorySecretStore secrets;
    QString token;
    // Declared last so that it is released first: the options give the coordinator pointers to the
    // network manager and the secret store, which must still exist while it goes away.
    std::shared_ptr<app::AppCoordinator> app;

    // The server has to be running before the account service is built on it. The token kept here
    // belongs to the one user that session() later signs in.
    void SetUp() override {
        CoordinatorFixture::SetUp();
        ASSERT_TRUE(server.start());
        account = std::make_unique<testsupport::AccountServer>(server);
        token = account->addUser("lan@example.com", "pw");
    }

    // Each call starts from the fixture's own options and adds the three things a synced run
    // needs: where the service is, where the session is kept and which clock delays the passes.
    // Coordinators built from separate calls still share the secrets, so a second one finds the
    // session of the first.
    app::AppCoordinator::Options accountOptions() {
        auto o = options();
        o.api.emplace(account->base(), &network);
        o.tokens.emplace(&secrets, "app.session");
        o.scheduler = timers.scheduler();
        return o;
    }

    // Builds the result of a successful sign-in without asking the service. The token and user id
    // are the ones the service gave out for this user, so later requests made with them are
    // accepted.
    kqprogress::AuthResult session() const {
        return {token, {account->userByEmail("lan@example.com")->id, "lan@example.com"}};
    }

    // Signed in, with the sign-in's pass already run.
    void signedIn() { signedIn(accountOptions()); }
    // Signing in queues a pass at once, and firing the timers runs it here so that it cannot mix
    // with the pass a test is about. That pass also pushes, which leaves a new account at version
    // 1. Clearing the requests lets later counts start from zero.
    void signedIn(app::AppCoordinator::Options o) {
        app = app::AppCoordinator::create(std::move(o));
        app->signIn(session());
        timers.fireAll();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return app->syncState().kind != app::SyncState::Kind::syncing; }));
        ASSERT_EQ(app->syncState(), app::SyncState::ok());
        server.clearRequests();
    }

    // Replaces the whole outbox rather than adding to it, so the number of waiting events is
    // exactly the length of the list, whatever earlier steps left there.
    void outbox(std::vector<AttemptEvent> list) {
        app->update([&](SaveData &s) { s.outbox.assign(list.begin(), list.end()); });
    }
};

TEST_F(AccountSync, AGuestsSignInIsStoredAndItsProgressMergedIntoTheAccount) {
    // Encoding an empty state and taking its progress gives JSON in the app's own wire shape, so
    // only the history has to be filled in by hand.
    json elsewhere = json::parse(apptypes::encode(SaveData{}))["progress"];
    elsewhere["history"] = json::array({json(nlohmann::ordered_json(round("server-1", 100)))});
    account->setProgress(elsewhere, 4);

    app = app::AppCoordinator::create(accountOptions());
    app->add(round("local-1", 200));
    app->setShowAuth(true);
    app->signIn(session());

    EXPECT_FALSE(app->showAuth());
    EXPECT_TRUE(app->save().dirty);
    EXPECT_EQ(app->account()->token, token);
    // The sign-in queues one pass and sends nothing itself, which is why the state is still dirty
    // at this point and the merge is checked only after the timers fire.
    ASSERT_EQ(timers.live(), 1);
    EXPECT_EQ(timers.queue.front().first, 0.0); // at once
    // Another token store over the same secrets (the next run) loads the session.
    EXPECT_EQ(kqprogress::TokenStore(&secrets, "app.session").load(), app->account());
    EXPECT_FALSE(app->sessionMemoryOnly());

    timers.fireAll();
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->syncState() == app::SyncState::ok(); }));
    const std::set<std::string> both{"local-1", "server-1"};
    EXPECT_EQ(historyIDs(app->save().progress.history), both);
    EXPECT_EQ(historyIDs(*account->progress()), both);
    // The server's copy was put in at version 4, and one successful push raises it by one. A
    // higher number would mean the merge was pushed more than once.
    EXPECT_EQ(account->version(), 5);
    EXPECT_FALSE(app->save().dirty);
    EXPECT_TRUE(app->save().lastSync.has_value());
    EXPECT_TRUE(app->doneSet().contains("vocab:U01"));
}

TEST_F(AccountSync, AVersionConflictPullsAndPushesAgain) {
    signedIn();
    app->add(round("local-2", 300));
    int puts = 0;
    // The hook runs when a request has arrived but before the service handles it. Changing the
    // progress at the first PUT makes the version that PUT was based on out of date, so it is
    // refused. GETs are not counted, because the method is tested before the counter moves, and
    // the second PUT finds nothing changed.
    account->beforeAnswer("v1/progress", [&](const testsupport::Request &r) {
        if (r.method == "PUT" && ++puts == 1) {
            // Starts from what the server holds now, which does not yet include local-2. Both
            // rounds can therefore end up on the server only if the app pulls again and merges
            // before its second push.
            json other = *account->progress();
            other["history"].push_back(json(nlohmann::ordered_json(round("other-device", 250))));
            account->pushFromElsewhere(other);
        }
    });
    await(app->sync());
    EXPECT_EQ(app->syncState(), app::SyncState::ok());
    EXPECT_EQ(server.count(account->base().path() + "/v1/progress"), 4); // pull, push, pull, push
    const std::set<std::string> all{"local-2", "other-device"};
    EXPECT_EQ(historyIDs(*account->progress()), all);
    EXPECT_EQ(historyIDs(app->save().progress.history), all);
}

TEST_F(AccountSync, AServerCopyWithARepeatedKeyIsNeitherTakenNorPushedOver) {
    signedIn();
    app->add(round("local-2", 300));
    app->flush();
    // A copy, not a reference, so that it still shows the progress from before the passes when
    // each case compares against it.
    const auto saved = app->save().progress;
    const std::string record =
        R"({"n":2,"m":1,"d":1,"h":[{"at":1,"hint":0,"errs":0,"skipped":false}]})";
    // The body is put together as text because a JSON object built in memory keeps one value per
    // key and could not carry the repetition. Apart from the inserted parts it is a complete
    // answer at version 5 with one good record, "a", so the repeated key is the only reason to
    // refuse it.
    const auto copy = [&](const std::string &memory, const std::string &history = "[]") {
        return QByteArray::fromStdString(R"({"version":5,"progress":{"history":)" + history +
                                         R"(,"memory":{"a":)" + record + memory +
                                         R"(},"baselineCpm":180,"keyConfusions":{}}})");
    };
    // Left without its closing brace so that the last case can add a second "done" before closing
    // the object.
    const std::string attempt =
        R"({"id":"x","unit":"U01","skill":"vocab","wpm":1,"acc":1,"seconds":1,"at":1,"done":true)";
    // The key is repeated at four depths: in a sighting of a record, among the memory's items, in
    // an object under a field named "extra", and in a round of the history. A check of the top
    // level or of the familiar fields alone would let some of them through.
    const QByteArray cases[] = {
        copy(R"(,"b":{"n":2,"m":1,"d":1,"h":[{"at":1,"at":2,"hint":0,"errs":0,"skipped":false}]})"),
        copy(R"(,"b":)" + record + R"(,"a":)" + record),
        copy(R"(,"b":{"n":2,"m":1,"d":1,"h":[],"extra":{"k":1,"k":2}})"),
        copy("", "[" + attempt + R"(,"done":false}])"),
    };
    for (const QByteArray &text : cases) {
        SCOPED_TRACE(text.toStdString());
        server.clearRequests();
        account->answerNext("v1/progress", {200, text, "application/json", {}});
        await(app->sync());
        EXPECT_EQ(app->syncState(), app::SyncState::failed(kFailed));
        // Pulled, refused, and nothing pushed over the server's copy.
        EXPECT_EQ(server.count(account->base().path() + "/v1/progress"), 1);
        EXPECT_EQ(app->save().progress, saved);
    }
}

TEST_F(AccountSync, RoundsSavedDuringAPassAreKeptAndStayDirty) {
    signedIn();
    // The round is added after the copy to send was made and while its PUT is on the way. It is
    // thus missing from what the server accepts, and taking the answer must neither drop it nor
    // clear the dirty mark.
    account->beforeAnswer("v1/progress", [&](const testsupport::Request &r) {
        if (r.method == "PUT")
            app->add(round("meanwhile", 400));
    });
    await(app->sync());
    EXPECT_EQ(app->syncState(), app::SyncState::ok());
    EXPECT_TRUE(historyIDs(app->save().progress.history).contains("meanwhile"));
    EXPECT_TRUE(app->save().dirty); // the next pass takes it up
    EXPECT_TRUE(app->flush());

    // An empty hook takes the place of the one above. Otherwise the second PUT would add a round
    // again, and the state could not be expected to end up without the dirty mark.
    account->beforeAnswer("v1/progress", [](const testsupport::Request &) {});
    await(app->sync());
    EXPECT_TRUE(historyIDs(*account->progress()).contains("meanwhile"));
    EXPECT_FALSE(app->save().dirty);
}

// The copy to send is made a piece at a time while the learner goes on: what the learner saves
// between the pieces (a record already copied, one still to come, a new item, a round) stays, is
// stored, keeps the state dirty and goes up with the next pass.
TEST_F(AccountSync, EditsSavedWhileTheCopyIsMadeAreKept) {
    auto o = accountOptions();
    o.syncCopySliceMs = 0; // one piece per turn of the event loop
    signedIn(std::move(o));
    // Holds a single sighting whatever n is, so n and the time are enough to tell an edited record
    // from the original record(1, 10).
    const auto record = [](std::int64_t n, double at) {
        kqtyping::Stat s;
        s.n = n;
        s.h.push_back(kqtyping::Seen{at, 1, 0, false});
        return s;
    };
    app->update([&](SaveData &s) {
        // The zero-padded names sort in number order, which puts item-0001 near the start of the
        // memory and item-0998 near its end. The later edits thus touch both ends, and
        // item-0000-new sorts between item-0000 and item-0001.
        for (int i = 0; i < 1000; ++i) {
            char ref[16];
            std::snprintf(ref, sizeof ref, "item-%04d", i);
            s.progress.memory[ref] = record(1, 10);
        }
    });
    bool edited = false;
    // A zero timer fires only when control is back in the event loop. It is set before sync() is
    // called, so the edits run after the call has returned and while the rest of the copy is still
    // to be made.
    QTimer::singleShot(0, [&] {
        app->update([&](SaveData &s) {
            s.progress.memory["item-0001"] = record(2, 500);
            s.progress.memory["item-0998"] = record(3, 600);
            s.progress.memory["item-0000-new"] = record(1, 700);
        });
        app->add(round("meanwhile", 800));
        edited = true;
    });
    const QFuture<void> pass = app->sync();
    ASSERT_FALSE(edited); // the pass has begun its copy; the edits come between its pieces
    await(pass);
    ASSERT_TRUE(edited);
    ASSERT_EQ(app->syncState(), app::SyncState::ok());

    const auto &memory = app->save().progress.memory;
    EXPECT_EQ(memory.at("item-0001"), record(2, 500));
    EXPECT_EQ(memory.at("item-0998"), record(3, 600));
    EXPECT_EQ(memory.at("item-0000-new"), record(1, 700));
    // The 1000 original items and the one added between the pieces. Two of the edits replace
    // existing records and so do not change the count.
    EXPECT_EQ(memory.size(), 1001u);
    EXPECT_TRUE(historyIDs(app->save().progress.history).contains("meanwhile"));
    EXPECT_TRUE(app->save().dirty);
    ASSERT_TRUE(app->flush());
    {
        // Comparing the whole stored state after the flush also catches a record that is right in
        // memory but was written to the store from the older copy.
        const auto onDisk = stored(dataFile("vocab.sqlite"));
        ASSERT_TRUE(onDisk.has_value());
        EXPECT_EQ(*onDisk, app->save());
    }

    await(app->sync());
    ASSERT_EQ(app->syncState(), app::SyncState::ok());
    EXPECT_FALSE(app->save().dirty);
    // The second pass has to bring all the edits up: the counts 2 and 3 show that the edited
    // records went and not the ones first copied, where n was 1.
    const json &up = *account->progress();
    EXPECT_EQ(up.at("memory").size(), 1001u);
    EXPECT_EQ(up.at("memory").at("item-0001").at("n"), 2);
    EXPECT_EQ(up.at("memory").at("item-0998").at("n"), 3);
    EXPECT_TRUE(up.at("memory").contains("item-0000-new"));
    EXPECT_TRUE(historyIDs(up).contains("meanwhile"));
}

// The pushed progress reaches the state and the store whatever it changes: records the
// compaction cut, records the server's copy replaces, items only the server knew, and the
// rounds of both; also when the server has no copy and the sent copy itself comes back.
TEST_F(AccountSync, APassLeavesTheStoreAsTheStateItStored) {
    // Finds no lesson for any item, so the compaction that works out the expected result below
    // depends on no lesson content.
    struct NoLessons : apptypes::LessonLookup {
        std::vector<std::string> lessons(std::string_view) const override { return {}; }
    };
    // Gives n sightings one unit apart that end at lastAt: record(12, 60) has times 49 to 60, and
    // record(1, 50) has only 50. The last time decides which side saw an item later.
    const auto record = [](std::int64_t n, double lastAt) {
        kqtyping::Stat s;
        s.n = n;
        s.m = 1;
        for (std::int64_t i = 0; i < n; ++i)
            s.h.push_back(kqtyping::Seen{lastAt - double(n - 1 - i), 1, 0, false});
        return s;
    };
    apptypes::Progress local;
    local.history = {round("local-1", 100), round("local-2", 200)};
    local.memory = {{"x-kept", record(1, 50)},  // as the server has it
                    {"x-cut", record(12, 60)},  // the compaction keeps 3 sightings
                    {"x-older", record(2, 70)}, // the server saw it later
                    {"x-mine", record(4, 90)}}; // the server saw it earlier
    apptypes::Progress elsewhere;
    elsewhere.history = {round("server-1", 150)};
    elsewhere.memory = {{"x-kept", record(1, 50)},
                        {"x-older", record(5, 500)},
                        {"x-mine", record(1, 10)},
                        {"x-theirs", record(2, 80)}};

    for (const bool serverHasCopy : {true, false}) {
        SCOPED_TRACE(serverHasCopy ? "the server has a copy" : "the server has none");
        // The second run would otherwise start from the state the first one stored. The
        // coordinator is released at the end of each run, so it does not hold the files while they
        // are removed.
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
        signedIn();
        // Set after the sign-in's pass, which would otherwise have merged this copy already. An
        // empty optional stands for an account without any progress, the case in which the app
        // gets its own sent copy back.
        account->setProgress(serverHasCopy
                                 ? std::optional(json::parse(apptypes::progressText(elsewhere)))
                                 : std::nullopt,
                             3);
        app->update([&](SaveData &s) { s.progress = local; });
        // The expected result is computed with the same steps as plain functions: the local
        // progress is compacted first and then merged with the server's copy. With no server copy
        // the compacted progress is itself the result, so x-cut loses sightings in both runs.
        const apptypes::Progress sent = apptypes::compacted(local, NoLessons{});
        const apptypes::Progress expected = serverHasCopy ? apptypes::merge(sent, elsewhere) : sent;

        await(app->sync());
        ASSERT_EQ(app->syncState(), app::SyncState::ok());
        EXPECT_EQ(app->save().progress, expected);
        EXPECT_FALSE(app->save().dirty);
        ASSERT_TRUE(app->flush());
        const auto onDisk = stored(dataFile("vocab.sqlite"));
        ASSERT_TRUE(onDisk.has_value());
        EXPECT_EQ(*onDisk, app->save());
        app.reset();
    }
}

TEST_F(AccountSync, TheOutboxGoesInBatchesOf500AndEventsAddedMeanwhileFollow) {
    signedIn();
    outbox(events(1234, "e"));
    bool added = false;
    // Adds three events while the first batch is under way, and only once, as each batch passes
    // through this hook and would otherwise lengthen the outbox again.
    account->beforeAnswer("v1/events", [&](const testsupport::Request &) {
        if (!added) {
            added = true;
            app->update([](SaveData &s) { s.appendToOutbox(events(3, "late")); });
        }
    });
    account->setStat("item-1", json{{"n", 9}, {"m", 2}, {"d", 0.5}, {"h", json::array()}});
    await(app->sync());

    EXPECT_EQ(app->syncState(), app::SyncState::ok());
    std::vector<std::size_t> sizes;
    for (const auto &batch : account->eventBatches())
        sizes.push_back(batch.size());
    // 1234 events and the 3 late ones make 1237, which is 500, 500 and 237. Had the pass fixed its
    // list at the start, the last batch would hold 234 and the late events would still be waiting.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{500, 500, 237}));
    EXPECT_EQ(account->eventBatches().back().back().at("id"), "late2");
    EXPECT_TRUE(app->save().outbox.empty());
    // Among the events are some for item-1, and the service's record for it, with n at 9, is taken
    // into the state after they are sent.
    EXPECT_EQ(app->save().progress.memory.at("item-1").n, 9);
}

TEST_F(AccountSync, AnExpiredSessionSignsOutAndKeepsWhatWaits) {
    struct Case {
        const char *name;
        const char *path; // where the service answers 401
        bool dirtyAfter;  // the progress exchange had finished before it
    };
    // The added round makes the state dirty. A 401 at the pull comes before anything is pushed, so
    // the mark stays, while a 401 at the outbox comes after the progress was exchanged, so the
    // mark is already cleared.
    for (const Case c :
         {Case{"at the pull", "v1/progress", true}, Case{"at the outbox", "v1/events", false}}) {
        SCOPED_TRACE(c.name);
        // Signs in again for each case, because the case before it ended with the session removed
        // from the secret store.
        signedIn();
        app->add(round(std::string("r-") + c.name, 500));
        outbox(events(3, "e"));
        account->answerNext(c.path, {401, R"({"error": "unauthorized"})", "application/json", {}});
        await(app->sync());
        EXPECT_EQ(app->syncState(), app::SyncState::failed(kExpired));
        EXPECT_FALSE(app->account().has_value());
        EXPECT_EQ(kqprogress::TokenStore(&secrets, "app.session").load(), std::nullopt);
        // An expired session keeps the waiting events for the next sign-in, whereas a sign-out
        // chosen by the learner empties the outbox.
        EXPECT_EQ(app->save().outbox.size(), 3u);
        EXPECT_EQ(app->save().dirty, c.dirtyAfter);
        app.reset();
    }
}

TEST_F(AccountSync, OtherFailuresKeepTheSession) {
    signedIn();
    outbox(events(2, "e"));
    // Only the pull is answered with 500. The pass stops there, so the two events are not sent,
    // and an error other than 401 says nothing against the session, which is kept.
    account->answerNext("v1/progress", {500, "{}", "application/json", {}});
    await(app->sync());
    EXPECT_EQ(app->syncState(), app::SyncState::failed(kFailed));
    EXPECT_TRUE(app->account().has_value());
    EXPECT_EQ(app->save().outbox.size(), 2u);
}

TEST_F(AccountSync, RequestsCollapseIntoTheLastAndOnlyWithASession) {
    app = app::AppCoordinator::create(accountOptions());
    app->scheduleSync(1);
    EXPECT_EQ(timers.live(), 0); // a guest: nothing
    // The sign-in queues a pass of its own with no delay. The next request replaces it, which is
    // why no request is expected until the clock reaches the last deadline.
    app->signIn(session());
    const QString progressPath = account->base().path() + "/v1/progress";

    // Delays are given in seconds and the clock moves in milliseconds. The request for 1 s is
    // replaced after 500 ms and the next, for 3 s, after 200 ms more. The last one then runs its
    // full 3000 ms: nothing at 2999, a pass at the next step.
    app->scheduleSync(1);
    timers.advance(500);
    app->scheduleSync(3);
    timers.advance(200);
    app->scheduleSync(3);
    EXPECT_EQ(timers.live(), 1);
    timers.advance(2999);
    // Lets the event loop run for a moment, so that a request started too early would have reached
    // the server before the count is read.
    testsupport::settle(50);
    EXPECT_EQ(server.count(progressPath), 0);
    timers.advance(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->syncState() == app::SyncState::ok(); }));
    EXPECT_EQ(server.count(progressPath), 2); // one pull and one push
}

TEST_F(AccountSync, ANewRequestCancelsThePassItsTaskIsRunning) {
    signedIn();
    const QString progressPath = account->base().path() + "/v1/progress";
    bool once = false;
    // The new request comes while the first pull is still unanswered, and the flag keeps the later
    // pass from being cancelled in the same way.
    account->beforeAnswer("v1/progress", [&](const testsupport::Request &) {
        if (!once) {
            once = true;
            app->scheduleSync(3); // while the first pass waits for its pull
        }
    });
    app->scheduleSync(1);
    timers.advance(1000);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app->syncState() == app::SyncState::failed(kFailed); }));
    // Version 1 comes from the push made at sign-in. The cancelled pass ends as failed and leaves
    // it there, and the pass that replaced it raises it to 2 once its 3 seconds are over.
    EXPECT_EQ(account->version(), 1); // the cancelled pass pushed nothing
    timers.advance(3000);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->syncState() == app::SyncState::ok(); }));
    EXPECT_EQ(account->version(), 2);
}

TEST_F(AccountSync, APassScheduledBeforeSignOutReturnsAtOnce) {
    signedIn();
    app->scheduleSync(3);
    await(app->signOut(false));
    EXPECT_EQ(app->syncState(), app::SyncState::idle());
    // Drops the requests of the sign-out itself, so any request seen afterwards could only come
    // from the pass that was scheduled before it.
    server.clearRequests();
    timers.advance(3000);
    testsupport::settle(50);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(app->syncState(), app::SyncState::idle());
}

TEST_F(AccountSync, SignOutEndsTheSessionEverywhereAndKeepsTheProgress) {
    signedIn();
    app->add(round("kept", 600));
    outbox(events(4, "e"));
    // With true the service is asked to end all the user's sessions, not just this one. On this
    // computer the session and the waiting events go, but the rounds stay with the learner.
    await(app->signOut(true));
    EXPECT_EQ(server.count(account->base().path() + "/v1/auth/logout-all"), 1);
    EXPECT_FALSE(app->account().has_value());
    EXPECT_EQ(kqprogress::TokenStore(&secrets, "app.session").load(), std::nullopt);
    EXPECT_EQ(app->syncState(), app::SyncState::idle());
    EXPECT_TRUE(app->save().outbox.empty());
    EXPECT_TRUE(historyIDs(app->save().progress.history).contains("kept"));
}

TEST_F(AccountSync, DeletionFailsWithTheServicesErrorOrDropsTheSession) {
    signedIn();
    outbox(events(2, "e"));
    // The service refuses a wrong password with 403. A refusal must leave everything as it was, so
    // the session and the time of the last sync are checked before the right password is tried.
    const auto refused = await(app->deleteAccount("wrong"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(kqprogress::APIError::of(refused.error())->status, 403);
    EXPECT_TRUE(app->account().has_value());
    EXPECT_TRUE(app->save().lastSync.has_value());

    EXPECT_TRUE(await(app->deleteAccount("pw")));
    EXPECT_TRUE(account->deleted("lan@example.com"));
    EXPECT_FALSE(app->account().has_value());
    EXPECT_FALSE(app->save().lastSync.has_value());
    EXPECT_TRUE(app->save().outbox.empty());
}

// A pass's answer held on its way while the learner deletes the account (or signs out) and wipes
// the progress on this computer lands nowhere: neither the pulled state, the pushed one nor the
// events' answer brings back what the wipe took, and nothing is marked for a later push.
TEST_F(AccountSync, AnAnswerHeldWhileTheAccountGoesWithTheWipeIsDropped) {
    // The three places where an answer can be held: the pull, the push and the events. Each is
    // tried with a deletion and with a sign-out, six runs in all.
    const struct {
        const char *path;
        QByteArray method;
    } held[] = {{"v1/progress", "GET"}, {"v1/progress", "PUT"}, {"v1/events", "POST"}};
    int n = 0;
    for (const bool deleting : {true, false}) {
        for (const auto &h : held) {
            SCOPED_TRACE(std::string(deleting ? "delete " : "sign out ") + h.path + " " +
                         h.method.toStdString());
            // Each run needs a user of its own: a deleted account cannot sign in again, and one
            // that was only signed out still has progress on the server that its next sign-in
            // would bring back.
            const QString email = QStringLiteral("lan%1@example.com").arg(++n);
            const QString userToken = account->addUser(email, "pw");
            app = app::AppCoordinator::create(accountOptions());
            app->signIn({userToken, {account->userByEmail(email)->id, email}});
            timers.fireAll();
            ASSERT_TRUE(
                testsupport::waitUntil([&] { return app->syncState() == app::SyncState::ok(); }));
            app->setNickname("Lan");
            app->update([](SaveData &s) {
                s.progress.keyConfusions["a→s"] = 3;
                s.progress.keyConfusions["e→r"] = 2;
            });
            app->add(round("mine", 100));
            outbox(events(3, "e"));
            // Storing the data first makes the later check of the store mean something: the wipe
            // has to overwrite values that were really written.
            ASSERT_TRUE(app->flush());
            bool wiped = false;
            // The service has already dealt with the request when this runs, and its answer goes
            // out only after the callback returns. The nested await lets the deletion or sign-out
            // finish in the meantime, so the answer always arrives after the wipe.
            account->holdAnswer(h.path, [&](const testsupport::Request &r) {
                // The pull and the push share one path, so the method picks the request to hold.
                // The flag keeps the wipe from happening twice.
                if (r.method != h.method || wiped)
                    return;
                wiped = true;
                if (deleting)
                    EXPECT_TRUE(await(app->deleteAccount("pw")));
                else
                    await(app->signOut(false));
                app->resetLocal();
            });
            await(app->sync());
            ASSERT_TRUE(wiped);
            // Gives the held answer time to arrive and be handled before the state is read.
            testsupport::settle(50);
            const SaveData &s = app->save();
            EXPECT_FALSE(s.progress.nickname.has_value());
            EXPECT_TRUE(s.progress.keyConfusions.empty());
            EXPECT_TRUE(s.progress.history.empty());
            EXPECT_TRUE(s.outbox.empty());
            EXPECT_FALSE(s.lastSync.has_value());
            EXPECT_FALSE(s.dirty);
            EXPECT_FALSE(app->account().has_value());
            EXPECT_NE(app->syncState().kind, app::SyncState::Kind::syncing);
            // The store holds the wiped state too.
            ASSERT_TRUE(app->flush());
            app.reset();
            // Opens the same store again with the fixture's plain options, so what is checked next
            // comes from the file and not from the earlier coordinator's memory.
            app = make();
            EXPECT_FALSE(app->save().progress.nickname.has_value());
            EXPECT_TRUE(app->save().progress.keyConfusions.empty());
            EXPECT_FALSE(app->save().lastSync.has_value());
            EXPECT_FALSE(app->save().dirty);
            app.reset();
            // The callback above refers to variables of this run, so it must be replaced before
            // they go out of scope. It would also meet the requests of the next run's sign-in.
            account->holdAnswer(h.path, [](const testsupport::Request &) {});
        }
    }
}

TEST_F(AccountSync, ResetKeepsPreferencesAndTheSession) {
    signedIn();
    app->update([](SaveData &s) {
        s.onboarded = true;
        // Turned to the opposite of its current value, so that preferences that were kept can be
        // told from preferences set back to their defaults.
        s.prefs.autoPlay = !s.prefs.autoPlay;
        s.progress.baselineCpm = 240;
        s.manualMastery["item-1"] = 3;
    });
    app->add(round("gone", 700));
    // A full copy taken before the reset: the preferences must still equal it, while the device id
    // must differ from it.
    const SaveData before = app->save();
    app->resetLocal();
    EXPECT_EQ(app->save().prefs, before.prefs);
    EXPECT_NE(app->save().deviceID, before.deviceID);
    EXPECT_TRUE(app->save().progress.history.empty());
    EXPECT_EQ(app->save().progress.baselineCpm, 180);
    EXPECT_TRUE(app->save().manualMastery.empty());
    EXPECT_FALSE(app->save().onboarded);
    EXPECT_TRUE(app->doneSet().empty());
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    EXPECT_TRUE(app->account().has_value());
}

TEST_F(AccountSync, WithoutASecretServiceTheSessionIsKeptInMemoryAndSaidSo) {
    // The failures are set before the coordinator is created, because it has to find out at its
    // start that the secret store does not work and say so before any sign-in.
    secrets.failReads(platform::SecretStore::Status::Unavailable);
    secrets.failWrites(platform::SecretStore::Status::Unavailable);
    app = app::AppCoordinator::create(accountOptions());
    EXPECT_TRUE(app->sessionMemoryOnly()); // known before any sign-in
    EXPECT_FALSE(app->memoryOnlyNotice().empty());
    app->signIn(session());
    EXPECT_TRUE(app->account().has_value());
    // Nothing reached the secret store, yet the session in memory is enough for the pass that
    // follows.
    EXPECT_FALSE(secrets.item("app.session", "session").has_value());
    timers.fireAll();
    ASSERT_TRUE(testsupport::waitUntil([&] { return app->syncState() == app::SyncState::ok(); }));
}

TEST_F(AccountSync, TheAccountAddressIsASetting) {
    // The API option is left unset here, so the service can be reached only through the address in
    // the settings.
    defaults->setValue("accountServiceURL", account->base().toString());
    auto o = options();
    o.tokens.emplace(&secrets, "app.session");
    o.scheduler = timers.scheduler();
    app = app::AppCoordinator::create(o);
    app->signIn(session());
    await(app->sync());
    EXPECT_EQ(app->syncState(), app::SyncState::ok());
    // The pass queued by the sign-in is never fired, so the single push comes from the direct call
    // to sync().
    EXPECT_EQ(account->version(), 1);
}

TEST_F(AccountSync, TheSignInIsKeptInTheDesktopsSecretService) {
    platform::KeychainSecretStore keyring;
    // The real keyring is shared with everything else on the desktop. The server's port in the
    // name keeps this entry apart from the app's own and from another run going on at the same
    // time.
    const QString service = "quenwick.tests.coordinator." + QString::number(server.port());
    // Reading an entry first shows whether a Secret Service answers at all. Without one the test
    // is skipped, as a failure would say nothing about the code.
    if (keyring.read(service, "session").status == platform::SecretStore::Status::Unavailable)
        GTEST_SKIP() << "no Secret Service in this run";
    auto o = accountOptions();
    o.tokens.emplace(&keyring, service);
    app = app::AppCoordinator::create(o);
    app->signIn(session());
    // A second store object shows that the session went to the desktop's service and not just into
    // the first object. The sign-out below then removes it, so no entry is left behind.
    platform::KeychainSecretStore other;
    EXPECT_EQ(kqprogress::TokenStore(&other, service).load(), app->account());
    await(app->signOut(false));
    EXPECT_EQ(kqprogress::TokenStore(&other, service).load(), std::nullopt);
}

// ---- The steps as plain functions

TEST(SyncSteps, TheServersRecordForAnItem) {
    kqtyping::Stat local;
    local.n = 5;
    local.m = 3;
    local.fluency = 0.8;
    local.targetHint = 2;
    local.nextAt = 1e12;
    local.intervalDays = 4;
    local.lastGrade = "steady";
    const auto server = [](std::int64_t n, std::optional<std::int64_t> targetHint) {
        kqtyping::Stat s;
        s.n = n;
        s.m = 1;
        s.d = 0.25;
        s.targetHint = targetHint;
        return s;
    };
    // The expected mix: the counts n, m and d come from the server, while the fluency, target
    // hint, next time, interval and last grade come from the local record. The server's missing
    // target hint is what calls for this.
    kqtyping::Stat mixed = server(5, std::nullopt);
    mixed.fluency = 0.8;
    mixed.targetHint = 2;
    mixed.nextAt = 1e12;
    mixed.intervalDays = 4;
    mixed.lastGrade = "steady";
    struct Case {
        const char *name;
        const kqtyping::Stat *local;
        kqtyping::Stat server;
        kqtyping::Stat expected;
    };
    // The local record has 5 sightings. A server record with 3 is behind and ignored, and one with
    // 5 wins although the numbers are equal. With a target hint it replaces the local record
    // whole, so the local fluency and schedule go too. A null pointer means there is no local
    // record.
    for (const Case &c : {
             Case{"fewer sightings keep the local record", &local, server(3, 1), local},
             Case{"as many sightings take the server's", &local, server(5, 1), server(5, 1)},
             Case{"no target hint keeps the local scheduling", &local, server(5, std::nullopt),
                  mixed},
             Case{"no local record takes it as it is", nullptr, server(0, std::nullopt),
                  server(0, std::nullopt)},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::sync::takeServerRecord(c.local, c.server), c.expected);
    }
}

// Only what differs from the saved records is named and copied for the store; taking it moves
// the pushed records in and leaves the replaced ones behind.
TEST(SyncSteps, APushedProgressChangesOnlyTheRecordsThatDiffer) {
    const auto record = [](std::int64_t n) {
        kqtyping::Stat s;
        s.n = n;
        for (std::int64_t i = 0; i < n; ++i)
            s.h.push_back(kqtyping::Seen{double(i), 0, 0, false});
        return s;
    };
    // The saved "b" has 12 sightings and the sent one 3, as after a compaction. The flags in
    // trimmed follow the order of the keys a, b and c, so the second one marks "b".
    SaveData saved;
    saved.progress.history = {round("r1", 1)};
    saved.progress.memory = {{"a", record(1)}, {"b", record(12)}, {"c", record(2)}};
    apptypes::Progress sent;
    sent.history = saved.progress.history;
    sent.memory = {{"a", record(1)}, {"b", record(3)}, {"c", record(2)}};
    const std::vector<bool> trimmed{false, true, false};

    apptypes::Progress pushed = sent;
    pushed.memory["c"] = record(5);
    pushed.memory["d"] = record(1);
    pushed.nickname = "Mít";

    const auto sameHistory = app::sync::pushedChange(sent, trimmed, false, pushed);
    // "b" is the same in the sent and the pushed progress, but it was cut, so the saved record
    // differs and has to be written. "c" has changed and "d" is new. "a" is equal everywhere and
    // is left out.
    EXPECT_EQ(sameHistory.items, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_FALSE(sameHistory.history);
    EXPECT_FALSE(sameHistory.patch.history.has_value());
    ASSERT_EQ(sameHistory.patch.memory.size(), 3u);
    for (const auto &[ref, stat] : sameHistory.patch.memory)
        EXPECT_EQ(stat, pushed.memory.at(ref)) << ref;
    EXPECT_TRUE(app::sync::pushedChange(sent, trimmed, true, pushed).history); // history cut
    apptypes::Progress otherRounds = pushed;
    otherRounds.history.push_back(round("r2", 2));
    const auto withRounds = app::sync::pushedChange(sent, trimmed, false, otherRounds);
    // One more round is enough to mark the history, and the patch then carries the whole history
    // and not just the new round.
    EXPECT_TRUE(withRounds.history);
    EXPECT_EQ(withRounds.patch.history, otherRounds.history);

    EXPECT_EQ(withRounds.added, std::vector<std::string>{"d"});
    EXPECT_TRUE(withRounds.whole);

    // The pushed memory replaces the saved one whole when it holds every saved record; one that
    // lacks a saved record (not expected of a merge) has only the differing records moved in.
    apptypes::Progress lacking = otherRounds;
    lacking.memory.erase("a");
    const auto lackingChange = app::sync::pushedChange(sent, trimmed, false, lacking);
    EXPECT_FALSE(lackingChange.whole);
    apptypes::Progress lackingLast = otherRounds;
    lackingLast.memory.erase("c"); // a record past the last pushed one is also missed
    lackingLast.memory.erase("d");
    EXPECT_FALSE(app::sync::pushedChange(sent, trimmed, false, lackingLast).whole);
    // Both ways of taking the pushed progress have to give the same state. In the second case "a"
    // is missing from what was pushed, so the saved "a" must survive.
    struct Case {
        const char *name;
        const apptypes::Progress &pushed;
        const app::sync::PushedChange &change;
    };
    for (const Case &c : {Case{"whole", otherRounds, withRounds},
                          Case{"record by record", lacking, lackingChange}}) {
        SCOPED_TRACE(c.name);
        SaveData into = saved;
        // takePushed moves records out of its argument, so it gets a copy of its own. The saved
        // state is copied for each case too, as it is changed in place.
        apptypes::Progress taken = c.pushed;
        const auto added = app::sync::takePushed(into, taken, c.change, apptypes::Date{42});
        EXPECT_EQ(added, std::vector<std::string>{"d"});
        EXPECT_EQ(into.progress.memory, otherRounds.memory); // "a" as saved and as sent
        EXPECT_EQ(into.progress.history, otherRounds.history);
        EXPECT_EQ(into.progress.nickname, "Mít");
        EXPECT_EQ(into.lastSync, apptypes::Date{42});
        EXPECT_FALSE(into.dirty);
        // The replaced records end up in the pushed progress: "b" with its 12 sightings and "c"
        // with 2 are now there in place of the ones that were moved in.
        EXPECT_EQ(taken.memory.at("b"), record(12)); // what was replaced
        EXPECT_EQ(taken.memory.at("c"), record(2));
    }
}

TEST(SyncSteps, Nickname) {
    const std::string fifty(50, 'a');
    // "Nguyễn" written with combining marks: each letter and its marks count once.
    std::string combining;
    // Each letter takes 5 bytes, one for the e and two for each mark. The 45 letters make 225
    // bytes, and the first 40 are 200 bytes. A limit counted in bytes or code points would cut far
    // earlier.
    for (int i = 0; i < 45; ++i)
        combining += "e\xCC\x82\xCC\x83"; // e + circumflex + tilde
    struct Case {
        const char *name;
        std::string text;
        std::optional<std::string> expected;
    };
    // Only spaces and tabs are trimmed at the ends. A text with nothing left clears the nickname
    // instead of storing an empty one.
    for (const Case &c : {
             Case{"only spaces clear it", "   \t ", std::nullopt},
             Case{"spaces and tabs trimmed", " \tLan\t ", "Lan"},
             Case{"line breaks stay", "\nLan\n", "\nLan\n"},
             Case{"the first 40 characters", fifty, std::string(40, 'a')},
             Case{"characters, not bytes", combining, combining.substr(0, 40 * 5)},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::sync::nickname(c.text), c.expected);
    }
}

// The account's name, noted in the settings to greet the learner while the keyring has not given
// the session, is there only while the greeting would use it: signed in, without a nickname.
TEST_F(AccountSync, TheAccountsNameIsNotedOnlyWhileTheGreetingNeedsIt) {
    const QString key = "qw.keyringSessionName.app.session";
    auto o = accountOptions();
    // Handing the settings to the token store as well gives it a place to note the name, which the
    // options used by the other tests do not do.
    o.tokens.emplace(&secrets, "app.session", defaults.get());
    signedIn(o);
    EXPECT_EQ(defaults->value(key).toString(), "lan");
    app->setNickname("Mai");
    EXPECT_FALSE(defaults->contains(key));
    app->setNickname("");
    EXPECT_EQ(defaults->value(key).toString(), "lan");

    // A start with a nickname, beside the name an older version noted: gone once the state is in.
    app->setNickname("Mai");
    // The nickname has to be in the store before the coordinator is released, as the next start
    // must find it there to know that the note is no longer needed.
    ASSERT_TRUE(app->flush());
    app.reset();
    defaults->setValue(key, "lan");
    app = app::AppCoordinator::create(o);
    ASSERT_TRUE(app->account().has_value());
    EXPECT_FALSE(defaults->contains(key));

    app->setNickname("");
    EXPECT_EQ(defaults->value(key).toString(), "lan");
    await(app->signOut(false));
    EXPECT_FALSE(defaults->contains(key));
}

// No one is signed in here. The change is marked all the same, and the name is stored without the
// spaces around it.
TEST_F(AccountSync, ANicknameChangeMarksTheStateDirty) {
    app = app::AppCoordinator::create(accountOptions());
    app->setNickname("  Lan  ");
    EXPECT_EQ(app->save().progress.nickname, "Lan");
    EXPECT_TRUE(app->save().dirty);
}

} // namespace
