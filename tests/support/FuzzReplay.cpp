// Runs a fuzz target without libFuzzer: every file given, and every file inside a folder given,
// is fed once to LLVMFuzzerTestOneInput, in name order. A target that breaks stops the run (its
// trap); with no file at all the run fails, so a lost corpus does not pass unseen.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> seeds;
    for (int k = 1; k < argc; ++k) {
        const fs::path path(argv[k]);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const auto &entry : fs::directory_iterator(path, error))
                if (entry.is_regular_file())
                    seeds.push_back(entry.path());
        } else if (fs::is_regular_file(path, error)) {
            seeds.push_back(path);
        } else {
            std::fprintf(stderr, "no such seed file or folder: %s\n", argv[k]);
            return 2;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "usage: %s seed-file-or-folder...\n(no seed given or found)\n",
                     argv[0]);
        return 2;
    }
    std::sort(seeds.begin(), seeds.end());
    for (const fs::path &seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "cannot read %s\n", seed.c_str());
            return 2;
        }
        std::fprintf(stderr, "%s (%zu bytes)\n", seed.c_str(), bytes.size());
        // A copy of exactly the seed's size, as libFuzzer gives it: reading past it is caught.
        const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}
