// The part of libarchive the update installer calls, as a table of its functions (each name with
// "_fn"). libarchive is
// opened when a package is unpacked rather than linked, so the program starts without it and
// the libraries it pulls in. PackageArchive.cpp sends each call through this table.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace platformupdate {

#define QW_ARCHIVE_FUNCTIONS(X)                                                                    \
    X(archive_entry_filetype)                                                                      \
    X(archive_entry_hardlink)                                                                      \
    X(archive_entry_pathname)                                                                      \
    X(archive_entry_pathname_utf8)                                                                 \
    X(archive_entry_perm)                                                                          \
    X(archive_entry_size)                                                                          \
    X(archive_entry_size_is_set)                                                                   \
    X(archive_entry_symlink)                                                                       \
    X(archive_error_string)                                                                        \
    X(archive_read_data_block)                                                                     \
    X(archive_read_free)                                                                           \
    X(archive_read_new)                                                                            \
    X(archive_read_next_header)                                                                    \
    X(archive_read_open)                                                                           \
    X(archive_read_support_filter_gzip)                                                            \
    X(archive_read_support_format_tar)

struct ArchiveApi {
#define QW_ARCHIVE_MEMBER(name) decltype(&::name) name##_fn = nullptr;
    QW_ARCHIVE_FUNCTIONS(QW_ARCHIVE_MEMBER)
#undef QW_ARCHIVE_MEMBER
};

// The table, opening libarchive on the first call (thread-safe); null when libarchive or one of
// its functions cannot be found.
const ArchiveApi *archiveApi();

} // namespace platformupdate
