#pragma once
// What the study screen's panels read about the items of one lesson: the segment of an item,
// its word glosses, its picture, its sample-set notes, and the preferences. Glosses and pictures
// are looked up once per item and kept for the life of the lesson, so a repaint never looks
// them up again.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "KQContent/SampleDataset.h"
#include "KQTyping/Lesson.h"
#include "Learner/AppTypes/Prefs.h"

namespace app {
class AppCoordinator;
}
namespace studyhost {
class StudyHost;
}

namespace studyscreen {

// The per-word glosses of a segment: the sample set's own word list for the item, else each
// word looked up in the sample set's gloss table (the built-in grammar words without a set).
std::vector<kqcontent::WordGloss>
wordGlosses(const std::optional<kqcontent::SampleDatasetV2> &sample, const kqtyping::Seg &seg);

class LessonContent {
public:
    // A picture source: the item's picture, or a null image when it has none.
    using ImageSource = std::function<QImage(const std::string &itemRef)>;

    LessonContent(std::weak_ptr<app::AppCoordinator> app, std::weak_ptr<studyhost::StudyHost> host,
                  ImageSource images = {});

    const kqtyping::Seg *segment(const std::string &itemRef) const;
    const std::vector<kqcontent::WordGloss> &glosses(const std::string &itemRef);
    // Null when the item has no picture.
    const QImage &image(const std::string &itemRef);
    const kqcontent::GrammarExercise *grammar(const std::string &itemRef) const;
    const kqcontent::VocabRichMeta *vocab(const std::string &itemRef) const;
    const apptypes::Prefs &prefs() const;
    // Speaks Vietnamese through the program's speaker at the learner's rate.
    void sayVi(const std::string &text) const;
    // Plays the item's clip (else speaks its English) at the slow rate.
    void sayEnglishSlowly(const std::string &itemRef, const std::string &en) const;
    static constexpr double kSlowRate = 0.75;

    int glossLookups() const { return m_glossLookups; }
    int imageLookups() const { return m_imageLookups; }

private:
    std::weak_ptr<app::AppCoordinator> m_app;
    std::weak_ptr<studyhost::StudyHost> m_host;
    ImageSource m_images;
    std::map<std::string, std::vector<kqcontent::WordGloss>> m_glosses;
    std::map<std::string, QImage> m_pictures;
    int m_glossLookups = 0;
    int m_imageLookups = 0;
};

} // namespace studyscreen
