#pragma once
// The typing surface of a running study session: the step body, the on-screen keyboard and
// the footer. It holds the keyboard focus and turns each key-down into at most one engine event.

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "Study/StudyStore.h"
#include "Study/Views/Pad/KeyboardView.h"
#include "Study/Views/Pad/StudyLabels.h"
#include "Study/Views/Pad/StudyPadModel.h"

class QScrollArea;
class QVBoxLayout;

namespace studyviews {

class StudyFooter;

// The views a host puts into the pad. Each builder is called with the store and the parent
// whenever the step body builds a page that shows it; the view follows the store itself.
// An empty builder leaves its place empty.
struct StudyPadParts {
    using Builder = std::function<QWidget *(study::StudyStore *, QWidget *parent)>;
    Builder side;
    Builder typedRow; // none: the plain typed line
    Builder detail;
    std::function<NextKeyView *(QWidget *parent)> keyboard; // none: the three letter rows
};

// The header badge and the content of the current step.
class StepBody : public QWidget {
    Q_OBJECT
public:
    StepBody(study::StudyStore *store, StudyPadStyle style, StudyPadParts parts,
             QWidget *parent = nullptr);
    // The kind whose content is shown (none: no step, no content).
    std::optional<qwcore::StepKind> shownKind() const { return m_kind; }
    QWidget *content() const { return m_content; }
    QString badgeText() const;
    // The IPA and prompt lines of a typing step; empty when not shown.
    QString ipaText() const;
    QString promptText() const;
    // The typed row of a typing step; none in other steps.
    QWidget *typedRow() const { return m_typedRow.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void rebuild();
    void syncLines();
    void indentLines();
    QWidget *buildTyping();
    QWidget *buildListen();

    QPointer<study::StudyStore> m_store;
    StudyPadStyle m_style;
    StudyPadParts m_parts;
    QVBoxLayout *m_column;
    WarningCapsule *m_badge;
    QWidget *m_content = nullptr;
    std::optional<qwcore::StepKind> m_kind;
    bool m_hadQuiz = false;
    QPointer<TokenLabel> m_ipa;
    QPointer<TokenLabel> m_prompt;
    QPointer<QWidget> m_typedRow;
};

class StudyPadView : public QWidget {
    Q_OBJECT
public:
    StudyPadView(study::StudyStore *store, StudyPadStyle style = {}, StudyPadParts parts = {},
                 QWidget *parent = nullptr);
    // Run instead of sending the exit shortcut; none sends it.
    void setExitAction(std::function<void()> action) { m_exitAction = std::move(action); }

    StepBody *body() const { return m_body; }
    NextKeyView *keyboard() const { return m_keyboard; }
    StudyFooter *footer() const { return m_footer; }
    QWidget *divider() const { return m_divider; }
    // Where the step scrolls when it is taller than the room above the keyboard.
    QScrollArea *stepScroll() const { return m_scroll; }

    // The most of the pad's height above the footer that the keyboard takes: at a large interface
    // size in a small window its keys draw smaller (never below their 100 % size) and leave the
    // step the rest.
    static constexpr double kKeyboardShare = 0.4;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<qwcore::InputEvent> map(const QKeyEvent &event) const;
    void syncKeyboard();
    void fitKeyboard();
    // Scrolls the step so that its typed row is in view.
    void revealTypedRow();

    QPointer<study::StudyStore> m_store;
    StudyPadStyle m_style;
    std::function<void()> m_exitAction;
    StepBody *m_body;
    QScrollArea *m_scroll = nullptr;
    NextKeyView *m_keyboard = nullptr;
    QWidget *m_divider = nullptr;
    StudyFooter *m_footer = nullptr;
};

} // namespace studyviews
