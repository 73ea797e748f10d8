// Writes a voice clip as the content ships them: AAC in an ".m4a" (MP4) file, by FFmpeg.
#pragma once

#include <QString>

#include <vector>

namespace testsupport {

// Mono samples at 44.1 kHz; false when FFmpeg has no AAC encoder or the file cannot be written.
bool writeM4a(const QString &path, const std::vector<float> &samples);

} // namespace testsupport
