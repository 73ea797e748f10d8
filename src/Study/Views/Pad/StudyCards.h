#pragma once
// The cards of the quiz and self-rating steps. Their buttons send the same events as the keys.

#include <QAbstractButton>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>

#include "Study/StudyStore.h"
#include "Study/Views/Pad/StudyLabels.h"
#include "Study/Views/Pad/StudyPadModel.h"

namespace studyviews {

// One answer of a quiz: number, English and, once answered, the meaning.
class QuizOptionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QuizOptionButton(QWidget *parent = nullptr);
    void setOption(const qwcore::QuizOptionView &option, const qwcore::QuizView &quiz);
    QuizOutline outline() const { return m_outline; }
    bool meaningShown() const { return !m_vi->isHidden(); }
    // The option's main text.
    QString text() const { return m_en->text(); }
    // An answered quiz's options no longer react; they stay drawn as enabled.
    bool answered() const { return m_answered; }
    QSize sizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_number;
    TokenLabel *m_en;
    TokenLabel *m_vi;
    QuizOutline m_outline;
    bool m_answered = false;
};

class QuizCard : public QWidget {
    Q_OBJECT
public:
    QuizCard(study::StudyStore *store, const qwcore::QuizView &quiz, QWidget *parent = nullptr);
    void setQuiz(const qwcore::QuizView &quiz);
    const qwcore::QuizView &quiz() const { return m_quiz; }
    QuizOptionButton *option(int index) const { return m_options.at(index); }
    int optionCount() const { return static_cast<int>(m_options.size()); }
    // Grid cell of an option (row, column).
    std::pair<int, int> cellOf(int index) const;
    bool resultShown() const { return !m_result->isHidden(); }
    QString resultText() const { return m_resultText->text(); }
    QPushButton *continueButton() const { return m_continue; }
    // As wide as it may be (820 points): a centring layout gives it that much where it can.
    QSize sizeHint() const override;

private:
    QPointer<study::StudyStore> m_store;
    qwcore::QuizView m_quiz;
    TokenLabel *m_prompt;
    QGridLayout *m_grid;
    std::vector<QuizOptionButton *> m_options;
    QWidget *m_result;
    SymbolIcon *m_resultIcon;
    TokenLabel *m_resultText;
    PrimaryButton *m_continue;
};

class SelfRateCard : public QWidget {
    Q_OBJECT
public:
    SelfRateCard(study::StudyStore *store, const std::string &en, QWidget *parent = nullptr);
    void setEn(const std::string &en);
    QPushButton *ratingButton(int rating) const { return m_buttons.at(rating - 1); }

private:
    QPointer<study::StudyStore> m_store;
    TokenLabel *m_en;
    std::vector<QPushButton *> m_buttons;
};

} // namespace studyviews
