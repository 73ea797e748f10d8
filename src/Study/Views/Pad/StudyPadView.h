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

class QHBoxLayout;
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
    TokenLabel *ipaLabel() const { return m_ipa.data(); }
    TokenLabel *promptLabel() const { return m_prompt.data(); }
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
    QHBoxLayout *m_row; // holds the content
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
    // The step draws at the window's interface size. Where it and the keyboard do not fit the
    // pad, the keys draw smaller first (never below their 100 % size); a step without typing
    // gives the keyboard's room up, a passage gives up whole lines; then the step scrolls here,
    // the part being typed in view.
    QScrollArea *stepScroll() const { return m_scroll; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<qwcore::InputEvent> map(const QKeyEvent &event) const;
    void syncKeyboard();
    // Shares the pad's height between the step and the keyboard.
    void fit();
    // Fits once the store has mirrored the whole output, or every part has taken a new size,
    // and before the pad is painted.
    void queueFit();
    // The height the step asks for at the scale in force, `width` wide.
    int stepHeight(int width) const;
    // Scrolls the step so that its typed row is in view.
    void revealTypedRow();

    QPointer<study::StudyStore> m_store;
    StudyPadStyle m_style;
    std::function<void()> m_exitAction;
    StepBody *m_body;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_keys = nullptr;
    bool m_fitting = false;
    bool m_fitQueued = false;
    NextKeyView *m_keyboard = nullptr;
    QWidget *m_divider = nullptr;
    StudyFooter *m_footer = nullptr;
};

} // namespace studyviews
