/*
 * Recognizes speech with pocketsphinx and reports words with their times. openPocketsphinx loads
 * the model and wraps it in a decoder, which is then used one utterance at a time: begin, feed as
 * often as needed, partial in between, finish at the end. open_ records whether an utterance is
 * running; without one, feed does nothing and partial and finish return no words.
 */
#include "Platform/Media/MediaParts.h"

#include <pocketsphinx.h>

namespace platform::media {
namespace {

constexpr double kFrameSeconds = 0.01; // pocketsphinx's default 100 frames per second

// Silence, breath and noise markers are not words.
bool isFiller(std::string_view word) {
    return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

// "read(2)" names the second pronunciation of "read".
std::string spelling(std::string_view word) {
    const auto open = word.find('(');
    // A bracket at the very start is kept, since cutting there would leave an empty word.
    return std::string(open == std::string_view::npos || open == 0 ? word : word.substr(0, open));
}

class PocketsphinxDecoder final : public SpeechDecoder {
public:
    // Takes ownership of both pointers; the destructor releases them.
    PocketsphinxDecoder(cmd_ln_t *config, ps_decoder_t *ps) : config_(config), ps_(ps) {}
    ~PocketsphinxDecoder() override {
        ps_free(ps_);
        cmd_ln_free_r(config_);
    }

    void begin() override {
        // An utterance left unfinished is closed first, because pocketsphinx refuses to start one
        // while another is running.
        if (open_)
            ps_end_utt(ps_);
        open_ = ps_start_utt(ps_) == 0;
    }

    void feed(std::span<const std::int16_t> samples) override {
        // The two FALSE flags mean that the search runs as the samples arrive, and that this block
        // is not the whole utterance.
        if (open_ && !samples.empty())
            ps_process_raw(ps_, samples.data(), samples.size(), FALSE, FALSE);
    }

    std::vector<RecognizedWord> partial() override {
        if (!open_)
            return {};
        return words();
    }

    std::vector<RecognizedWord> finish() override {
        if (!open_)
            return {};
        // Ending the utterance completes the search over the last frames, so words() has to come
        // after it.
        ps_end_utt(ps_);
        open_ = false;
        return words();
    }

private:
    std::vector<RecognizedWord> words() {
        std::vector<RecognizedWord> out;
        // ps_seg_next frees the iterator when it reaches the end; leaving this loop early would
        // need ps_seg_free.
        for (ps_seg_t *seg = ps_seg_iter(ps_); seg; seg = ps_seg_next(seg)) {
            const char *word = ps_seg_word(seg);
            if (!word || isFiller(word))
                continue;
            int sf = 0;
            int ef = 0;
            ps_seg_frames(seg, &sf, &ef);
            // ef is the last frame of the word, not the one after it: sf = 10 and ef = 29 give a
            // start of 0.10 s and a length of 20 frames, 0.20 s.
            out.push_back({spelling(word), sf * kFrameSeconds, (ef - sf + 1) * kFrameSeconds});
        }
        return out;
    }

    cmd_ln_t *config_;
    ps_decoder_t *ps_;
    bool open_ = false;
};

} // namespace

foundation::Result<std::unique_ptr<SpeechDecoder>> openPocketsphinx(const std::string &modelDir) {
    using foundation::ErrorKind;
    const std::string hmm = modelDir + "/en-us";
    const std::string lm = modelDir + "/en-us.lm.bin";
    const std::string dict = modelDir + "/cmudict-en-us.dict";
    // One forward pass with phone lookahead: the second passes cost more time than they
    // gain on short phrases read from the screen.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                                   "-dict", dict.c_str(), "-fwdflat", "no", "-bestpath", "no",
                                   "-pl_window", "5", "-logfn", "/dev/null", nullptr);
    if (!config)
        return foundation::fail(ErrorKind::Invalid, "the speech model's settings were refused");
    ps_decoder_t *ps = ps_init(config);
    if (!ps) {
        cmd_ln_free_r(config);
        return foundation::fail(ErrorKind::Io, "the en-US speech model could not be loaded");
    }
    return std::make_unique<PocketsphinxDecoder>(config, ps);
}

} // namespace platform::media
