/*
 * Tries a list of places for a shared library and returns the first handle dlopen gives;
 * OwnLibrary runs that search once, on the first symbol look-up, and serves later ones from the
 * stored handle.
 */
#include "Foundation/OwnLibrary.h"

#include <QtGlobal>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <dlfcn.h>

namespace foundation {

void *openOwnLibrary(const char *fileName, const char *builtPath, const char *what,
                     const char *without) {
    std::vector<std::string> candidates;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        candidates.push_back((exe.parent_path() / fileName).string());
        // An executable at /opt/a/bin/x gives /opt/a/lib/quenwick/<fileName>.
        candidates.push_back(
            (exe.parent_path().parent_path() / "lib" / "quenwick" / fileName).string());
    }
    candidates.push_back(builtPath);
    candidates.push_back(fileName);
    for (const std::string &path : candidates) {
        // A bare name has no slash and goes straight to dlopen, which searches for it; a path that
        // does not exist is skipped without a warning.
        if (path.find('/') != std::string::npos && !std::filesystem::exists(path, ec))
            continue;
        // RTLD_NOW makes unresolved functions fail here, so the next candidate is tried, not at a
        // later call.
        if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return handle;
        qWarning("%s %s: %s", what, path.c_str(), dlerror());
    }
    qWarning("no %s: %s", what, without);
    return nullptr;
}

void *OwnLibrary::symbol(const char *name) {
    // A failed search also counts as done: handle_ stays null and later look-ups return null
    // without retrying.
    std::call_once(once_, [this] {
        handle_ = openOwnLibrary(fileName_, builtPath_, what_, without_);
        opened_ = handle_ != nullptr;
    });
    return handle_ ? dlsym(handle_, name) : nullptr;
}

} // namespace foundation
