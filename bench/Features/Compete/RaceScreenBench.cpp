// The race screen and the projector on the key path and on every state the room pushes:
// a key press to the chunk's repaint, and a received state (decoded, applied, ranked) to the
// repaint of the race screen and the projector. Offscreen; medians and 99th percentiles.

#include "App/Coordinator/AppCoordinator.h"
#include "App/Compete/RoomModel.h"
#include "Features/Compete/ProjectorWindow.h"
#include "Features/Compete/RaceView.h"
#include "KQTyping/UnicodeText.h"
#include "support/EventLoop.h"
#include "support/RoomServer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using features::compete::ProjectorWindow;
using features::compete::RaceView;
using kqcompete::RoomState;

namespace {

// A coordinator on a temporary folder in a room of the stand-in, shown on the race screen.
struct Stage {
    // Declared first, so destroyed last: the settings file and the coordinator's data both lie in
    // this folder. The view, the last member, goes before the coordinator and the server.
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    testsupport::RoomServer server;
    std::shared_ptr<app::AppCoordinator> app;
    QString code;
    std::unique_ptr<RaceView> view;

    // Starts the server, joins the room, fills it with other players, shows the view and starts
    // chunk 0. Returns false when the server does not start, the join is not seen in time or the
    // chunk does not appear.
    bool open(const std::string &text, int players) {
        if (!server.start())
            return false;
        server.trustCertificate();
        server.ignoreKeys(true); // the sending side only
        // The address has to be in the settings before the coordinator is created on them and
        // enters the room.
        defaults.setValue("roomsURL", server.url().toString());
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = &defaults;
        app = app::AppCoordinator::create(o);
        code = server.addRoom("Lớp 5A", "", {QString::fromStdString(text)});
        app->enterRoom(code, "");
        if (!testsupport::waitUntil([&] { return app->room()->me() != nullptr; }))
            return false;
        server.change(code, [&](RoomState &s) {
            // Counts from 1 because the coordinator's own player is already in the room: 25
            // players means p1 to p24 are added. Scores repeat every 17 players, so p1 and p18
            // both have 3 and the ranking meets ties.
            for (int i = 1; i < players; ++i) {
                RoomState::Player p;
                p.pid = "p" + std::to_string(i);
                p.name = (i % 2 ? "Nguyễn Văn " : "Trần Thị ") + std::to_string(i);
                p.playing = p.online = true;
                p.score = i * 3 % 17;
                s.players.push_back(p);
            }
        });
        view = std::make_unique<RaceView>(app);
        view->resize(1280, 800);
        view->show();
        return run(0, text);
    }
    // Starts chunk i with the given text and waits until the race screen is ready for its first
    // key. Both open and the key benchmark go through here. The result is false when the wait runs
    // out.
    bool run(std::int64_t i, const std::string &text) {
        server.change(code, [&](RoomState &s) {
            s.phase = RoomState::Phase::run;
            s.i = i;
            s.text = text;
            // The end is set 60 seconds ahead on the server's clock as the client reckons it, not
            // on the local clock.
            s.endsAt = app->room()->client().serverNow() + 60000;
        });
        // The change reaches the client through the event loop, so all three conditions are
        // awaited: the page has switched, the chunk is the new one, and typing stands at its
        // start.
        const bool ok = testsupport::waitUntil([&] {
            return view->page() == "run" && app->room()->state()->i == i && app->room()->pos() == 0;
        });
        // Handles what is still queued, so that work left from the switch does not fall into the
        // next measured key.
        QApplication::processEvents();
        return ok;
    }
};

// Takes its own copy to sort and picks the values by index: with 2000 samples, p50 is element 1000
// and p99 is element 1980. The list must not be empty, as element 0 would be read even then.
void report(benchmark::State &state, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["samples"] = double(micros.size());
}

void BM_RaceKeyToRepaint(benchmark::State &state) {
    const std::string text = "Tôi đang học tiếng Anh mỗi ngày ở thư viện.";
    Stage stage;
    if (!stage.open(text, 25)) {
        state.SkipWithError("the race did not start");
        return;
    }
    std::vector<QString> keys;
    // Split by grapheme, so that a letter with its Vietnamese marks is one key and the room's
    // position can index the list.
    for (const auto &g : kqtyping::unicode::graphemes(text))
        keys.push_back(QString::fromStdString(g));
    std::vector<double> micros;
    std::int64_t chunk = 0;
    std::size_t typed = 0;
    for (auto _ : state) {
        auto *room = stage.app->room();
        // At the end of the text there is no key left to index. The next chunk brings the position
        // back to 0, with the benchmark's clock stopped; the samples in micros are taken apart
        // from that clock.
        if (room->pos() >= int(keys.size())) {
            state.PauseTiming();
            QApplication::processEvents();
            stage.run(++chunk, text);
            state.ResumeTiming();
        }
        // The text holds no q, so keys 10, 20, 30 and so on are misses. The others are read at the
        // room's current position, not at a count kept here.
        const QString key =
            ++typed % 10 == 0 ? QStringLiteral("q") : keys[std::size_t(room->pos())];
        const auto t0 = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QApplication::sendEvent(stage.view.get(), &press);
        // Qt queues a widget's repaint as an update request. Sending these now puts the paint
        // between t0 and t1 instead of leaving it to a later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const auto t1 = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    report(state, micros);
}
// The fixed count gives the percentiles 2000 samples, so about 20 lie above the 99th.
BENCHMARK(BM_RaceKeyToRepaint)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_StateToRepaint(benchmark::State &state) {
    const std::string text = "Tôi đang học tiếng Anh mỗi ngày.";
    Stage stage;
    if (!stage.open(text, int(state.range(0)))) {
        state.SkipWithError("the race did not start");
        return;
    }
    // The projector has a room model of its own, joined with the same code, so its run page must
    // be awaited separately from the race view.
    ProjectorWindow *projector = ProjectorWindow::open(stage.app, {stage.code, ""});
    if (!testsupport::waitUntil([&] { return projector->page() == "run"; })) {
        state.SkipWithError("the projector did not join");
        return;
    }
    // States as the room pushes them: one player moved on each time.
    RoomState room = *stage.app->room()->state();
    std::vector<std::string> messages;
    // Encoded ahead so that only the receiving side is timed. With 25 players, steps 0 and 25 both
    // move the first player; a position of 19 goes back to 0. The changes add up from one message
    // to the next.
    for (int k = 0; k < 64; ++k) {
        auto &p = room.players[std::size_t(k) % room.players.size()];
        p.pos = (p.pos + 1) % 20;
        p.score += 1;
        room.now += 5;
        messages.push_back(kqcompete::encodeRoomState(room));
    }
    auto *race = stage.app->room();
    auto *viewer = projector->room();
    std::vector<double> micros;
    std::size_t k = 0;
    for (auto _ : state) {
        const std::string &message = messages[k++ % messages.size()];
        const auto t0 = std::chrono::steady_clock::now();
        // Each model decodes the message for itself, as two clients would, so one sample holds two
        // decodes. Raising the signal directly leaves the socket out of the measurement.
        for (auto *model : {race, viewer}) {
            auto decoded = kqcompete::decodeRoomState(message);
            emit model->client().onState(*decoded);
        }
        QCoreApplication::sendPostedEvents(); // the coalesced refresh
        // Sends the update requests still queued after the refresh, so both windows' repaints
        // count before t1 is taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const auto t1 = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    report(state, micros);
    projector->close();
}
BENCHMARK(BM_StateToRepaint)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace
