// For libFuzzer targets: prints what broke with the two texts it concerns, then stops the run
// so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <string_view>

namespace testsupport {

[[noreturn]] inline void broken(const char *what, std::string_view a, std::string_view b) {
    std::fprintf(stderr, "%s\n--- first\n%.*s\n--- second\n%.*s\n", what,
                 static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
    __builtin_trap();
}

} // namespace testsupport
