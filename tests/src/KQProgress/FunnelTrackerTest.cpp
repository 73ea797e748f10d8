/*
 * Exercises FunnelTracker's queue of event records from the moment a record is tracked until a
 * server accepts it. Most tests fill the queue while an environment variable holds back posting,
 * then flush it and compare the queue in memory, the JSON file in a temporary directory and what
 * reached the server. The variable is process-wide state, so the fixture clears it around each
 * test, and a tracker used with fill must be built with allowNetwork false. The last two tests
 * send oversized answers and bound how much of them is taken in.
 */
#include "KQProgress/FunnelTracker.h"

#include "AccountFixture.h"
#include "support/EndlessReply.h"
#include "support/FloodReply.h"
#include "support/TelemetryServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kqprogress::testing {
namespace {

using nlohmann::json;

// The odd 123 ms at the end shows whether "at" keeps milliseconds or rounds to seconds.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'765'000'000'123, Qt::UTC);

class FunnelTrackerTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        qunsetenv("XCTestConfigurationFilePath");
    }
    void TearDown() override { qunsetenv("XCTestConfigurationFilePath"); }

    // Leaving endpoint out selects the telemetry server, while passing an empty QUrl means a
    // tracker with no address; value_or keeps the two apart.
    std::unique_ptr<FunnelTracker> tracker(bool allowNetwork = true,
                                           std::optional<QUrl> endpoint = {}) {
        return std::make_unique<FunnelTracker>("DEVICE-1", dir.path(), "linux", "1.2.3",
                                               endpoint.value_or(telemetry.endpoint()), &nam,
                                               allowNetwork);
    }
    // A file that can't be opened comes back as JSON null, whose size is 0, so a size check on it
    // fails plainly instead of throwing.
    json file() const {
        QFile f(dir.filePath("funnel-queue.json"));
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        return json::parse(f.readAll().toStdString());
    }
    // Record i carries the prop "i" and a time i ms after kNow, so tests can tell which records
    // were kept. The variable holds back posting only for a tracker built with allowNetwork false;
    // it is cleared again so that a following flush can post.
    void fill(FunnelTracker &t, int n) {
        qputenv("XCTestConfigurationFilePath", "x"); // queue without posting
        for (int i = 0; i < n; ++i)
            t.track(FunnelEvent::session_start, {{"i", std::to_string(i)}}, kNow.addMSecs(i));
        qunsetenv("XCTestConfigurationFilePath");
    }

    QTemporaryDir dir;
    testsupport::TelemetryServer telemetry{server};
};

TEST_F(FunnelTrackerTest, RecordsCarryTheTrackersFieldsAndLeaveOutEmptyProps) {
    auto t = tracker(false);
    qputenv("XCTestConfigurationFilePath", "x");
    t->track(FunnelEvent::onboarding_complete, {}, kNow);
    t->track(FunnelEvent::aha_action, {{"unit", "U1"}, {"skill", "vocab"}}, kNow);
    const json saved = file();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FALSE(saved[0].contains("props"));
    EXPECT_EQ(saved[0]["event"], "onboarding_complete");
    EXPECT_EQ(saved[0]["platform"], "linux");
    EXPECT_EQ(saved[0]["app_version"], "1.2.3");
    EXPECT_EQ(saved[0]["at"], 1'765'000'000'123);
    EXPECT_EQ(saved[0]["device_hash"], FunnelTracker::hashDevice("DEVICE-1").toStdString());
    // 36 characters of upper-case hex and dashes: a UUID written without braces.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F-]{36}$")
                    .match(QString::fromStdString(saved[0]["id"].get<std::string>()))
                    .hasMatch());
    EXPECT_NE(saved[0]["id"], saved[1]["id"]);
    EXPECT_EQ(saved[1]["props"], (json{{"skill", "vocab"}, {"unit", "U1"}}));
    // The next run reads the same queue back.
    auto again = tracker();
    EXPECT_EQ(again->queue(), t->queue());
}

TEST_F(FunnelTrackerTest, DeviceHashIs32HexOfTheIdsDigest) {
    for (const QString id : {"", "DEVICE-1", "Thiết bị"}) {
        SCOPED_TRACE(id.toStdString());
        const QString h = FunnelTracker::hashDevice(id);
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(h).hasMatch());
        EXPECT_EQ(h, FunnelTracker::hashDevice(id));
    }
    // SHA-256("") begins e3b0c442 98fc1c14 9afbf4c8 996fb924.
    EXPECT_EQ(FunnelTracker::hashDevice(""), "e3b0c44298fc1c149afbf4c8996fb924");
}

TEST_F(FunnelTrackerTest, TheQueueKeepsTheNewest200) {
    auto t = tracker(false);
    // Records 0 to 200 are one too many, so record 0 is dropped and "1" becomes the front.
    fill(*t, 201);
    ASSERT_EQ(t->queue().size(), 200u);
    EXPECT_EQ(t->queue().front().props->at("i"), "1");
    EXPECT_EQ(file().size(), 200u);

    // A file of 250 records loads as its last 200.
    json records = json::array();
    // Ids run from 0 to 249; keeping the last 200 drops 0 to 49, which leaves "50" in front.
    for (int i = 0; i < 250; ++i)
        records.push_back({{"id", std::to_string(i)},
                           {"device_hash", "h"},
                           {"event", "session_start"},
                           {"platform", "linux"},
                           {"app_version", "1"},
                           {"at", i}});
    QFile f(dir.filePath("funnel-queue.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(records.dump()));
    f.close();
    auto loaded = tracker();
    ASSERT_EQ(loaded->queue().size(), 200u);
    EXPECT_EQ(loaded->queue().front().id, "50");

    // A file that does not read gives an empty queue and stays until the next write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // This is valid JSON, but the id is a number and the other fields are absent, so it fails as a
    // record and not as text.
    f.write("[{\"id\": 1}]");
    f.close();
    // The temporary tracker is gone by the end of this line, so the check below covers both its
    // loading and its destruction.
    EXPECT_TRUE(tracker()->queue().empty());
    EXPECT_EQ(file(), json::parse("[{\"id\": 1}]"));
}

TEST_F(FunnelTrackerTest, AFlushPostsTheOldest50AndRemovesThemOnlyWhenAccepted) {
    auto t = tracker(false);
    fill(*t, 70);
    telemetry.answerStatus(500);
    EXPECT_FALSE(run(t->flush()));
    EXPECT_EQ(t->queue().size(), 70u);

    telemetry.answerStatus(204);
    EXPECT_TRUE(run(t->flush()));
    // The refused batch reached the server too, hence two. The refusal left the queue as it was,
    // so the second batch again starts at record 0, and 70 - 50 leaves 20.
    ASSERT_EQ(telemetry.batches().size(), 2u);
    const json &batch = telemetry.batches().back();
    ASSERT_EQ(batch.size(), 50u);
    EXPECT_EQ(batch[0]["props"]["i"], "0");
    EXPECT_EQ(batch[49]["props"]["i"], "49");
    EXPECT_EQ(t->queue().size(), 20u);
    EXPECT_EQ(file().size(), 20u);
    EXPECT_EQ(server.requests().back().header("content-type"), "application/json; charset=utf-8");

    // Here the request gets no reply at all, which must keep the records just as a 500 does.
    nam.failing = 1;
    EXPECT_FALSE(run(t->flush()));
    EXPECT_EQ(t->queue().size(), 20u);
}

TEST_F(FunnelTrackerTest, ARecordTrackedDuringAFlushStaysQueued) {
    auto t = tracker(false);
    fill(*t, 3);
    // The hook tracks a fourth record while the three sent ones still await their answer. Setting
    // the variable first keeps that track from starting a post of its own. An accepted flush may
    // remove only what it sent, so emptying the whole queue would lose this record.
    telemetry.beforeAnswer([&] {
        qputenv("XCTestConfigurationFilePath", "x");
        t->track(FunnelEvent::first_lesson_complete, {}, kNow);
    });
    EXPECT_TRUE(run(t->flush()));
    ASSERT_EQ(t->queue().size(), 1u);
    EXPECT_EQ(t->queue()[0].event, "first_lesson_complete");
}

TEST_F(FunnelTrackerTest, NothingIsPostedUnderTheTestHostOrWithoutAnAddress) {
    struct Case {
        const char *name;
        bool testHost;
        bool allowNetwork;
        std::optional<QUrl> endpoint;
        std::size_t posted;
    };
    // allowNetwork outranks the test host: the variable stops posting only where allowNetwork is
    // false, as the first and last cases show. An empty address stops it even where the network is
    // allowed.
    const std::vector<Case> cases{
        {"test host", true, false, telemetry.endpoint(), 0},
        {"no address", false, true, QUrl(), 0},
        {"allowed", false, true, telemetry.endpoint(), 1},
        {"allowed under the test host", true, true, telemetry.endpoint(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nam.sent.clear();
        if (c.testHost)
            qputenv("XCTestConfigurationFilePath", "x");
        else
            qunsetenv("XCTestConfigurationFilePath");
        FunnelTracker t("D", {}, "linux", "1", c.endpoint, &nam, c.allowNetwork);
        t.track(FunnelEvent::session_start, {}, kNow);
        QCoreApplication::processEvents(); // runs the send that track started, if any
        EXPECT_EQ(nam.sent.size(), c.posted);
        // The record is still queued even where it was posted, because nothing here waits for the
        // server to accept it.
        EXPECT_EQ(t.queue().size(), 1u);
    }
}

TEST_F(FunnelTrackerTest, AnAnswerPastItsCapIsCutOffAndTheBatchStays) {
    // The answer is 1 GiB long and is paced in steps of 1 MiB, so reading on past the cap would
    // show clearly in the byte counts below.
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    testsupport::EndlessReply endless(huge, false);
    // Seen before the client's own reader, which takes all there is.
    nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
    ASSERT_TRUE(endless.start());
    auto t = tracker(false, endless.url("/v1/funnel"));
    fill(*t, 3);
    EXPECT_FALSE(run(t->flush()));
    EXPECT_EQ(t->queue().size(), 3u);
    // The hook holds references to locals of this test, so it is dropped while they still exist.
    nam.made = nullptr;
    EXPECT_EQ(endless.completed(), 0);
    // The slack over the cap is 2 MiB for what was handed on and 4 MiB for what was written, both
    // small beside the 1 GiB on offer.
    EXPECT_LE(endless.handed(), FunnelTracker::kMaxReplyBytes + 2 * window);
    EXPECT_LT(endless.written(), FunnelTracker::kMaxReplyBytes + 4 * window);
}

// The post goes out while the main thread is busy, as at the program's start, and its answer
// announces far more than its cap: the network thread reads no further ahead than the cap, and
// the answer ends on its headers once the main thread is back.
TEST_F(FunnelTrackerTest, AnAnswerAnnouncingMoreThanItsCapEndsOnItsHeadersAfterABusySpell) {
    // It announces 300 MiB and stops by itself at 64 MiB, so a client that read on without limit
    // would reach that ceiling instead of stalling the writer.
    testsupport::FloodReply flood(qint64(300) << 20, qint64(64) << 20);
    ASSERT_TRUE(flood.start());
    auto t = tracker(false, flood.url("/v1/telemetry"));
    fill(*t, 3);
    // The future is kept and not run yet: the request has to arrive first, then answerAndWait
    // holds the main thread while the answer is being written. Only run(sent) below lets the
    // tracker deal with the headers.
    QFuture<bool> sent = t->flush();
    ASSERT_TRUE(testsupport::waitUntil([&] { return flood.requestSeen(); }));
    EXPECT_EQ(flood.answerAndWait(), testsupport::FloodReply::End::stalled);
    EXPECT_FALSE(run(sent));
    EXPECT_EQ(t->queue().size(), 3u);
    // Waiting for the client to hang up comes before reading written(), so the count is taken once
    // the connection is over.
    ASSERT_TRUE(testsupport::waitUntil([&] { return flood.hungUp(); }));
    // The cap and the socket buffers on the way, far below the ceiling of 64 MiB.
    EXPECT_LT(flood.written(), qint64(4) << 20);
}

} // namespace
} // namespace kqprogress::testing
