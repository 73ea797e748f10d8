#pragma once
// The update control over the self-updater: one line (or a short column) for its state and the
// action that fits. Follows the updater's state; keeps none of its own.

#include <QPointer>
#include <QWidget>

#include "Features/Settings/UpdateControlModel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace designsystem {
class ThemedLabel;
class IconLabel;
} // namespace designsystem

namespace settings {

class UpdateControl : public QWidget {
    Q_OBJECT

public:
    UpdateControl(kqprogress::AppUpdater *updater, bool compact, QWidget *parent = nullptr);

    const UpdateControlModel &model() const { return model_; }
    QPushButton *button() const { return button_; }

private:
    void refresh();
    void present(const UpdateControlModel &m);
    void act();

    QPointer<kqprogress::AppUpdater> updater_;
    bool compact_;
    UpdateControlModel model_;
    QWidget *spinner_;
    designsystem::ThemedLabel *text_;
    designsystem::ThemedLabel *notes_;
    QLabel *icon_;
    QProgressBar *bar_;
    QPushButton *button_;
};

} // namespace settings
