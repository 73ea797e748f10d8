// The C interface driven as the application drives it: one qw_session_send per key with the
// event written and the output read back as JSON, session creation over large memory
// documents, and the memory document written out.
#include "qw_ffi.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Copies the bytes into a string and then releases the buffer; the copy has to come first. The
// length is given explicitly, so the bytes need no terminator.
std::string take(qw_buf b) {
    std::string s(reinterpret_cast<const char *>(b.data), b.len);
    qw_buf_free(b);
    return s;
}

std::string lesson(const std::string &en, const std::string &vi, int items) {
    json doc{{"lessonKey", "bench"}, {"skill", "vocab"}, {"items", json::array()}};
    for (int i = 0; i < items; ++i)
        doc["items"].push_back({{"itemRef", "i" + std::to_string(i)}, {"en", en}, {"vi", vi}});
    return doc.dump();
}

// The status message is freed whether or not creation worked; the caller gets the session as it
// came, null included, and frees it.
qw_session *new_session(qw_config *c, const std::string &lesson_json, const char *memory) {
    qw_status st{};
    qw_session *s = qw_session_new(c, lesson_json.c_str(), memory, 200, "bench", 1, 0, &st);
    qw_buf_free(st.message);
    return s;
}

// Keys typed on steps of `kind` only; other steps are skipped untimed. Reports the median and
// the 99th percentile per key in microseconds.
void send_per_key(benchmark::State &state, const std::string &lesson_json, const char *kind) {
    // The loop first brings the session to a step of the wanted kind with a character still to
    // type, then times one key. step_kind and cursor_ch carry the position from one iteration to
    // the next, so the full snapshot is read only at the start and after a skip or restart.
    qw_config *c = qw_config_bundled();
    qw_session *s = new_session(c, lesson_json, "");
    json last = json::parse(take(qw_session_snapshot(s)));
    std::string step_kind = last["phase"]["step"].value("kind", "");
    std::string cursor_ch;
    // The character under the cursor, or an empty string once the cursor is past the last cell;
    // the loop below takes empty as nothing left to type.
    auto cursor_of = [](const json &typing) {
        std::size_t at = typing["cursor"].get<std::size_t>();
        const auto &cells = typing["cells"];
        return at < cells.size() ? cells[at]["ch"].get<std::string>() : std::string();
    };
    cursor_ch = cursor_of(last["typing"]);
    std::vector<double> micros;
    double now = 1000;
    for (auto _ : state) {
        while (step_kind != kind || cursor_ch.empty()) {
            if (qw_session_finished(s)) {
                // A finished session is replaced by a new one with empty memory, so the run can
                // take more keys than one lesson holds.
                qw_session_free(s);
                s = new_session(c, lesson_json, "");
            } else {
                qw_status st{};
                qw_buf_free(
                    qw_session_send(s, R"({"type":"Shortcut","value":{"type":"Skip"}})", now, &st));
                qw_buf_free(st.message);
            }
            json snap = json::parse(take(qw_session_snapshot(s)));
            // A phase without a step object gives an empty kind, which is not the wanted one, so
            // the loop skips on or restarts.
            step_kind = snap["phase"]["step"].is_object() ? snap["phase"]["step"]["kind"] : "";
            cursor_ch = cursor_of(snap["typing"]);
        }
        now += 150;
        auto t0 = std::chrono::steady_clock::now();
        // The timed part covers writing the event, the call, and copying and parsing the output.
        std::string event = json{{"type", "Char"}, {"value", cursor_ch}}.dump();
        qw_status st{};
        json out = json::parse(take(qw_session_send(s, event.c_str(), now, &st)));
        auto t1 = std::chrono::steady_clock::now();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        // Manual time is in seconds: 20 µs is passed as 0.00002.
        state.SetIterationTime(us / 1e6);
        micros.push_back(us);
        qw_buf_free(st.message);
        // A part missing from the output leaves the remembered value in place.
        if (out.contains("phase"))
            step_kind = out["phase"]["step"].is_object() ? out["phase"]["step"]["kind"] : "";
        if (out.contains("typing"))
            cursor_ch = cursor_of(out["typing"]);
    }
    qw_session_free(s);
    qw_config_free(c);
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        // Indexes into the sorted samples: 20000 of them give entries 10000 and 19800.
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
}

void BM_SendPerKeyEnglish(benchmark::State &state) {
    send_per_key(state,
                 lesson("The quick brown fox jumps over the lazy dog near the riverbank.",
                        "Con cáo nâu nhanh nhẹn nhảy qua con chó lười.", 50),
                 "TypeEn");
}
// Manual time keeps skips and restarts out of the result, since the loop reports only the key it
// timed.
BENCHMARK(BM_SendPerKeyEnglish)->UseManualTime()->Iterations(20000);

void BM_SendPerKeyVietnamese(benchmark::State &state) {
    send_per_key(state, lesson("a good friend", "Một người bạn tốt luôn giúp đỡ khi cần thiết", 50),
                 "TypeVi");
}
BENCHMARK(BM_SendPerKeyVietnamese)->UseManualTime()->Iterations(20000);

// A memory document whose entries each hold a history of 12 turns one day (86,400,000 ms) apart,
// with hints cycling 0 to 5 and errors 0 to 2. 10000 items make 120,000 history records.
std::string memory(int items) {
    json doc = json::object();
    for (int i = 0; i < items; ++i) {
        json h = json::array();
        for (int k = 0; k < 12; ++k)
            h.push_back({{"at", 1.7e12 + k * 86400000.0},
                         {"hint", k % 6},
                         {"errs", k % 3},
                         {"skipped", false},
                         {"ms", 2000 + k},
                         {"firstMs", 400},
                         {"wpm", 35}});
        doc["item-" + std::to_string(i)] = {{"n", 12},
                                            {"m", 2},
                                            {"d", 0.4},
                                            {"low", 1.7e12},
                                            {"fluency", 0.6},
                                            {"targetHint", 2},
                                            {"nextAt", 1.8e12},
                                            {"intervalDays", 3.0},
                                            {"lastGrade", "steady"},
                                            {"h", h}};
    }
    return doc.dump();
}

void BM_SessionNew(benchmark::State &state) {
    const std::string mem = memory(static_cast<int>(state.range(0)));
    const std::string doc = lesson("apple", "quả táo", 20);
    qw_config *c = qw_config_bundled();
    for (auto _ : state) {
        // Creation and release are both timed; the two JSON texts are made before the loop.
        qw_session *s = new_session(c, doc, mem.c_str());
        if (s == nullptr)
            state.SkipWithError("session creation failed");
        qw_session_free(s);
    }
    qw_config_free(c);
}
BENCHMARK(BM_SessionNew)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MemoryJson(benchmark::State &state) {
    const std::string mem = memory(static_cast<int>(state.range(0)));
    qw_config *c = qw_config_bundled();
    // One session serves the whole run, so creating it is not part of the figure.
    qw_session *s = new_session(c, lesson("apple", "quả táo", 20), mem.c_str());
    for (auto _ : state)
        qw_buf_free(qw_session_memory_json(s));
    qw_session_free(s);
    qw_config_free(c);
}
BENCHMARK(BM_MemoryJson)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
