// qw-replay: drives one study session through the C interface from a JSON script and prints
// the initial output and every output, one JSON text a line.
//
// Script: {"overrides": {...}, "lesson": {...}, "memory": {...}, "baseline": 200.0,
//          "device": "replay", "seed": 7, "now_ms": 0.0, "events": [[event, now_ms], ...]}
// Only "lesson" is required. A failing call prints {"error": "<text form>"} on its line.
//
// Usage: qw-replay SCRIPT.json   (or "-" for standard input)

#include "qw_ffi.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Copies by length before freeing, so the text may hold zero bytes and outlives the buffer. The
// buffer must not be used afterwards.
std::string take(qw_buf b) {
    std::string s(reinterpret_cast<const char *>(b.data), b.len);
    qw_buf_free(b);
    return s;
}

// Taking the message frees its buffer, so the status is cleared to keep the stale code and pointer
// out of the next call.
void print_error(qw_status &st) {
    std::cout << nlohmann::json{{"error", take(st.message)}}.dump() << '\n';
    st = qw_status{};
}

} // namespace

// Returns 2 for wrong usage or an unreadable or malformed script, 1 when the configuration or
// session cannot be created, and 0 otherwise, even if some events failed.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: qw-replay SCRIPT.json\n";
        return 2;
    }
    std::string text;
    if (std::string(argv[1]) == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        // Binary mode keeps the script's bytes free of newline translation.
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "qw-replay: cannot read " << argv[1] << "\n";
            return 2;
        }
        text.assign(std::istreambuf_iterator<char>(in), {});
    }

    nlohmann::json script;
    // Syntax and the one required key are checked before any engine call, so these failures print
    // nothing to standard output.
    try {
        script = nlohmann::json::parse(text);
        if (!script.is_object() || !script.contains("lesson"))
            throw std::runtime_error("the script needs an object with \"lesson\"");
    } catch (const std::exception &e) {
        std::cerr << "qw-replay: " << e.what() << "\n";
        return 2;
    }

    try {
        // Each part is written back to text because the C interface takes JSON strings. Parsing
        // has already reduced a repeated key to its last value, so the engine never sees the
        // repetition.
        const std::string overrides =
            script.contains("overrides") ? script["overrides"].dump() : std::string();
        const std::string lesson = script["lesson"].dump();
        const std::string memory =
            script.contains("memory") ? script["memory"].dump() : std::string();
        // The default applies only to a missing key; a null or a string here throws and ends in
        // the "bad script" exit.
        const double baseline = script.value("baseline", 0.0);
        const std::string device = script.value("device", std::string("replay"));
        const std::uint64_t seed = script.value("seed", std::uint64_t{0});
        const double now_ms = script.value("now_ms", 0.0);

        qw_status st{};
        qw_config *config = qw_config_resolve(nullptr, overrides.c_str(), &st);
        if (config == nullptr) {
            print_error(st);
            return 1;
        }
        qw_session *session = qw_session_new(config, lesson.c_str(), memory.c_str(), baseline,
                                             device.c_str(), seed, now_ms, &st);
        // Released before the check so both outcomes drop it; the session shares the configuration
        // snapshot and does not need this handle.
        qw_config_free(config);
        if (session == nullptr) {
            print_error(st);
            return 1;
        }
        std::cout << take(qw_session_initial_output(session)) << '\n';
        for (const auto &step : script.value("events", nlohmann::json::array())) {
            // With [{"type":"Commit"}, 120.0] the event text is {"type":"Commit"} and the time
            // 120. A step lacking either element throws, after the lines of earlier steps were
            // printed.
            const std::string event = step.at(0).dump();
            const double at = step.at(1).get<double>();
            std::string out = take(qw_session_send(session, event.c_str(), at, &st));
            // A failed event prints its error and the replay goes on, so three well-formed steps
            // give four lines, counting the initial output.
            if (st.code != 0)
                print_error(st);
            else
                std::cout << out << '\n';
        }
        qw_session_free(session);
    } catch (const std::exception &e) {
        std::cerr << "qw-replay: bad script: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
