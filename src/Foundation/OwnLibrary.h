#pragma once
// Opens one of the program's own libraries that are kept out of start-up and opened on first use.

namespace foundation {

// The library `fileName` from beside the executable first (the installed program and the build
// tree's `quenwick`), then from the install's lib/quenwick, then at `builtPath` (where the build
// put it, for tests and benchmarks), then through the loader's own search path. Null when none
// opens: each failure is logged as "<what> <path>: <reason>", and at the end
// "no <what>: <without>".
void *openOwnLibrary(const char *fileName, const char *builtPath, const char *what,
                     const char *without);

} // namespace foundation
