/*
 * Checks how a remote configuration document is fetched, cached and turned into an update demand.
 * A refresh sends the stored tag; an accepted reply replaces the document, its tag and the cache
 * file together, while a refused or failed one leaves all three as they were. A new service reads
 * the cache file in its constructor, so some tests write that file first to put a document in
 * place without a server. The remaining tests cover the pure parts: comparing versions and
 * decoding the control block.
 */
#include "KQProgress/RemoteConfigService.h"

#include "AccountFixture.h"
#include "support/ConfigServer.h"
#include "support/EndlessReply.h"

#include <QFile>
#include <QTemporaryDir>

namespace kqprogress::testing {
namespace {

using Kind = UpdateRequirement::Kind;
using nlohmann::json;

// Schema version 2 is accepted in these tests and 3 is refused. A null appControl leaves the key
// out. The JSON library writes keys in sorted order, so equal arguments give equal bytes and tests
// can compare whole documents as text.
QByteArray document(const std::string &version, const json &appControl = nullptr) {
    json doc{{"schemaVersion", 2}, {"configVersion", version}};
    if (!appControl.is_null())
        doc["appControl"] = appControl;
    return QByteArray::fromStdString(doc.dump());
}

// Holds all four keys on purpose, since a block that lacks one decodes as empty. An empty version
// string sets no limit.
json control(const std::string &min, const std::string &recommended, const json &urls) {
    return {{"minSupportedVersion", {{"linux", min}}},
            {"recommendedVersion", {{"linux", recommended}}},
            {"updateUrl", urls},
            {"featureFlags", {{"x", true}}}};
}

class RemoteConfigTest : public AccountFixture {
protected:
    // Reads the disk anew on each call, so it shows what the service really stored, not what it
    // holds in memory. A file that cannot be opened gives null.
    json cacheFile() const {
        QFile f(dir.filePath("study-config.cache.json"));
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        return json::parse(f.readAll().toStdString());
    }
    void refresh(RemoteConfigService &s) { testsupport::await(s.refresh(config.base(), &nam)); }

    QTemporaryDir dir;
    testsupport::ConfigServer config{server};
};

TEST_F(RemoteConfigTest, ARefreshSendsTheCachedTagAndA304KeepsAll) {
    config.serve(document("2027.1", control("0.4.0", "0.5.0", {{"linux", "https://x.vn/dl"}})),
                 "\"v1\"");
    {
        // This service ends with the block, so the next one can know the document and tag only
        // from the cache file.
        RemoteConfigService s(dir.path());
        refresh(s);
        ASSERT_TRUE(s.remoteJSON());
        EXPECT_EQ(s.etag(), "\"v1\"");
        EXPECT_EQ(cacheFile()["etag"], "\"v1\"");
        EXPECT_FALSE(server.requests().back().hasHeader("if-none-match"));
    }
    RemoteConfigService next(dir.path()); // the next run starts from the cache
    ASSERT_TRUE(next.remoteJSON());
    EXPECT_EQ(next.appControl().minSupportedVersion.at("linux"), "0.4.0");
    int changed = 0;
    QObject::connect(&next, &RemoteConfigService::remoteJSONChanged, [&] { ++changed; });
    refresh(next);
    EXPECT_EQ(server.requests().back().header("if-none-match"), "\"v1\"");
    EXPECT_EQ(next.etag(), "\"v1\"");
    // A 304 carries no document, so the cached one stays and no change is announced.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(next.remoteJSON(),
              document("2027.1", control("0.4.0", "0.5.0", {{"linux", "https://x.vn/dl"}}))
                  .toStdString());
}

TEST_F(RemoteConfigTest, AReplyWithoutTagDropsTheStoredTag) {
    RemoteConfigService s(dir.path());
    config.serve(document("a"), "\"t\"");
    refresh(s);
    config.serve(document("b"), std::nullopt);
    refresh(s);
    // The old tag belonged to document "a". Kept beside "b", it would ask the server about a
    // document no longer held, and a 304 would then confirm the wrong one.
    EXPECT_EQ(s.etag(), std::nullopt);
    EXPECT_FALSE(cacheFile().contains("etag"));
    EXPECT_EQ(cacheFile()["json"], document("b").toStdString());
    refresh(s);
    EXPECT_FALSE(server.requests().back().hasHeader("if-none-match"));
}

TEST_F(RemoteConfigTest, ARejectedOrFailedRefreshChangesNothing) {
    RemoteConfigService s(dir.path());
    config.serve(document("good", control("0.4.0", "", json::object())), "\"g\"");
    refresh(s);
    const json before = cacheFile();
    const auto json0 = s.remoteJSON();
    // Each entry spoils the next refresh in its own way, at a different stage: transport, status,
    // encoding, engine or control block.
    const std::vector<std::pair<const char *, std::function<void()>>> cases{
        {"rejected by the engine", [&] { config.serve(R"({"schemaVersion":3})", "\"bad\""); }},
        {"not UTF-8", [&] { config.serve("{\"configVersion\":\"\xff\"}", "\"u\""); }},
        {"a repeated key in the control block",
         [&] {
             QByteArray doc = document("two", control("0.9.0", "", json::object()));
             // Cuts the closing brace so that a second appControl can be appended as text, which a
             // json object could not hold. A parser that keeps the last of two equal keys would
             // lower the minimum from 0.9.0 to 0.1.0; here the document is refused.
             doc.chop(1);
             config.serve(doc + R"(,"appControl":{"minSupportedVersion":{"linux":"0.1.0"}}})",
                          "\"r\"");
         }},
        {"server error", [&] { config.answerStatus(500); }},
        {"no reply", [&] { nam.failing = 1; }},
    };
    for (const auto &[name, arrange] : cases) {
        SCOPED_TRACE(name);
        // Clears the status an earlier case forced. It must come before arrange, which may set a
        // status of its own.
        config.answerStatus(0);
        arrange();
        refresh(s);
        EXPECT_EQ(s.remoteJSON(), json0);
        EXPECT_EQ(s.etag(), "\"g\"");
        EXPECT_EQ(s.appControl().minSupportedVersion.at("linux"), "0.4.0");
        // Compares the whole file, so a new tag written beside the old document would show as
        // well.
        EXPECT_EQ(cacheFile(), before);
    }
}

TEST_F(RemoteConfigTest, ADocumentPastItsCapIsCutOffAndChangesNothing) {
    // 1 GiB, far more than the client may take, sent in steps of 1 MiB.
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    RemoteConfigService s(dir.path());
    config.serve(document("good", control("0.4.0", "", json::object())), "\"g\"");
    refresh(s);
    const auto before = s.remoteJSON();
    for (const bool announce : {false, true}) {
        SCOPED_TRACE(announce ? "announced" : "unannounced");
        testsupport::EndlessReply endless(huge, announce);
        // Seen before the client's own reader, which takes all there is.
        nam.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        testsupport::await(s.refresh(endless.url("/config/"), &nam));
        EXPECT_EQ(s.remoteJSON(), before);
        // The hook refers to endless, which dies at the end of this pass, so it must not outlive
        // it.
        nam.made = nullptr;
        EXPECT_EQ(endless.completed(), 0);
        // The client cannot stop at the exact byte, since data is already under way when it gives
        // up. The server may therefore pass the cap by 2 MiB handed over and by less than 4 MiB
        // written.
        EXPECT_LE(endless.handed(), RemoteConfigService::kMaxDocumentBytes + 2 * window);
        EXPECT_LT(endless.written(), RemoteConfigService::kMaxDocumentBytes + 4 * window);
    }
}

TEST_F(RemoteConfigTest, ACacheTheEngineRejectsIsNotUsedAndStays) {
    QFile f(dir.filePath("study-config.cache.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"json": "{\"schemaVersion\":3}", "etag": "x"})");
    // Closing flushes the text to disk before the service reads it.
    f.close();
    RemoteConfigService s(dir.path());
    EXPECT_EQ(s.remoteJSON(), std::nullopt);
    // The tag goes with its document: sent alone, it could bring a 304 and leave the service with
    // nothing to use.
    EXPECT_EQ(s.etag(), std::nullopt);
    EXPECT_EQ(cacheFile()["etag"], "x");
}

TEST(RemoteConfig, CompareSemver) {
    // Parts compare as numbers, so 1.10 is above 1.9. Missing parts count as 0, and parts after
    // the third and suffixes such as -beta are ignored. A part that is not a plain number or is
    // too large also counts as 0: " 1.2" reads as 0.2 because of its leading blank.
    const std::vector<std::tuple<QString, QString, int>> cases{
        {"1.10", "1.9", 1},
        {"0.3", "0.3.0-rc1", 0},
        {"", "0.0.1", -1},
        {"1.2", "1.2.0", 0},
        {"1.2.3.9", "1.2.3", 0},
        {"2.0.0-beta", "2.0.0", 0},
        {"1.x", "1.0", 0},
        {"0.3.9", "0.4.0", -1},
        {"1.0+build.5", "1.0", 0},
        {" 1.2", "0.2", 0},
        {"99999999999999999999.1", "0.1", 0},
    };
    for (const auto &[a, b, expected] : cases) {
        SCOPED_TRACE((a + " vs " + b).toStdString());
        EXPECT_EQ(RemoteConfigService::compareSemver(a, b), expected);
    }
}

TEST(RemoteConfig, UpdateRequirementFromTheLinuxEntries) {
    struct Case {
        const char *name;
        json control;
        QString running;
        UpdateRequirement expected;
    };
    const QUrl link("https://quenwick.vn/tai");
    // The minimum is tried first and wins when the running version is below it. A version equal to
    // the minimum passes on to the recommended one, so 0.4.0 gets 0.5.0 as advice only. A missing
    // or non-web link removes just the link; the demand itself stands.
    const std::vector<Case> cases{
        {"below the minimum",
         control("0.4.0", "0.5.0", {{"linux", link.toString().toStdString()}}),
         "0.3.9",
         {Kind::required, "0.4.0", link}},
        {"at the minimum",
         control("0.4.0", "0.5.0", {{"linux", link.toString().toStdString()}}),
         "0.4.0",
         {Kind::recommended, "0.5.0", link}},
        {"up to date", control("0.4.0", "0.5.0", json::object()), "0.5.0", {}},
        {"no link for this platform",
         control("0.4.0", "", {{"macos", "https://a.vn"}}),
         "0.1",
         {Kind::required, "0.4.0", std::nullopt}},
        {"empty minimum tries the recommended",
         control("", "0.5.0", json::object()),
         "0.4",
         {Kind::recommended, "0.5.0", std::nullopt}},
        {"a link that is not a web link",
         control("0.4.0", "", {{"linux", "file:///bin/sh"}}),
         "0.1",
         {Kind::required, "0.4.0", std::nullopt}},
        {"a javascript link",
         control("0.4.0", "", {{"linux", "javascript:alert(1)"}}),
         "0.1",
         {Kind::required, "0.4.0", std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded =
            RemoteConfigService::decodeAppControl(json{{"appControl", c.control}}.dump());
        using Versions = std::map<std::string, std::string>;
        // An empty minimum is kept as an empty string by the decoder; that it means no limit is
        // decided later, in updateRequirement.
        const auto expected = c.control["minSupportedVersion"].get<Versions>();
        EXPECT_EQ(decoded.minSupportedVersion, expected);
    }
    // The requirement itself, through a service that accepted each document.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QFile f(dir.filePath("study-config.cache.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The cache holds the document as a string inside JSON, so it is serialized twice. The tag
        // may be absent.
        f.write(QByteArray::fromStdString(
            json{{"json", document("1", c.control).toStdString()}}.dump()));
        f.close();
        RemoteConfigService s(dir.path());
        EXPECT_EQ(s.updateRequirement(c.running, "linux"), c.expected);
    }
}

TEST(RemoteConfig, AnIncompleteControlBlockIsEmpty) {
    // The versions are high so that a block wrongly accepted in part would differ from the empty
    // one.
    json partial = control("9.0", "9.0", json::object());
    partial.erase("featureFlags");
    for (const auto &doc : {json{{"appControl", partial}}, json{{"x", 1}},
                            json{{"appControl", {{"minSupportedVersion", 5}}}}}) {
        SCOPED_TRACE(doc.dump());
        EXPECT_EQ(RemoteConfigService::decodeAppControl(doc.dump()), AppControlConfig::empty());
    }
    EXPECT_EQ(RemoteConfigService::decodeAppControl("not json"), AppControlConfig::empty());
    // A control block given twice is no control block (not the last one).
    const std::string twice = json{{"appControl", control("9.0", "9.0", json::object())}}.dump();
    // Joins the text to itself, without the last brace of the first copy and the first brace of
    // the second, giving two appControl keys in one object. Even with equal values they are
    // refused.
    EXPECT_EQ(RemoteConfigService::decodeAppControl(twice.substr(0, twice.size() - 1) + "," +
                                                    twice.substr(1)),
              AppControlConfig::empty());
}

} // namespace
} // namespace kqprogress::testing
