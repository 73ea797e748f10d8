/*
 * Fills the function table from libarchive at run time and keeps the outcome, null included, for
 * the whole process.
 */
#include "Platform/Update/ArchiveApi.h"

#include <dlfcn.h>

namespace platformupdate {
namespace {

const ArchiveApi *loadArchive() {
    void *handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    static ArchiveApi api;
    bool complete = true;
// For archive_read_new this sets archive_read_new_fn; a single missing symbol makes the whole
// table null.
#define QW_ARCHIVE_LOAD(name)                                                                      \
    api.name##_fn = reinterpret_cast<decltype(api.name##_fn)>(dlsym(handle, #name));               \
    complete = complete && api.name##_fn;
    QW_ARCHIVE_FUNCTIONS(QW_ARCHIVE_LOAD)
#undef QW_ARCHIVE_LOAD
    return complete ? &api : nullptr;
}

} // namespace

const ArchiveApi *archiveApi() {
    static const ArchiveApi *const api = loadArchive();
    return api;
}

} // namespace platformupdate
