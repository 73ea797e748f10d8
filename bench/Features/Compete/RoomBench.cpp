// The work done for each room state message: decoding, applying to the room model, ranking.

#include "App/Compete/RoomModel.h"

#include "KQTyping/UnicodeText.h"
#include "support/EventLoop.h"
#include "support/RoomServer.h"

#include <benchmark/benchmark.h>

using features::compete::RoomModel;
using kqcompete::RoomState;

namespace {

// One pass decodes a message, applies it through the client's signal and ranks the players. The
// room is built by hand, so no server or socket takes part.
void BM_RoomStateDecodeApplyRank(benchmark::State &state) {
    testsupport::ensureCoreApp();
    RoomState room;
    room.now = 1700000000000;
    room.phase = RoomState::Phase::run;
    room.title = "Lớp 5A";
    room.n = 30;
    room.text = "Tôi đang học tiếng Anh mỗi ngày.";
    room.endsAt = 1700000030000;
    // The data makes ranking work for its result: scores repeat every 11 players (0 and 11 both
    // have 0), names every 21, and each tenth player is not playing, which is 2 of 25 or 5 of 50.
    // Player device-3 is the model's own.
    for (int i = 0; i < state.range(0); ++i) {
        RoomState::Player p;
        p.pid = "device-" + std::to_string(i);
        p.name = (i % 3 ? "Chuối " : "Táo ") + std::to_string(1000 + i % 7);
        p.playing = i % 10 != 9;
        p.online = true;
        p.score = (i * 37) % 11;
        p.rank = i + 1;
        room.players.push_back(p);
    }
    // A model that is not connected: its client's signal is raised by hand.
    RoomModel model("1", {}, "Lan", "device-3", std::nullopt, false,
                    kqcompete::RoomAPI(QUrl("https://127.0.0.1:1"), nullptr));
    std::vector<std::string> messages;
    // Encoded before the loop to keep encoding out of the time. Each message carries the changes
    // of those before it: the clock moves on 100 ms and one more player gains a point.
    for (int k = 0; k < 16; ++k) {
        room.now += 100;
        room.players[k % room.players.size()].score += 1;
        messages.push_back(kqcompete::encodeRoomState(room));
    }
    std::size_t k = 0;
    for (auto _ : state) {
        auto decoded = kqcompete::decodeRoomState(messages[k++ % messages.size()]);
        emit model.client().onState(*decoded);
        // Ranking is asked for explicitly, and its result is kept alive so that the compiler
        // cannot drop the call.
        benchmark::DoNotOptimize(model.state()->ranked());
    }
}
// Five repetitions are run for each room size, and only their aggregates, such as mean and median,
// are printed.
BENCHMARK(BM_RoomStateDecodeApplyRank)
    ->Arg(25)
    ->Arg(50)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// One key typed in a race: judged against the chunk and sent on a connected socket. The stand-in
// answers no key, so only the sending side is timed; every tenth key is wrong.
void BM_RoomModelKey(benchmark::State &state) {
    testsupport::ensureCoreApp();
    testsupport::RoomServer server;
    if (!server.start()) {
        state.SkipWithError("the room stand-in did not start");
        return;
    }
    // Set before the model is built, since the model connects to this server's address.
    server.trustCertificate();
    server.ignoreKeys(true);
    const std::string text = "Tôi đang học tiếng Anh mỗi ngày ở thư viện của trường.";
    const QString code = server.addRoom("Lớp 5A", {}, {QString::fromStdString(text)});
    RoomModel model(code, {}, "Lan", "device-1", std::nullopt, false,
                    kqcompete::RoomAPI(server.url(), nullptr));
    std::int64_t chunk = 0;
    // Puts the room on the next chunk and waits until the model has it with the position at 0. The
    // counter goes up only after the wait, because the condition compares against it: the first
    // call starts chunk 0, the second chunk 1.
    auto nextChunk = [&] {
        server.change(code, [&](RoomState &s) {
            s.phase = RoomState::Phase::run;
            s.i = chunk;
            s.text = text;
        });
        testsupport::waitUntil([&] {
            return model.state() && model.state()->phase == RoomState::Phase::run &&
                   model.state()->i == chunk && model.pos() == 0;
        });
        ++chunk;
    };
    // The model has no player of its own until it has joined, and the first chunk is started only
    // after that.
    if (!testsupport::waitUntil([&] { return model.me() != nullptr; })) {
        state.SkipWithError("the model did not join");
        return;
    }
    nextChunk();
    std::vector<QString> keys;
    // One entry per grapheme, in line with the positions that model.pos() returns.
    for (const std::string &g : kqtyping::unicode::graphemes(text))
        keys.push_back(QString::fromStdString(g));
    const QString wrong = QStringLiteral("q");
    std::size_t typed = 0;
    for (auto _ : state) {
        // Guards the index below: a position equal to the number of keys means that the chunk is
        // typed out. Timing is paused because the change of chunk waits on the server.
        if (model.pos() >= int(keys.size())) {
            state.PauseTiming();
            QCoreApplication::processEvents(); // lets the socket write what was sent
            nextChunk();
            state.ResumeTiming();
        }
        // The text has no q, so the tenth, twentieth and every further tenth key is judged wrong.
        const bool miss = ++typed % 10 == 0;
        benchmark::DoNotOptimize(model.key(miss ? wrong : keys[std::size_t(model.pos())]));
    }
}
BENCHMARK(BM_RoomModelKey)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
