#pragma once
// The placement result: the try-out's speed and accuracy, the recommended level and its first
// unit, the button that starts learning (or Return), the way home, and the six level cards.

#include <QWidget>

#include <vector>

#include "Features/Onboarding/PlacementModel.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace designsystem {
class BigButton;
}
namespace hqxthemekit {
class ThemeContext;
class ThemedCard;
} // namespace hqxthemekit

namespace onboarding {

class LevelCardButton;

class PlacementView : public QWidget {
    Q_OBJECT

public:
    PlacementView(std::shared_ptr<app::AppCoordinator> app, int wpm, int acc,
                  QWidget *parent = nullptr);

    const PlacementModel &model() const { return model_; }
    designsystem::BigButton *startButton() const { return start_; }
    QPushButton *homeButton() const { return home_; }
    const std::vector<LevelCardButton *> &levelCards() const { return cards_; }
    // Null when no first unit was found.
    QLabel *firstUnitLabel() const { return firstUnit_; }
    // The speed and accuracy cards.
    std::vector<hqxthemekit::ThemedCard *> resultCards() const {
        std::vector<hqxthemekit::ThemedCard *> out;
        for (const Result &r : results_)
            out.push_back(r.card);
        return out;
    }

private:
    struct Result {
        hqxthemekit::ThemedCard *card;
        QLabel *label;
        QLabel *value;
    };
    Result addResult(const std::string &label, const std::string &value, QWidget *parent);
    void restyle(const hqxthemekit::ThemeContext *c);

    PlacementModel model_;
    QScrollArea *scroll_;
    QVBoxLayout *column_;
    QLabel *heading_;
    std::vector<Result> results_;
    QLabel *level_;
    QLabel *firstUnit_ = nullptr;
    designsystem::BigButton *start_;
    QPushButton *home_;
    QLabel *other_;
    std::vector<LevelCardButton *> cards_;
    std::vector<QLayout *> rows_;
};

} // namespace onboarding
