#pragma once
// The program's own libraries that are kept out of start-up and opened on first use.

#include <atomic>
#include <mutex>

namespace foundation {

// The library `fileName` from beside the executable first (the installed program and the build
// tree's `quenwick`), then from the install's lib/quenwick, then at `builtPath` (where the build
// put it, for tests and benchmarks), then through the loader's own search path. Null when none
// opens: each failure is logged as "<what> <path>: <reason>", and at the end
// "no <what>: <without>".
void *openOwnLibrary(const char *fileName, const char *builtPath, const char *what,
                     const char *without);

// The table a library hands out through a C function `const Table *name()` found at `entry`;
// null without the function, or when the table is of another version than `version`.
template <class Table> const Table *tableAt(void *entry, int version) {
    using Entry = const Table *();
    const Table *t = entry ? reinterpret_cast<Entry *>(entry)() : nullptr;
    return t && t->version == version ? t : nullptr;
}

// One own library (see openOwnLibrary), opened on the first look-up (thread-safe) and kept open
// to the end of the process: its tables and objects are in use until then.
class OwnLibrary {
public:
    OwnLibrary(const char *fileName, const char *builtPath, const char *what,
               const char *without)
        : fileName_(fileName), builtPath_(builtPath), what_(what), without_(without) {}
    OwnLibrary(const OwnLibrary &) = delete;
    OwnLibrary &operator=(const OwnLibrary &) = delete;

    // The address of the C name `name`; null when the library or the name cannot be found.
    void *symbol(const char *name);
    // Whether the library has been opened.
    bool opened() const { return opened_; }

private:
    const char *fileName_, *builtPath_, *what_, *without_;
    std::once_flag once_;
    void *handle_ = nullptr;
    std::atomic<bool> opened_{false};
};

} // namespace foundation
