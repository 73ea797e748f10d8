/*
 * Maps the content manifest to and from JSON; both keys are required, so a document lacking either
 * one fails to decode.
 */
#include "KQContent/Manifest.h"

#include "KQContent/ContentJson.h"

namespace kqcontent {

template <class Io> void jsonFields(Io &io, Manifest &r) {
    io.required("version", r.version);
    io.required("files", r.files);
}

Manifest Manifest::fromJson(const QByteArray &bytes) {
    return decodeContent<Manifest>(bytes, QStringLiteral("manifest"));
}

QByteArray Manifest::toJson() const {
    return encodeContent(*this);
}

} // namespace kqcontent
