#include "Program/Shell/QuitGuard.h"
#include "ShellFixture.h"

namespace {

using Reason = shell::QuitGuard::Reason;

struct QuitGuardTest : shelltest::ShellFixture {
    std::vector<std::string> calls;
    bool answer = false;
    QString askedTitle;

    void pend() {
        appservices::Pending p;
        p.title = "U1";
        p.done = 3;
        p.total = 8;
        p.save = [this] {
            calls.push_back("save");
            app->setPending(std::nullopt); // as the session host does
        };
        app->setPending(p);
    }

    std::unique_ptr<shell::QuitGuard> guard() {
        auto g = std::make_unique<shell::QuitGuard>(app);
        g->setConfirm([this](const appservices::Pending &p, const QString &title, const QString &) {
            calls.push_back("ask " + std::to_string(p.done) + "/" + std::to_string(p.total));
            askedTitle = title;
            return answer;
        });
        return g;
    }
};

TEST_F(QuitGuardTest, NothingPendingQuitsWithoutAsking) {
    auto g = guard();
    EXPECT_TRUE(g->quit(Reason::user));
    EXPECT_TRUE(g->quitting());
    EXPECT_TRUE(calls.empty());
}

TEST_F(QuitGuardTest, StayingKeepsTheRoundAndTheProgram) {
    pend();
    auto g = guard();
    answer = false;
    EXPECT_FALSE(g->quit(Reason::user));
    EXPECT_FALSE(g->quitting());
    EXPECT_EQ(calls, (std::vector<std::string>{"ask 3/8"}));
    EXPECT_EQ(askedTitle, QStringLiteral("Thoát Quenwick Grove khi đang làm dở bài?"));
    EXPECT_TRUE(app->pending().has_value());
}

TEST_F(QuitGuardTest, QuittingSavesTheRoundFirst) {
    const struct {
        const char *name;
        Reason reason;
        std::vector<std::string> expected;
    } cases[] = {
        {"Ctrl+Q", Reason::user, {"ask 3/8", "save"}},
        {"relaunch", Reason::relaunch, {"ask 3/8", "save"}},
        {"session end", Reason::sessionEnd, {"save"}}, // never asks
        {"SIGTERM", Reason::signal, {"save"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        pend();
        auto g = guard();
        answer = true;
        EXPECT_TRUE(g->quit(c.reason));
        EXPECT_EQ(calls, c.expected);
        EXPECT_TRUE(g->quitting());
        EXPECT_TRUE(g->flushed());
        EXPECT_FALSE(app->pending().has_value());
    }
}

TEST_F(QuitGuardTest, ClosingTheWindowAsksWithItsOwnTexts) {
    pend();
    auto g = guard();
    answer = false;
    EXPECT_FALSE(g->confirmClose());
    EXPECT_EQ(askedTitle, QStringLiteral("Đóng cửa sổ khi đang làm dở bài?"));
    answer = true;
    EXPECT_TRUE(g->confirmClose());
    EXPECT_EQ(calls, (std::vector<std::string>{"ask 3/8", "ask 3/8", "save"}));
    EXPECT_FALSE(g->quitting()); // closing alone does not quit
}

TEST(QuitGuardWarning, CountsChunks) {
    appservices::Pending p;
    p.done = 2;
    p.total = 9;
    EXPECT_EQ(shell::QuitGuard::warning(p),
              QStringLiteral("Đã làm 2/9 cụm. Tiến độ đã học vẫn được lưu."));
}

} // namespace
