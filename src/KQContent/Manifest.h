// The content index the server publishes and the pack store keeps as its local manifest: a
// version and, per content file name, the lower-case hex SHA-256 of the file.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>

namespace kqcontent {

struct Manifest {
    qint64 version = 0;
    std::map<QString, QString> files; // sorted by name

    bool operator==(const Manifest &) const = default;

    // Both keys required, other keys ignored; throws ContentError (Decode).
    static Manifest fromJson(const QByteArray &bytes);
    QByteArray toJson() const;
};

} // namespace kqcontent
