#pragma once
// The content records on the application's strict JSON reader: a failure of any kind (invalid
// JSON, a repeated key, a missing or mistyped member) is a ContentError of kind Decode naming the
// document and the member path.

#include "Foundation/JsonRead.h"
#include "Foundation/JsonWrite.h"
#include "KQContent/ContentError.h"

#include <QByteArray>
#include <QString>

namespace kqcontent {

template <class T> T decodeContent(const QByteArray &bytes, const QString &what) {
    try {
        const auto doc = foundation::json::parse(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return foundation::json::read<T>(doc);
    } catch (const foundation::json::ReadError &e) {
        throw ContentError(ContentError::Kind::Decode,
                           what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

template <class T> QByteArray encodeContent(const T &record) {
    const std::string text = foundation::json::write(record).dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kqcontent
