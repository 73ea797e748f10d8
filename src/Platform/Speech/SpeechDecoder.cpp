/*
 * Checks for the model's files before asking the media library's table for a decoder, so a missing
 * model and a missing library give different errors.
 */
#include "Platform/Speech/SpeechDecoder.h"

#include <filesystem>

#include "Platform/Speech/MediaSpeech.h"

namespace platform {
namespace {

constexpr const char *kModelDir = QW_POCKETSPHINX_MODELDIR "/en-us";

std::string modelPath(const char *name) {
    return std::string(kModelDir) + "/" + name;
}

const MediaSpeech *mediaSpeech() {
    // Looked up once; a null result is kept too, so later calls fail the same way.
    static const MediaSpeech *const table = mediaTable<MediaSpeech>("qw_media_speech");
    return table;
}

} // namespace

bool pocketsphinxInstalled() {
    // With an error code, exists returns false where it would otherwise throw. Only presence is
    // tested, so opening the model can still fail.
    std::error_code ec;
    return std::filesystem::exists(modelPath("en-us/mdef"), ec) &&
           std::filesystem::exists(modelPath("en-us.lm.bin"), ec) &&
           std::filesystem::exists(modelPath("cmudict-en-us.dict"), ec);
}

foundation::Result<std::unique_ptr<SpeechDecoder>> pocketsphinxDecoder() {
    using foundation::ErrorKind;
    if (!pocketsphinxInstalled())
        return foundation::fail(ErrorKind::NotFound,
                                std::string("no en-US speech model in ") + kModelDir);
    const MediaSpeech *media = mediaSpeech();
    if (!media)
        return foundation::fail(ErrorKind::NotFound, "the media library is not installed");
    return media->openPocketsphinx(kModelDir);
}

} // namespace platform
