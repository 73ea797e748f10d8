// The work done for each room state message: decoding, applying to the room model, ranking.

#include "Features/Compete/RoomModel.h"

#include "support/EventLoop.h"

#include <benchmark/benchmark.h>

using features::compete::RoomModel;
using kqcompete::RoomState;

namespace {

void BM_RoomStateDecodeApplyRank(benchmark::State &state) {
    testsupport::ensureCoreApp();
    RoomState room;
    room.now = 1700000000000;
    room.phase = RoomState::Phase::run;
    room.title = "Lớp 5A";
    room.n = 30;
    room.text = "Tôi đang học tiếng Anh mỗi ngày.";
    room.endsAt = 1700000030000;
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
    for (int k = 0; k < 16; ++k) {
        room.now += 100;
        room.players[k % room.players.size()].score += 1;
        messages.push_back(kqcompete::encodeRoomState(room));
    }
    std::size_t k = 0;
    for (auto _ : state) {
        auto decoded = kqcompete::decodeRoomState(messages[k++ % messages.size()]);
        emit model.client().onState(*decoded);
        benchmark::DoNotOptimize(model.state()->ranked());
    }
}
BENCHMARK(BM_RoomStateDecodeApplyRank)
    ->Arg(25)
    ->Arg(50)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace
