/*
 * Turns thrown content failures into Error values: errorOf rethrows the stored exception to learn
 * its type, toError converts a ContentError, and errorKind picks the kind.
 */
#include "KQContent/ContentResult.h"

namespace kqcontent {

using foundation::Error;
using foundation::ErrorKind;

ErrorKind errorKind(ContentError::Kind kind) {
    switch (kind) {
    case ContentError::Kind::InvalidNameRead:
    case ContentError::Kind::InvalidNameWrite:
    case ContentError::Kind::CipherSize:
    case ContentError::Kind::CipherAuth:
    case ContentError::Kind::CorruptFile:
    case ContentError::Kind::Decode:
        return ErrorKind::Invalid;
    case ContentError::Kind::FileSystem:
        return ErrorKind::Io;
    case ContentError::Kind::Transport:
    case ContentError::Kind::TooLarge:
    case ContentError::Kind::Http:
        return ErrorKind::Network;
    }
    return ErrorKind::Internal;
}

Error toError(const ContentError &error) {
    Error out{errorKind(error.kind()), error.what(), {}};
    // Copying through the base reference would keep only the ContentError part, so a PackError is
    // stored by its own type to retain status and path.
    if (const auto *pack = dynamic_cast<const PackError *>(&error))
        out.detail = *pack;
    else
        out.detail = error;
    return out;
}

Error errorOf(const std::exception_ptr &error) {
    try {
        // A null pointer skips the rethrow and ends as the unknown failure below, as does an
        // exception not derived from std::exception.
        if (error)
            std::rethrow_exception(error);
    } catch (const ContentError &e) {
        return toError(e);
    } catch (const std::exception &e) {
        return Error{ErrorKind::Internal, e.what(), {}};
    } catch (...) {
    }
    return Error{ErrorKind::Internal, "unknown failure", {}};
}

} // namespace kqcontent
