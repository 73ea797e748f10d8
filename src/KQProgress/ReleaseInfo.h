// The release manifest of the Linux release feed ("linux-release.json"): the newest version, the
// location of its package (a gzip tar of the installed tree; the member keeps the name "dmg"),
// the package's SHA-256 and size, and the maker's Ed25519 signature over version and digest.
#pragma once

#include "Foundation/JsonRead.h"
#include "Platform/Update/ReleaseVersion.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace kqprogress {

struct ReleaseInfo {
    std::string version;
    std::optional<std::string> build;
    std::string dmg;            // absolute, or relative to the manifest
    std::string sha256;         // hexadecimal; case and surrounding white space do not matter
    std::int64_t sizeBytes = 0; // the package's exact size; the download stops past it
    std::optional<std::string> notes;
    std::string signature; // base64 Ed25519 over version + "\n" + lower-case sha256

    bool operator==(const ReleaseInfo &) const = default;
};

template <class Io> void jsonFields(Io &io, ReleaseInfo &r) {
    io.required("version", r.version);
    if constexpr (std::is_same_v<std::remove_cvref_t<Io>, foundation::json::FieldReader>) {
        if (!platformupdate::isReleaseVersion(QString::fromStdString(r.version)))
            throw foundation::json::ReadError("version", "expected a release version");
    }
    io.optional("build", r.build);
    io.required("dmg", r.dmg);
    io.required("sha256", r.sha256);
    io.required("sizeBytes", r.sizeBytes);
    io.optional("notes", r.notes);
    io.required("signature", r.signature);
}

} // namespace kqprogress
