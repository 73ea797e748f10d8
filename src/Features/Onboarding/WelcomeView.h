#pragma once
// The first screen of a learner who has not finished onboarding: the greeting, the benefits of
// the method, the one-minute try-out (the button or Return) and, in the top trailing corner, the
// interface-language picker.

#include <QWidget>

#include <memory>

#include "Features/Onboarding/WelcomeModel.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace designsystem {
class BigButton;
}
namespace hqxthemekit {
class Segmented;
class ThemeContext;
class ThemedCard;
} // namespace hqxthemekit

namespace onboarding {

class WelcomeView : public QWidget {
    Q_OBJECT

public:
    // `logo` (may be null) is shown at the top of the column; the view takes it.
    WelcomeView(WelcomeModel model, QWidget *logo, QWidget *parent = nullptr);
    ~WelcomeView() override;

    WelcomeModel &model() { return model_; }
    designsystem::BigButton *startButton() const { return start_; }
    // The benefit rows' detail texts, in order.
    std::vector<QLabel *> benefitDetails() const {
        std::vector<QLabel *> out;
        for (const Row &row : benefitRows_)
            out.push_back(row.detail);
        return out;
    }
    hqxthemekit::Segmented *languagePicker() const { return picker_; }
    // Whether the benefits stand beside the greeting and the button: where the column would run
    // below the window, so that the button stays in view.
    bool sideBySide() const { return side_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        QLabel *icon;
        QLabel *title;
        QLabel *detail;
    };
    void restyle(const hqxthemekit::ThemeContext *c);
    void placePicker();
    // The column's height at the page's width, with the benefits under the subtitle.
    int columnHeight() const;
    void arrange();

    WelcomeModel model_;
    QScrollArea *scroll_;
    QWidget *logo_;
    QVBoxLayout *column_;
    QHBoxLayout *cardRow_;
    QHBoxLayout *sideRow_;
    QVBoxLayout *leftColumn_;
    bool side_ = false;
    bool arranged_ = false;
    QLabel *greeting_;
    QLabel *subtitle_;
    hqxthemekit::ThemedCard *card_;
    QVBoxLayout *rows_;
    std::vector<Row> benefitRows_;
    designsystem::BigButton *start_;
    QLabel *note_;
    hqxthemekit::Segmented *picker_;
    double k_ = 1;
};

} // namespace onboarding
