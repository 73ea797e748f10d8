#pragma once
// The views the study screen puts into the pad's slots: the side panel (the item's picture or
// grammar rule and the listen buttons), the typed row (the plain typed line, or the word-gloss
// view for English typing of vocabulary and grammar) and the detail card (the context, the
// speaker and the example). Each follows the session's store.

#include <memory>
#include <optional>

#include <QGraphicsEffect>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>

#include "Features/Study/StudyScreenModel.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Learner/AppTypes/Skill.h"
#include "Study/StudyStore.h"

namespace studyviews {
class TypedLine;
}

namespace studyscreen {

class LessonContent;
class WordGlossTypingView;

class StudySide : public QWidget {
    Q_OBJECT
public:
    StudySide(study::StudyStore *store, apptypes::Skill skill,
              std::shared_ptr<LessonContent> content, QWidget *parent = nullptr);
    SideVisual visual() const { return m_visual; }
    // The picture, its empty frame or the rule card; null for none.
    QWidget *visualView() const { return m_visualView; }
    QPushButton *enButton() const { return m_en; }
    QPushButton *viButton() const { return m_vi; }
    QPushButton *slowButton() const { return m_slow; }

private:
    void sync();

    QPointer<study::StudyStore> m_store;
    apptypes::Skill m_skill;
    std::shared_ptr<LessonContent> m_content;
    QWidget *m_visualView = nullptr;
    std::optional<SideVisual> m_shown;
    std::string m_shownRef;
    SideVisual m_visual = SideVisual::none;
    QPushButton *m_en;
    QPushButton *m_vi;
    QPushButton *m_slow;
};

// Shakes and pops what it is set on by painting its picture moved and scaled; set only while a
// motion runs, so the key path paints directly.
class MotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setMotion(double offsetX, double scale);

protected:
    void draw(QPainter *painter) override;
    QRectF boundingRectFor(const QRectF &rect) const override;

private:
    double m_offsetX = 0;
    double m_scale = 1;
};

class StudyTypedRow : public QWidget {
    Q_OBJECT
public:
    StudyTypedRow(study::StudyStore *store, apptypes::Skill skill,
                  std::shared_ptr<LessonContent> content, double fontSize, bool compact,
                  QWidget *parent = nullptr);
    // One of them is shown.
    WordGlossTypingView *glossView() const { return m_gloss; }
    studyviews::TypedLine *plainLine() const { return m_plain; }
    bool shaking() const { return m_shake.state() == QAbstractAnimation::Running; }
    bool popping() const { return m_pop.state() == QAbstractAnimation::Running; }
    // Qt::ImCursorRectangle: where the learner types now (the word being typed), so that the pad
    // keeps it in view when the row is taller than the room.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void sync();
    void onFeedback();
    void applyMotion();

    QPointer<study::StudyStore> m_store;
    apptypes::Skill m_skill;
    std::shared_ptr<LessonContent> m_content;
    double m_fontSize;
    bool m_compact;
    WordGlossTypingView *m_gloss = nullptr;
    studyviews::TypedLine *m_plain = nullptr;
    study::StudyFeedback m_feedback;
    QVariantAnimation m_shake;
    QVariantAnimation m_pop;
    double m_shakeOffset = 0;
    double m_popScale = 1;
};

class StudyDetail : public QWidget {
    Q_OBJECT
public:
    StudyDetail(study::StudyStore *store, apptypes::Skill skill,
                std::shared_ptr<LessonContent> content, QWidget *parent = nullptr);
    // What is shown, for tests.
    std::optional<ContextCard> context() const { return m_context; }
    std::optional<std::string> speaker() const { return m_speaker; }
    std::optional<ExampleLines> example() const { return m_example; }
    QSize sizeHint() const override;

private:
    void sync();

    QPointer<study::StudyStore> m_store;
    apptypes::Skill m_skill;
    std::shared_ptr<LessonContent> m_content;
    bool m_built = false;
    std::optional<ContextCard> m_context;
    std::optional<std::string> m_speaker;
    std::optional<ExampleLines> m_example;
    QWidget *m_body = nullptr;
};

} // namespace studyscreen
