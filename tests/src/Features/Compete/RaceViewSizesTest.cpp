// The race screen in the default window at every interface size: every phase whole, its frame
// following the size, and what answers the learner's key in view without scrolling.

#include "DesignSystem/BigButton.h"
#include "Features/Compete/ChunkLine.h"
#include "Features/Compete/PhaseColumn.h"
#include "Features/Compete/PlayerChips.h"
#include "Features/Compete/RaceBoards.h"
#include "Features/Compete/RaceTimers.h"
#include "Features/Compete/RaceView.h"
#include "RoomScreenFixture.h"
#include "support/InterfaceSizes.h"
#include "support/WholeOnScreen.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <map>

using competetest::RoomScreenFixture;
using features::compete::RaceView;
using kqcompete::RoomState;
using testsupport::reachable;
using testsupport::waitUntil;
using testsupport::wholeInView;
using testsupport::wholeText;

namespace racesizes {

const char *const kPlayerNames[] = {"Nguyễn Văn An",  "Trần Thị Bích", "Lê Hoàng Cường",
                                    "Phạm Ngọc Diệp", "Võ Minh Đức",   "Đặng Thu Hà"};

struct RaceViewSizes : RoomScreenFixture {
    QString code;
    std::unique_ptr<QWidget> window;
    RaceView *view = nullptr;

    // A room of `players` (the local player, its host, first) with the race screen on it in the
    // default window, in the lobby.
    void openRoom(int players, const QStringList &segs = {"Tôi đang học tiếng Anh."}) {
        code = server.addRoom("Lớp 5A · Tiếng Anh", "0042", segs);
        app->enterRoom(code, "0042");
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new RaceView(app, speaker);
        layout->addWidget(view);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return view->page() == "lobby"; }));
        for (int i = 1; i < players; ++i)
            addPlayer(code, "p" + std::to_string(i),
                      std::string(kPlayerNames[(i - 1) % 6]) +
                          (i > 6 ? " " + std::to_string(i) : ""),
                      100 - 3 * i);
        ASSERT_TRUE(
            waitUntil([&] { return int(app->room()->state()->players.size()) == players; }));
    }

    void toPhase(RoomState::Phase phase, const char *page) {
        server.change(code, [&](RoomState &s) {
            s.phase = phase;
            s.n = 12;
            s.text = "Tôi đang học tiếng Anh.";
            s.endsAt = app->room()->client().serverNow() + 600000;
            for (std::size_t i = 0; i < s.players.size(); ++i) {
                s.players[i].playing = true;
                s.players[i].last = std::int64_t(9 - i % 9);
                s.players[i].prev = std::int64_t(i + 2);
                s.players[i].rank = std::int64_t(i + 1);
            }
            s.players[0].streak = 3;
        });
        ASSERT_TRUE(waitUntil([&] { return view->page() == page; }));
    }

    template <typename T> std::vector<T *> shown() const {
        std::vector<T *> out;
        for (T *w : view->findChildren<T *>())
            if (w->isVisible())
                out.push_back(w);
        return out;
    }
};

// How many characters of a name show before its ellipsis.
qsizetype shownLength(const QString &shown) {
    return shown.endsWith(QChar(0x2026)) ? shown.size() - 1 : shown.size();
}

// Each phase: its name and the widget whose answer to the learner's key must be in view.
const std::pair<RoomState::Phase, const char *> kPhases[] = {
    {RoomState::Phase::lobby, "lobby"},   {RoomState::Phase::countdown, "countdown"},
    {RoomState::Phase::run, "run"},       {RoomState::Phase::between, "between"},
    {RoomState::Phase::podium, "podium"},
};

// With a few players and with a full room: every text whole, every part whole where it stands
// or in a scroll that reaches it, the frame scaled, the players' names showing as much as at
// 100 %, and the key's answer (the start button, the line to type, the next chunk's countdown,
// "Chơi lại (Enter)") in view without scrolling. The screen never asks for more than the
// default window.
TEST_F(RaceViewSizes, EveryPhaseHoldsTogetherAtEverySize) {
    for (int players : {7, 25}) {
        SCOPED_TRACE(players);
        openRoom(players);
        // Names as drawn at 100 %, per widget and row, to compare the larger sizes with.
        std::map<std::string, qsizetype> atFirst;
        const auto compareNames = [&](const std::string &where, const std::vector<QString> &names,
                                      double k) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::string key = where + std::to_string(i);
                EXPECT_GT(shownLength(names[i]), 0) << key;
                if (k == 1.0)
                    atFirst[key] = shownLength(names[i]);
                else
                    EXPECT_GE(shownLength(names[i]), atFirst[key] - 2)
                        << key << " '" << names[i].toStdString() << "'";
            }
        };
        for (const auto &[phase, page] : kPhases) {
            SCOPED_TRACE(page);
            toPhase(phase, page);
            testsupport::atEveryInterfaceSize(window.get(), [&](double k) {
                EXPECT_LE(view->minimumSizeHint().height(), 735);
                for (QLabel *l : shown<QLabel>()) {
                    if (l->text().isEmpty())
                        continue;
                    EXPECT_TRUE(wholeText(l));
                    EXPECT_TRUE(reachable(l, view));
                }
                for (QWidget *w : shown<QAbstractButton>())
                    EXPECT_TRUE(reachable(w, view));
                for (QWidget *w : shown<features::compete::Ranking>())
                    EXPECT_TRUE(reachable(w, view));
                for (QWidget *w : shown<features::compete::PlayerChip>())
                    EXPECT_TRUE(reachable(w, view));
                for (QWidget *w : shown<features::compete::Podium>())
                    EXPECT_TRUE(reachable(w, view));
                // The header's frame and fonts follow the size.
                auto *title = view->findChild<QWidget *>("roomTitle");
                ASSERT_NE(title, nullptr);
                EXPECT_EQ(title->parentWidget()->layout()->contentsMargins().left(),
                          std::lround(14 * k));
                for (QAbstractButton *b : shown<QAbstractButton>()) {
                    if (b->text() == "Rời phòng") {
                        EXPECT_NEAR(b->font().pixelSize(), 12 * k, 1);
                    }
                }

                const std::string where = std::string(page) + std::to_string(players);
                if (phase == RoomState::Phase::lobby) {
                    auto *start = [&]() -> QWidget * {
                        for (auto *b : shown<designsystem::BigButton>())
                            if (b->text() == "Bắt đầu (Enter)")
                                return b;
                        return nullptr;
                    }();
                    ASSERT_NE(start, nullptr);
                    EXPECT_TRUE(wholeInView(start, view));
                    std::vector<QString> names;
                    for (auto *chip : view->findChildren<features::compete::PlayerChip *>())
                        names.push_back(chip->shownName());
                    compareNames(where + " chip ", names, k);
                }
                if (phase == RoomState::Phase::run) {
                    auto *line = view->findChild<features::compete::ChunkLine *>();
                    ASSERT_TRUE(line && line->isVisible());
                    EXPECT_TRUE(wholeInView(line, view, line->cursorLine()));
                    auto *ranking = shown<features::compete::Ranking>().at(0);
                    EXPECT_EQ(ranking->width(), std::lround(320 * k));
                    compareNames(where + " live ", ranking->shownNames(), k);
                }
                if (phase == RoomState::Phase::between) {
                    auto *countdown = shown<features::compete::Countdown>().at(0);
                    EXPECT_TRUE(wholeInView(countdown, view));
                    auto *ranking = shown<features::compete::Ranking>().at(0);
                    EXPECT_EQ(ranking->width(), std::lround(560 * k));
                    EXPECT_NEAR(ranking->geometry().center().x(),
                                ranking->parentWidget()->rect().center().x(), 1);
                    compareNames(where + " ranking ", ranking->shownNames(), k);
                }
                if (phase == RoomState::Phase::podium) {
                    QWidget *again = nullptr;
                    for (auto *b : shown<designsystem::BigButton>())
                        if (b->text() == "Chơi lại (Enter)")
                            again = b;
                    ASSERT_NE(again, nullptr);
                    EXPECT_TRUE(wholeInView(again, view));
                    auto *podium = shown<features::compete::Podium>().at(0);
                    compareNames(where + " podium ", podium->shownNames(), k);
                }
            });
        }
        window.reset();
        app->leaveRoom();
    }
}

// A long chunk at 150 % is taller than the room under the time bar: the column scrolls so that
// the line being typed stays in view as the learner types down the chunk.
TEST_F(RaceViewSizes, TheLineBeingTypedStaysInViewInALongChunk) {
    const QString chunk = "Every morning I walk to the small bakery near the river, buy two warm "
                          "loaves of bread and talk with the baker about the weather.";
    openRoom(3, {chunk});
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view->page() == "run"; }));
    auto *line = view->findChild<features::compete::ChunkLine *>();
    ASSERT_NE(line, nullptr);
    testsupport::atEveryInterfaceSize(
        window.get(), [&](double) { EXPECT_TRUE(wholeInView(line, view, line->cursorLine())); });
    // At 150 %: the chunk needs more height than there is.
    auto *column = qobject_cast<features::compete::PhaseColumn *>(
        line->parentWidget()->parentWidget()->parentWidget()->parentWidget());
    ASSERT_NE(column, nullptr);
    ASSERT_GT(line->height(), column->scrollArea()->viewport()->height());
    int typed = 0;
    for (const QChar ch : chunk) {
        QTest::sendKeyEvent(QTest::Press, view, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        ++typed;
        testsupport::settleLayouts();
        ASSERT_TRUE(wholeInView(line, view, line->cursorLine())) << "after " << typed;
    }
    EXPECT_EQ(app->room()->pos(), chunk.size());
}

} // namespace racesizes
