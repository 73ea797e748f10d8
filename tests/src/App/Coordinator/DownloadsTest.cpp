/*
 * Runs an AppCoordinator against a local content server and checks how lesson packs reach the
 * disk, the open unit and the speaker. Each test puts files or forced answers on the server,
 * creates a coordinator whose shipped packs folder is empty, then opens a unit or refreshes the
 * packs. Downloads finish through the Qt event loop, so a test must run that loop, with settle(),
 * refresh() or waitUntil(), before it looks at the outcome. The later KeyLater tests start the
 * coordinator without its pack key and session and hand them over afterwards, while opens and
 * refreshes are already waiting.
 */
#include "CoordinatorFixture.h"

#include <QEventLoop>
#include <QTimer>

#include "App/Speaker/Speaker.h"
#include "Foundation/JsonWrite.h"
#include "KQContent/LessonPack.h"
#include "Localization/Localization.h"
#include "Platform/SecretStore.h"
#include "support/ContentServer.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

#include <nlohmann/json.hpp>

using apptypes::Skill;
using coordinatortest::CoordinatorFixture;

namespace {

// Every unit gets a single item whose id and text are derived from the unit id, so an assertion
// can tell which unit it is reading: "L5-u2" gives item "t5-L5-u2" with the text "hello L5-u2".
// The level is B2 throughout.
QByteArray lessonPack(const QString &id, const std::vector<QString> &units) {
    kqcontent::LessonPack pack;
    pack.id = id;
    pack.level = "B2";
    for (const auto &u : units)
        pack.units.push_back(
            {u, "Title " + u, {{"t5-" + u, "hello " + u, "xin chào", {}, {}, {}, {}, {}}}});
    return pack.toJson();
}

struct Downloads : CoordinatorFixture {
    // Declared before content, which is built on it, so that it is destroyed after content.
    testsupport::TestServer server;
    std::unique_ptr<testsupport::ContentServer> content;

    void SetUp() override {
        // The base set-up has to come first, because the lines below use its dir and defaults.
        CoordinatorFixture::SetUp();
        // The messages expected in these tests are the Vietnamese ones.
        l10n::setLanguage("vi");
        ASSERT_TRUE(server.start());
        content = std::make_unique<testsupport::ContentServer>(server, dir.filePath("server"));
        defaults->setValue("contentURL", content->base().toString());
        QDir().mkpath(dir.filePath("no-packs"));
    }

    // Downloaded content only: the shipped packs folder is empty.
    std::shared_ptr<app::AppCoordinator> makeWithStore(bool signedIn) {
        auto o = options();
        o.packs = dir.filePath("no-packs");
        // The key may be any fixed value, but it must be set: without one the coordinator has no
        // downloads().
        o.packKey = kqcontent::SymmetricKey{};
        o.packKey->fill(7);
        if (signedIn)
            o.account = app::AccountSession{"secret", {"u1", "a@b.c"}};
        return app::AppCoordinator::create(o);
    }

    // Starts a refresh and waits for its completion callback, looking at the flag every 5 ms and
    // giving up after 5 s. The ASSERT at the end leaves only this helper; the calling test goes on
    // with the failure recorded.
    static void refresh(app::AppCoordinator &app) {
        bool done = false;
        app.refreshPacks(nullptr, [&] { done = true; });
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done)
                loop.quit();
        });
        poll.start(5);
        // The callback may already have run inside refreshPacks, in which case there is nothing to
        // wait for.
        if (!done)
            loop.exec();
        ASSERT_TRUE(done);
    }

    // Runs the event loop until nothing is loading any more.
    static void settle(app::AppCoordinator &app) {
        // A timeout after 5 s ends the wait without a failure of its own, so callers check
        // loadingUnit(), the screen or the error afterwards.
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QObject::connect(&app, &app::AppCoordinator::loadingUnitChanged, &loop, [&] {
            if (!app.loadingUnit())
                loop.quit();
        });
        // Entered only while a unit is loading: if the load had already ended, no further change
        // signal need come and the loop would sit until the timeout.
        if (app.loadingUnit())
            loop.exec();
    }
};

TEST_F(Downloads, TheSpeakerReadsMediaFromThePackStore) {
    const auto app = makeWithStore(false);
    const auto *speaker = dynamic_cast<speaker::Speaker *>(app->speaker().get());
    ASSERT_NE(speaker, nullptr);
    ASSERT_TRUE(speaker->downloads);
    ASSERT_TRUE(app->downloads());
    // The speaker has to look in the folder the downloads are written to, with the same key, or it
    // would not find the media fetched for a lesson.
    EXPECT_EQ(speaker->downloads->dir(), app->downloads()->dir());
    EXPECT_EQ(speaker->downloads->key(), app->downloads()->key());

    const auto plain = make();
    const auto *without = dynamic_cast<speaker::Speaker *>(plain->speaker().get());
    ASSERT_NE(without, nullptr);
    EXPECT_FALSE(without->downloads);
}

TEST_F(Downloads, AMissingPackIsFetchedBeforeTheUnitOpens) {
    // L5-u2 is only in the full pack, so opening it shows that this pack is fetched, and that the
    // smaller L5.json is not fetched along with it.
    content->putFile("lessons/L5-full.json", lessonPack("L5", {"L5-u1", "L5-u2"}));
    content->putFile("lessons/L5.json", lessonPack("L5", {"L5-u1"}));
    // The same token as in the session that makeWithStore(true) sets up, so the download succeeds
    // only if the coordinator sends it.
    content->requireToken("secret");
    auto app = makeWithStore(true);
    EXPECT_FALSE(app->lesson("L5-u2"));
    app->open("L5-u2", Skill::vocab);
    // open() returns while the download is still running: the unit is marked as loading and the
    // screen has not moved yet.
    EXPECT_EQ(app->loadingUnit(), "L5-u2");
    EXPECT_NE(app->screen(), app::Screen::typing("L5-u2", Skill::vocab));
    settle(*app);
    EXPECT_FALSE(app->loadingUnit());
    EXPECT_FALSE(app->lastLoadError());
    EXPECT_EQ(app->screen(), app::Screen::typing("L5-u2", Skill::vocab));
    ASSERT_TRUE(app->lesson("L5-u2"));
    EXPECT_EQ(app->lesson("L5-u2")->paras[0][0].en, "hello L5-u2");
    EXPECT_TRUE(app->absorbedLessons().contains("L5"));
    EXPECT_EQ(app->itemLevels().at("t5-L5-u2"), "B2");
    EXPECT_TRUE(app->downloads()->has("lessons/L5-full.json"));
    EXPECT_FALSE(app->downloads()->has("lessons/L5.json")); // fetched one by one, when needed
}

TEST_F(Downloads, FailuresGiveTheLearnersMessageAndStillOpenTheUnit) {
    // The pack is really there, so each failure below comes from the forced status alone.
    content->putFile("lessons/L5.json", lessonPack("L5", {"L5-u1"}));
    const std::string unit = "L5-u1";
    // The status is forced either on the manifest or on the lesson file, so both steps of a
    // download are seen to fail. Only the 404 message names the unit.
    const struct {
        const char *name;
        QString path;
        int status;
        std::string message;
    } cases[] = {
        {"server busy", "manifest", 503, "Máy chủ đang bận. Đợi ít phút rồi bấm Thử lại."},
        {"too fast", "manifest", 429, "Bạn vừa tải quá nhanh. Đợi ít phút rồi bấm Thử lại."},
        {"expired session", "file/lessons/L5.json", 401,
         "Phiên đăng nhập đã hết hạn. Đăng nhập lại để tải bài này."},
        {"missing file", "file/lessons/L5.json", 404,
         "Không tải được gói nội dung cho bài L5-u1. Kiểm tra mạng rồi bấm Thử lại."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        content->clearOverrides();
        content->answerStatus(c.path, c.status);
        auto app = makeWithStore(false);
        app->open(unit, Skill::vocab);
        settle(*app);
        EXPECT_EQ(app->lastLoadError(), c.message);
        // The unit's screen opens although there is no lesson to show; the message is what tells
        // the learner why.
        EXPECT_EQ(app->screen(), app::Screen::typing(unit, Skill::vocab));
        EXPECT_FALSE(app->lesson(unit));
        // Empties the data folder, so that nothing one case left on disk can change the result of
        // the next.
        QDir(dataDir()).removeRecursively();
        QDir().mkpath(dataDir());
    }
}

TEST_F(Downloads, NoServerGivesTheNetworkMessage) {
    // Replaces the address from SetUp with a loopback port where the test runs no server. No HTTP
    // status comes back, which gives the offline message instead of one chosen by status.
    defaults->setValue("contentURL", "http://127.0.0.1:1/api/app");
    auto app = makeWithStore(false);
    app->open("L5-u1", Skill::vocab);
    settle(*app);
    EXPECT_EQ(app->lastLoadError(),
              "Không có kết nối mạng để tải bài L5-u1. Kiểm tra mạng rồi bấm Thử lại, hoặc chọn "
              "bài đã có sẵn trên máy.");
    // The next open clears the message.
    app->open("U03-v-u1", Skill::vocab);
    EXPECT_FALSE(app->lastLoadError());
}

TEST_F(Downloads, ADownloadOvertakenByAnotherOpenLeavesTheScreenAlone) {
    content->putFile("lessons/L5.json", lessonPack("L5", {"L5-u1"}));
    content->putFile("lessons/L6.json", lessonPack("L6", {"L6-u1"}));
    auto app = makeWithStore(false);
    app->open("L5-u1", Skill::vocab);
    // The second open takes over loadingUnit() while L5 is still on its way. When L5 arrives, its
    // unit is no longer the one wanted, so it must not change the screen.
    app->open("L6-u1", Skill::writing);
    EXPECT_EQ(app->loadingUnit(), "L6-u1");
    settle(*app);
    EXPECT_EQ(app->screen(), app::Screen::typing("L6-u1", Skill::writing));
    // The overtaken download still ends, absorbed all the same; it may end after the other.
    EXPECT_TRUE(testsupport::waitUntil([&] { return app->absorbedLessons().contains("L5"); }));
    EXPECT_EQ(app->screen(), app::Screen::typing("L6-u1", Skill::writing));
}

TEST_F(Downloads, PrefetchFetchesTheNextFiveMinutes) {
    // Three lessons of one unit each, all of the same length, so the time limit alone decides how
    // many are prefetched.
    kqcontent::Catalog catalog;
    catalog.version = 1;
    for (int i = 1; i <= 3; ++i) {
        const QString id = "L" + QString::number(i);
        catalog.lessons.push_back({id, "A1", id, {{id + "-u1", id, 40}}});
        content->putFile("lessons/" + id + ".json", lessonPack(id, {id + "-u1"}));
    }
    content->putFile("catalog.json", catalog.toJson());
    // The catalog comes eagerly with the first refresh; catalogs are read at start-up.
    refresh(*makeWithStore(false));
    auto app = makeWithStore(false);
    ASSERT_TRUE(app->catalog());
    // The first refresh started without a catalog and so could not tell which lessons come next;
    // it fetched none of them.
    EXPECT_FALSE(app->downloads()->has("lessons/L1.json"));
    // At 25 wpm a 560-character unit takes 269 s: the unit that crosses 300 s is taken, the
    // third is left for later.
    EXPECT_EQ(app->upcomingLessons(300), (std::vector<std::string>{"L1", "L2"}));
    refresh(*app);
    EXPECT_TRUE(app->downloads()->has("lessons/L1.json"));
    EXPECT_TRUE(app->downloads()->has("lessons/L2.json"));
    EXPECT_FALSE(app->downloads()->has("lessons/L3.json"));
    EXPECT_TRUE(app->absorbedLessons().contains("L2"));
    EXPECT_TRUE(app->lesson("L1-u1"));
}

// The study configuration's kept copy is read at start; a refresh of the packs asks the content
// service for the configuration first.
TEST_F(Downloads, TheStudyConfigurationIsKeptAndRefreshedWithThePacks) {
    const std::string document = R"({"schemaVersion":2,"configVersion":"2027.1"})";
    {
        QFile f(dataFile("study-config.cache.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The kept copy wraps the configuration as a string beside its etag, whose own quotation
        // marks are part of the value. It has to be on disk before the coordinator is created,
        // since it is read at start.
        f.write(QByteArray::fromStdString(
            nlohmann::json{{"etag", "\"v1\""}, {"json", document}}.dump()));
    }
    auto app = makeWithStore(false);
    EXPECT_EQ(app->remoteConfig().remoteJSON(), document);
    // Drops whatever was requested during the start, so that the front of the list is the first
    // request made by the refresh.
    server.clearRequests();
    refresh(*app);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().path, content->base().path() + "/study-config.json");
    EXPECT_EQ(app->remoteConfig().remoteJSON(), document); // a 404 changes nothing
}

} // namespace

namespace {

// The pack key and the stored session come after the start, as the program reads them once its
// window is up.
struct KeyLater : Downloads {
    // Held by the fixture, so it outlives the coordinators that point to it and keeps its contents
    // when a test creates a second one.
    platform::MemorySecretStore secrets;

    std::shared_ptr<app::AppCoordinator> makeLater() {
        auto o = options();
        o.packs = dir.filePath("no-packs");
        // With this set the coordinator starts in the waitingForKeyring() state, which lasts until
        // setPackKey() or loadSecrets() settles the matter.
        o.secretsLater = true;
        o.tokens.emplace(&secrets, QStringLiteral("grove.session"), defaults.get());
        return app::AppCoordinator::create(o);
    }
    // A second view of the record that makeLater() gives the coordinator: the store, name and
    // settings must stay the same in both places, or the tests would save and read a different
    // session.
    kqprogress::TokenStore tokens() { return {&secrets, "grove.session", defaults.get()}; }
};

TEST_F(KeyLater, AUnitWaitsForTheKeyThenDownloadsAndOpens) {
    content->putFile("lessons/L5.json", lessonPack("L5", {"L5-u1"}));
    auto app = makeLater();
    EXPECT_TRUE(app->waitingForKeyring());
    EXPECT_FALSE(app->downloads());
    bool refreshed = false;
    app->refreshPacks(nullptr, [&] { refreshed = true; }); // the launch's refresh waits too
    app->open("L5-u1", Skill::vocab);
    EXPECT_EQ(app->loadingUnit(), "L5-u1");
    EXPECT_NE(app->screen(), app::Screen::typing("L5-u1", Skill::vocab));

    kqcontent::SymmetricKey key{};
    key.fill(9);
    // Setting the key creates downloads() at once, but the waiting unit's download only starts
    // now, so the screen is checked after settle().
    app->setPackKey(key);
    EXPECT_FALSE(app->waitingForKeyring());
    ASSERT_TRUE(app->downloads());
    settle(*app);
    EXPECT_FALSE(app->lastLoadError());
    EXPECT_EQ(app->screen(), app::Screen::typing("L5-u1", Skill::vocab));
    EXPECT_TRUE(app->lesson("L5-u1"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return refreshed; }));
    // The speaker was created before there was a key, so it has to be given the download store
    // afterwards.
    const auto *speaker = dynamic_cast<speaker::Speaker *>(app->speaker().get());
    ASSERT_TRUE(speaker && speaker->downloads);
    EXPECT_EQ(speaker->downloads->key(), key);
}

TEST_F(KeyLater, NoKeyOpensTheWaitingUnitWithoutDownloads) {
    auto app = makeLater();
    app->open("L5-u1", Skill::vocab);
    EXPECT_EQ(app->loadingUnit(), "L5-u1");
    // No key means there will be no downloads, so the wait ends inside this call and the unit
    // opens without running the event loop.
    app->setPackKey(std::nullopt);
    EXPECT_FALSE(app->waitingForKeyring());
    EXPECT_FALSE(app->downloads());
    EXPECT_FALSE(app->loadingUnit());
    EXPECT_EQ(app->screen(), app::Screen::typing("L5-u1", Skill::vocab));
}

TEST_F(KeyLater, TheStoredSessionArrivesUnlessASignInCameFirst) {
    const app::AccountSession stored{"stored", {"u1", "a@b.c"}};
    tokens().save(stored);
    {
        auto app = makeLater();
        EXPECT_FALSE(app->account());
        // The test stores no pack key under this name, yet downloads() is expected to exist once
        // the keyring has been dealt with.
        app->loadSecrets(&secrets, QStringLiteral("grove.packs"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return app->account().has_value(); }));
        EXPECT_EQ(*app->account(), stored);
        // The session and the end of the keyring wait may come at different moments, so each is
        // waited for.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !app->waitingForKeyring(); }));
        EXPECT_TRUE(app->downloads());
    }
    // The keyring answers only after the learner signed in: the sign-in stays.
    auto app = makeLater();
    // Without a name for the pack key only the session is asked for, and downloads() stays unset
    // to the end.
    app->loadSecrets(&secrets, std::nullopt);
    const app::AccountSession fresh{"fresh", {"u2", "c@d.e"}};
    app->signIn(kqprogress::AuthResult{fresh.token, fresh.user});
    // Lets the keyring's answer arrive. It carries the session saved above, which must not replace
    // the newer sign-in.
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->waitingForKeyring());
    EXPECT_EQ(app->account(), fresh);
    EXPECT_FALSE(app->downloads());
}

// The keyring is asked for the session only when one is stored there: the token store's note
// says so, or, where an older version kept no note, the learner's state shows an account's
// traces (a past sync, turns waiting to be sent).
TEST_F(KeyLater, TheKeyringIsAskedForASessionOnlyWhenOneIsStored) {
    const app::AccountSession stored{"stored", {"u1", "a@b.c"}};
    enum class Note { none, session, unknown };
    // note is what the token store recorded, synced and waitingTurn are the traces in the
    // learner's state, and asked is the expected outcome. The traces count only where the note is
    // unknown: a guest who signed out has synced before and is still not asked for.
    struct Case {
        const char *name;
        Note note;
        bool synced;
        bool waitingTurn;
        bool asked;
    };
    const Case cases[] = {
        {"a guest", Note::none, false, false, false},
        {"a guest who signed out", Note::none, true, false, false},
        {"a signed-in learner", Note::session, false, false, true},
        {"no note, never synced", Note::unknown, false, false, false},
        {"no note, synced before", Note::unknown, true, false, true},
        {"no note, turns to send", Note::unknown, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A session is stored in every case, even for guests. If no account appears, that is
        // because the keyring was not asked, not because it had nothing to give.
        secrets.write("grove.session", "session",
                      QByteArray::fromStdString(foundation::json::write(stored).dump()));
        // The note sits in the settings under the store's name: absent means unknown, false means
        // no session, true means a session is held.
        const QString key = QStringLiteral("qw.keyringHoldsSession.grove.session");
        if (c.note == Note::unknown)
            defaults->remove(key);
        else
            defaults->setValue(key, c.note == Note::session);
        auto app = makeLater();
        // The cases share one data folder, so both traces are cleared before the case sets its
        // own.
        app->update([&](apptypes::SaveData &s) {
            s.lastSync.reset();
            s.outbox.clear();
            if (c.synced)
                s.lastSync = masteryv2::Date::fromUnixMs(1.7e12);
            if (c.waitingTurn)
                s.outbox.push_back(apptypes::AttemptEvent{});
        });
        // Counted only after start and update, so that the difference is due to loadSecrets alone.
        const int before = secrets.calls();
        app->loadSecrets(&secrets, std::nullopt);
        // Where no account is expected this waits out the whole limit, which is why the limit is
        // short.
        EXPECT_TRUE(testsupport::waitUntil([&] { return app->account().has_value(); }, 300) ==
                    c.asked);
        EXPECT_EQ(secrets.calls() > before, c.asked);
        if (c.asked) {
            // After a successful read the note says that a session is held, also in the cases that
            // began without a note.
            EXPECT_EQ(tokens().held(), kqprogress::TokenStore::Held::session);
        }
    }
}

} // namespace
