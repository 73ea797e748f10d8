// Errors of the content module. Everything that fails here throws a ContentError (or its
// PackError subclass); the kind says which family a failure belongs to.
#pragma once

#include <QString>

#include <stdexcept>

namespace kqcontent {

class ContentError : public std::runtime_error {
public:
    enum class Kind {
        InvalidNameRead,  // a stored or content name refused by the name check, when reading
        InvalidNameWrite, // the same, when writing
        FileSystem,       // a file or folder could not be read, written or created
        CipherSize,       // a sealed file shorter than nonce and tag
        CipherAuth,       // a sealed file altered or sealed under another key
        CorruptFile,      // a malformed media bundle
        Decode,           // JSON that is not the expected record
        Transport,        // the request never got an answer
        TooLarge,         // an answer larger than the download limit
        Http,             // see PackError
    };

    ContentError(Kind kind, const QString &detail);

    Kind kind() const { return kind_; }
    const QString &detail() const { return detail_; }

private:
    Kind kind_;
    QString detail_;
};

// A download that did not give the expected bytes: `status` is the HTTP status of an answer
// other than 200 (0 for a non-HTTP answer or a failed digest check); `path` is the request path,
// or the bare content file name for a digest failure.
class PackError : public ContentError {
public:
    PackError(int status, const QString &path);

    int status() const { return status_; }
    const QString &path() const { return path_; }

    bool operator==(const PackError &other) const {
        return status_ == other.status_ && path_ == other.path_;
    }

private:
    int status_;
    QString path_;
};

} // namespace kqcontent
