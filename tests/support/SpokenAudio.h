// Recorded speech for recogniser tests, made at test time: American English from libespeak-ng,
// converted by sox to 16 kHz mono 16-bit samples. Users link espeak-ng and Qt6::Core.
#pragma once

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

namespace detail {
// Appends one chunk of synthesised samples to the vector that spokenAudio16k passes to
// espeak_Synth as user data; espeak-ng may call this several times for one text, and calls without
// samples are skipped.
inline int collectSpeech(short *wav, int count, espeak_EVENT *events) {
    if (wav && count > 0 && events && events->user_data) {
        auto *out = static_cast<std::vector<std::int16_t> *>(events->user_data);
        out->insert(out->end(), wav, wav + count);
    }
    // Zero tells espeak-ng to go on; 1 would stop the synthesis.
    return 0;
}
} // namespace detail

// Empty when espeak-ng or sox fails.
inline std::vector<std::int16_t> spokenAudio16k(const std::string &text) {
    // Set up once per process; the result, a sample rate in Hz or an error, is kept, so a failed
    // start is not retried.
    static const int rate = [] {
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (r > 0)
            espeak_SetSynthCallback(&detail::collectSpeech);
        return r;
    }();
    if (rate <= 0 || espeak_SetVoiceByName("en-us") != EE_OK)
        return {};
    espeak_SetParameter(espeakRATE, 150, 0);
    std::vector<std::int16_t> speech;
    // In synchronous mode the callback has run for the whole text when this returns, so speech can
    // be read at once. The size counts the closing null.
    if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                     &speech) != EE_OK ||
        speech.empty())
        return {};

    QTemporaryDir dir;
    const QString in = dir.filePath("in.raw");
    const QString out = dir.filePath("out.raw");
    QFile inFile(in);
    if (!inFile.open(QIODevice::WriteOnly))
        return {};
    inFile.write(reinterpret_cast<const char *>(speech.data()),
                 qint64(speech.size() * sizeof(std::int16_t)));
    // Closing flushes buffered samples to disk before sox, a separate process, reads them.
    inFile.close();
    // Raw files have no header, so sox needs the sample format for both input and output.
    const QStringList format = {"-e", "signed", "-b", "16", "-c", "1"};
    QStringList args = {"-q", "-t", "raw", "-r", QString::number(rate)};
    args << format << in << "-t"
         << "raw"
         << "-r"
         << "16000" << format << out;
    if (QProcess::execute("sox", args) != 0)
        return {};
    QFile outFile(out);
    if (!outFile.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = outFile.readAll();
    // The division drops an odd last byte: 5 bytes give 2 samples.
    std::vector<std::int16_t> samples(std::size_t(bytes.size()) / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(std::int16_t));
    return samples;
}

} // namespace testsupport
