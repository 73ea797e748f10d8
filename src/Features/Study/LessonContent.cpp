/*
 * Answers what the study panels ask about an item by reading the coordinator and the study host,
 * which are held weakly and locked anew in each call. Once the needed one is gone, a lookup yields
 * null, an empty value or default preferences, and speech requests do nothing. Glosses and
 * pictures pass through a map each, filled on the first request; the other lookups read the
 * current data every time.
 */
#include "Features/Study/LessonContent.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Speaker/Speaker.h"
#include "App/StudyHost/StudyHost.h"

namespace studyscreen {

std::vector<kqcontent::WordGloss>
wordGlosses(const std::optional<kqcontent::SampleDatasetV2> &sample, const kqtyping::Seg &seg) {
    // An entry with an empty word list counts as no entry: vocabulary is tried first, then
    // grammar, and only then is the English text itself glossed.
    if (seg.ref && sample) {
        if (const auto it = sample->vocabByRef.find(*seg.ref);
            it != sample->vocabByRef.end() && !it->second.words.empty())
            return it->second.words;
        if (const auto it = sample->grammarByRef.find(*seg.ref);
            it != sample->grammarByRef.end() && !it->second.words.empty())
            return it->second.words;
    }
    return kqcontent::SampleDatasetV2::glossWords(
        seg.en,
        sample ? sample->wordGlossLookup : kqcontent::SampleDatasetV2::builtinGrammarLexicon());
}

LessonContent::LessonContent(std::weak_ptr<app::AppCoordinator> app,
                             std::weak_ptr<studyhost::StudyHost> host, ImageSource images)
    : m_app(std::move(app)), m_host(std::move(host)), m_images(std::move(images)) {}

// The lock taken here ends with the call, so the returned pointer keeps nothing alive: use it at
// once rather than store it.
const kqtyping::Seg *LessonContent::segment(const std::string &itemRef) const {
    const auto host = m_host.lock();
    if (!host)
        return nullptr;
    const auto it = host->segs().find(itemRef);
    return it == host->segs().end() ? nullptr : &it->second;
}

const std::vector<kqcontent::WordGloss> &LessonContent::glosses(const std::string &itemRef) {
    if (const auto it = m_glosses.find(itemRef); it != m_glosses.end())
        return it->second;
    // Counts misses only, so two requests for one item add 1.
    ++m_glossLookups;
    std::vector<kqcontent::WordGloss> found;
    const auto app = m_app.lock();
    if (const kqtyping::Seg *seg = segment(itemRef); seg && app)
        found = wordGlosses(app->sample(), *seg);
    // An empty list is stored too, so an item without glosses is not looked up again. Map nodes
    // stay in place, so references returned earlier survive later inserts.
    return m_glosses.emplace(itemRef, std::move(found)).first->second;
}

const QImage &LessonContent::image(const std::string &itemRef) {
    if (const auto it = m_pictures.find(itemRef); it != m_pictures.end())
        return it->second;
    ++m_imageLookups;
    // Without a picture source a null image is stored, and the item still counts as looked up.
    return m_pictures.emplace(itemRef, m_images ? m_images(itemRef) : QImage()).first->second;
}

const kqcontent::GrammarExercise *LessonContent::grammar(const std::string &itemRef) const {
    const auto app = m_app.lock();
    if (!app || !app->sample())
        return nullptr;
    const auto &byRef = app->sample()->grammarByRef;
    const auto it = byRef.find(itemRef);
    return it == byRef.end() ? nullptr : &it->second;
}

const kqcontent::VocabRichMeta *LessonContent::vocab(const std::string &itemRef) const {
    const auto app = m_app.lock();
    if (!app || !app->sample())
        return nullptr;
    const auto &byRef = app->sample()->vocabByRef;
    const auto it = byRef.find(itemRef);
    return it == byRef.end() ? nullptr : &it->second;
}

const apptypes::Prefs &LessonContent::prefs() const {
    // Static, so the returned reference stays valid when there is no coordinator to read from.
    static const apptypes::Prefs defaults;
    const auto app = m_app.lock();
    return app ? app->save().prefs : defaults;
}

void LessonContent::sayVi(const std::string &text) const {
    const auto app = m_app.lock();
    if (!app)
        return;
    // Only this speaker type offers sayVi; with another type behind the pointer the cast gives
    // null and nothing is spoken.
    if (auto *speaker = dynamic_cast<speaker::Speaker *>(app->speaker().get()))
        speaker->sayVi(text, app->save().prefs.rate);
}

void LessonContent::sayEnglishSlowly(const std::string &itemRef, const std::string &en) const {
    const auto app = m_app.lock();
    if (!app)
        return;
    // Keeps the learner's voice but puts the fixed slow rate in place of the learner's own, which
    // sayVi uses.
    app->speaker()->phrase(app->media(itemRef), en, app->save().prefs.voice, kSlowRate);
}

} // namespace studyscreen
