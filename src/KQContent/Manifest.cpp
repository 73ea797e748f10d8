#include "KQContent/Manifest.h"

#include "KQContent/JsonFields.h"

namespace kqcontent {

using json::Json;

Manifest Manifest::fromJson(const QByteArray &bytes) {
    const Json root = json::parseStrict(bytes, QStringLiteral("manifest"));
    json::Fields top(root, QStringLiteral("manifest"));
    Manifest m;
    m.version = top.integer("version");
    for (const auto &[name, digest] : top.object("files").items()) {
        const QString key = QString::fromStdString(name);
        m.files[key] = json::toString(digest, QStringLiteral("manifest.files[%1]").arg(key));
    }
    return m;
}

QByteArray Manifest::toJson() const {
    Json fileMap = Json::object();
    for (const auto &[name, digest] : files)
        fileMap[name.toStdString()] = digest.toStdString();
    return json::dump({{"version", version}, {"files", fileMap}});
}

} // namespace kqcontent
