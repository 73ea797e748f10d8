/*
 * Plays speech, clips and effects through one shared output. Speech waits in a queue and plays on
 * one channel, clips play on a second, and effects go through the click player. Speech and clips
 * take the gate's active token when they start and report it as finished from their completion
 * callbacks, which is how a waiting lesson moves on. Stopping empties the queue and raises the
 * clip generation, so late callbacks can be told from current ones.
 */
#include "App/Speaker/Speaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "KQContent/PackStore.h"
#include "Localization/Localization.h"
#include "Platform/Audio/AudioDecoder.h"
#include "Platform/Audio/HeifImage.h"
#include "Platform/Audio/SpeechSynthesizer.h"
#include "Platform/Audio/TimeStretch.h"
#include "DesignSystem/KeyClickPlayer.h"

namespace speaker {
namespace {

std::string trimmed(const std::string &text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search stops at begin, so a text of blanks alone gives an empty string instead
    // of crossed iterators.
    auto end =
        std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

// The file inside `root`, or none when the path would lead outside it (a link included).
std::optional<QString> fileUnder(const QString &root, const QString &relative) {
    // The canonical path has links and ".." resolved and is empty for a missing file, so one test
    // covers both absence and the real location.
    const QString rootPath = QFileInfo(root).canonicalFilePath();
    if (rootPath.isEmpty())
        return std::nullopt;
    const QString path = QFileInfo(QDir(rootPath).filePath(relative)).canonicalFilePath();
    // The added slash keeps a sibling out: with root "/a/media", the path "/a/media2/x" does not
    // match.
    if (path.isEmpty() || !path.startsWith(rootPath + QLatin1Char('/')))
        return std::nullopt;
    return path;
}

} // namespace

Speaker::Speaker() : Speaker(Services{}) {}

Speaker::Speaker(Services services)
    : services_(std::move(services)),
      gate_(services_.gateScheduler ? services_.gateScheduler : foundation::eventLoopScheduler()) {
    if (!services_.output)
        services_.output = platform::defaultAudioOutput();
    if (!services_.synth)
        services_.synth = platform::espeakSynthesizer();
    clickPlayer_ = std::make_unique<studyviews::KeyClickPlayer>(4, services_.output);
    speech_ = services_.output->openChannel();
    player_ = services_.output->openChannel();
    // Opening the device takes a moment: done once the event loop runs, not on the first key.
    if (services_.warmUpAtOnce)
        QTimer::singleShot(0, &context_, [this] { warmUp(); });
}

void Speaker::warmUp() {
    services_.output->start();
}

Speaker::~Speaker() {
    speech_->stop();
    player_->stop();
}

// Worked out once per run. The first resource folder that exists wins, even if it holds no
// "media"; lookups there then find nothing, because the root has no canonical path.
const std::optional<QString> &Speaker::media() {
    static const std::optional<QString> folder = []() -> std::optional<QString> {
        const QStringList candidates{
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quenwick"),
#ifdef QW_SOURCE_RESOURCES
            QStringLiteral(QW_SOURCE_RESOURCES),
#endif
        };
        for (const QString &dir : candidates)
            if (QFileInfo(dir).isDir())
                return QDir(dir).filePath(QStringLiteral("media"));
        return std::nullopt;
    }();
    return folder;
}

bool Speaker::bundled() {
    static const bool has = media() && QFileInfo::exists(QDir(*media()).filePath("images"));
    return has;
}

std::vector<std::pair<std::string, std::string>> Speaker::voices() {
    return {{"us-af_heart", l10n::tr("Mỹ · nữ (Heart)")},
            {"gb-bf_emma", l10n::tr("Anh · nữ (Emma)")},
            {"gb-bm_george", l10n::tr("Anh · nam (George)")}};
}

std::vector<std::pair<std::string, std::string>> Speaker::styles() {
    return {{"hoat-hinh", l10n::tr("Hoạt hình")},
            {"sieu-thuc", l10n::tr("Siêu thực")},
            {"den-trang", l10n::tr("Đen trắng")}};
}

bool Speaker::mutedByHost() {
    return qEnvironmentVariableIsSet("XCTestConfigurationFilePath") ||
           QCoreApplication::arguments().contains(QStringLiteral("-pane"));
}

// Names become parts of file paths, so a slash must not pass: "key.wav" is accepted, "a/b" is not.
bool Speaker::plainName(const std::string &name) {
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

// A file that is missing or cannot be opened falls through to the downloads. An empty file still
// counts as found and returns an empty array.
std::optional<QByteArray> Speaker::lookup(const QString &relative) const {
    if (services_.media)
        if (const auto path = fileUnder(*services_.media, relative)) {
            QFile file(*path);
            if (file.open(QIODevice::ReadOnly))
                return file.readAll();
        }
    if (downloads) {
        try {
            return downloads->read(QStringLiteral("media/") + relative);
        } catch (...) {
            // Missing, unsafe or damaged entries are simply not there.
        }
    }
    return std::nullopt;
}

QImage Speaker::image(const std::optional<std::string> &name, const std::string &style) {
    if (!name || !plainName(*name) || !plainName(style))
        return {};
    const auto data =
        lookup(QStringLiteral("images/%1/%2.heic")
                   .arg(QString::fromStdString(style), QString::fromStdString(*name)));
    return data ? platform::decodeHeif(*data) : QImage();
}

// boundToken_ is the token last handed out. If the gate is still waiting on that one, earlier
// speech has claimed it, so the wait is cancelled before the active token is read again. A null
// result means nobody is waiting, and callbacks then leave the gate alone.
QUuid Speaker::tokenForNewSpeech() {
    if (!gate_.activeToken().isNull() && gate_.activeToken() == boundToken_)
        gate_.cancel();
    boundToken_ = gate_.activeToken();
    return boundToken_;
}

double Speaker::phrase(const std::optional<std::string> &clip, const std::string &text,
                       const std::string &voice, double rate) {
    platform::Pcm pcm;
    QString key;
    if (clip && plainName(*clip) && plainName(voice)) {
        key = QStringLiteral("voices/%1/%2.m4a")
                  .arg(QString::fromStdString(voice), QString::fromStdString(*clip));
        // The cache holds the clip as decoded, before stretching, so one entry serves every rate.
        // A failed decode is not stored and is tried again next time.
        if (const auto cached = clipCache_.find(key); cached != clipCache_.end()) {
            pcm = cached->second;
        } else if (const auto data = lookup(key)) {
            pcm = platform::decodeAudio(*data);
            if (pcm)
                clipCache_.emplace(key, pcm);
        }
    }
    if (!pcm) {
        // say() only queues, so what is playing has to be stopped here for the fallback to be
        // heard at once.
        stopPlayback();
        say(text, voice, rate);
        return 0;
    }
    stopPlayback();
    const QUuid token = tokenForNewSpeech();
    // A rate that is not a positive number plays at normal speed instead of dividing by zero.
    const double clipRate = std::isfinite(rate) && rate > 0 ? rate : 1.0;
    // A clip of 3 seconds at rate 1.5 gives 2 seconds.
    const double seconds = static_cast<double>(pcm->size()) / platform::kSampleRate / clipRate;
    if (!services_.output->start())
        return seconds; // silent; a gated wait ends on its safety timeout
    player_->setVolume(services_.muted ? 0.0f : 1.0f);
    const std::uint64_t generation = ++clipGeneration_;
    QPointer<QObject> alive(&context_);
    player_->schedule(platform::timeStretch(pcm, clipRate),
                      [this, alive, token, generation](bool played) {
                          // The guard is tested before any member is touched, since the callback
                          // may outlive the speaker.
                          if (!alive || token.isNull())
                              return;
                          // A clip that was stopped or replaced carries an older generation and is
                          // reported as not played.
                          gate_.finish(token, played && generation == clipGeneration_);
                      });
    return seconds;
}

void Speaker::say(const std::string &text, const std::string &voice, double rate) {
    const std::string spoken = trimmed(text);
    if (spoken.empty())
        return;
    speak(spoken, voice.starts_with("gb") ? "en-GB" : "en-US",
          kqtyping::SpeechRatePolicy::englishRate(rate));
}

double Speaker::sayVi(const std::string &text, double rate) {
    const std::string spoken = trimmed(text);
    if (spoken.empty())
        return 0;
    stopPlayback();
    speak(spoken, "vi-VN", kqtyping::SpeechRatePolicy::vietnameseRate(rate));
    // The bound is returned even if the device did not start, so the caller still has a time to
    // wait for.
    return kqtyping::SpeechRatePolicy::safetyCeiling(spoken, rate);
}

void Speaker::speak(const std::string &text, const std::string &language, float rate) {
    const QUuid token = tokenForNewSpeech();
    if (!services_.output->start())
        return; // silent; a gated wait ends on its safety timeout
    const std::uint64_t id = nextId_++;
    // The place in the queue is taken before synthesis starts, which keeps the order of the calls:
    // if the second text is ready first, it waits behind the first. It also lets the callback find
    // its entry by id, however soon it comes.
    queue_.push_back({id, token, nullptr, false});
    services_.synth->synthesize({text, language, rate}, &context_, [this, id](platform::Pcm pcm) {
        const auto it = std::find_if(queue_.begin(), queue_.end(),
                                     [id](const Utterance &u) { return u.id == id; });
        if (it == queue_.end())
            return; // stopped meanwhile
        it->pcm = std::move(pcm);
        it->ready = true;
        playNextUtterance();
    });
}

// Starts at most one utterance, because speaking_ ends the loop; further rounds only discard
// failed ones at the front. The utterance being played stays at the front until utteranceEnded
// removes it.
void Speaker::playNextUtterance() {
    while (!speaking_ && !queue_.empty() && queue_.front().ready) {
        Utterance &next = queue_.front();
        if (!next.pcm) { // nothing came out of the synthesizer
            // Copied first, because pop_front destroys the entry that next refers to.
            const QUuid token = next.token;
            queue_.pop_front();
            if (!token.isNull())
                gate_.finish(token, false);
            continue;
        }
        speaking_ = true;
        speech_->setVolume(services_.muted ? 0.0f : 1.0f);
        QPointer<QObject> alive(&context_);
        const std::uint64_t id = next.id;
        speech_->schedule(next.pcm, [this, alive, id](bool played) {
            if (alive)
                utteranceEnded(id, played);
        });
    }
}

void Speaker::utteranceEnded(std::uint64_t id, bool played) {
    // After a stop the queue is empty or has a newer utterance in front, which a late completion
    // must not remove.
    if (queue_.empty() || queue_.front().id != id)
        return;
    const QUuid token = queue_.front().token;
    queue_.pop_front();
    speaking_ = false;
    if (!token.isNull())
        gate_.finish(token, played);
    playNextUtterance();
}

// A theme voice takes the place of the wave files altogether; the file is used only when no voice
// is given.
void Speaker::effect(const std::string &event, const QString &file, float volume, bool keyClick) {
    if (themeVoice)
        if (const auto voice = themeVoice()) {
            designsystem::ThemeSound::play(*voice, event, volume, *clickPlayer_);
            warmUp(*voice);
            return;
        }
    if (!services_.media)
        return;
    // Resolved once per sound: the key path does no file-system lookups after the first click.
    auto found = soundPaths_.find(file);
    if (found == soundPaths_.end()) {
        const auto path = fileUnder(*services_.media, file);
        if (!path)
            return; // tried again next time, as a missing file may still arrive
        found = soundPaths_.emplace(file, *path).first;
    }
    clickPlayer_->play(clickPlayer_->cachedBuffer(found->second), volume, keyClick);
}

void Speaker::warmUp(const designsystem::ThemeSound::Voice &voice) {
    // Only the first use of a voice id gets past this line, so its sounds are prepared once.
    if (!warmed_.insert(voice.id).second)
        return;
    // The voice's other sounds are rendered once the event loop is idle, not on a later key.
    QTimer::singleShot(0, &context_, [voice] {
        for (const char *event : {"key", "correct", "wrong"})
            designsystem::ThemeSound::buffers(voice, event);
    });
}

void Speaker::sfx(const std::string &name) {
    if (!plainName(name))
        return;
    effect(name, QStringLiteral("sounds/%1.wav").arg(QString::fromStdString(name)), 1.0f, false);
}

void Speaker::click() {
    effect("key", QStringLiteral("sounds/key.wav"), 0.4f, true);
}

// The counter rises and the queue is emptied before the channels stop, so completions caused by
// stopping already count as outdated. Synthesis still running finds no entry and its result is
// dropped. The gate is left to the callers.
void Speaker::stopPlayback() {
    ++clipGeneration_;
    player_->stop();
    queue_.clear();
    speaking_ = false;
    speech_->stop();
}

void Speaker::stopPlayerAndSynth() {
    // Ends the wait itself; stopPlayback alone would leave it open.
    gate_.cancel();
    stopPlayback();
}

} // namespace speaker
