/*
 * Looks up lesson packs through a list of readers, converts pack items to typing segments, and
 * narrows lessons or exercises to a set of ids. Both narrowing functions fall back to their input
 * when nothing matches, so a batch that shares no id with the content still leaves something to
 * practise.
 */
#include "App/Coordinator/LessonSource.h"

#include "App/Coordinator/ContentIds.h"
#include "KQContent/ContentResult.h"

namespace app {

std::optional<kqcontent::LessonPack>
findPack(const std::string &lessonID, const std::optional<std::string> &unitID,
         const std::vector<kqcontent::ContentReader> &readers) {
    // The id becomes part of a file path below, so it is checked before any reader sees it.
    if (!isSafeId(lessonID))
        return std::nullopt;
    const QString unit = unitID ? QString::fromStdString(*unitID) : QString();
    // For "U03" every reader is asked for lessons/U03-full.json before any is asked for
    // lessons/U03.json.
    for (const std::string &name : {lessonID + "-full", lessonID}) {
        const QString file = QString::fromStdString("lessons/" + name + ".json");
        for (const auto &read : readers) {
            auto pack =
                kqcontent::capture([&] { return kqcontent::LessonPack::fromJson(read(file)); });
            if (!pack)
                continue; // the next reader may have it
            // A pack that decodes but lacks the unit does not end the search: a later reader or
            // the short file may still hold it.
            if (!unitID || std::any_of(pack->units.begin(), pack->units.end(),
                                       [&](const auto &u) { return u.id == unit; }))
                return std::move(*pack);
        }
    }
    return std::nullopt;
}

kqtyping::Seg segmentOf(const kqcontent::LessonPack::Item &item) {
    // Keeps an empty string as a present value, unlike vi below, where empty means none.
    const auto text = [](const std::optional<QString> &s) -> std::optional<std::string> {
        if (!s)
            return std::nullopt;
        return s->toStdString();
    };
    kqtyping::Seg seg;
    seg.en = item.en.toStdString();
    if (!item.vi.isEmpty())
        seg.vi = item.vi.toStdString();
    seg.ipa = text(item.ipa);
    seg.ref = item.ref.toStdString();
    seg.q = text(item.q);
    seg.sp = text(item.sp);
    return seg;
}

kqtyping::Lesson narrowToBatch(const kqtyping::Lesson &lesson, const std::set<std::string> &refs) {
    kqtyping::Lesson out{lesson.kind, lesson.key, {}};
    for (const auto &para : lesson.paras) {
        std::vector<kqtyping::Seg> kept;
        // A segment without a reference can match no batch and is dropped.
        for (const auto &seg : para)
            if (seg.ref && refs.contains(*seg.ref))
                kept.push_back(seg);
        if (!kept.empty())
            out.paras.push_back(std::move(kept));
    }
    // With paragraphs [a, b] and [c], the refs {c} give the single paragraph [c], while {z} gives
    // back both paragraphs.
    return out.paras.empty() ? lesson : out;
}

std::vector<kqcontent::BilingualExercise>
narrowToBatch(const std::vector<kqcontent::BilingualExercise> &exercises,
              const std::set<std::string> &refs) {
    std::vector<kqcontent::BilingualExercise> kept;
    for (const auto &e : exercises)
        if (refs.contains(e.id))
            kept.push_back(e);
    return kept.empty() ? exercises : kept;
}

} // namespace app
