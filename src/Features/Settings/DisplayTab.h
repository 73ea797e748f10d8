#pragma once
// The "Hiển thị" tab: the window size, the interface scale, the typing screen's font size, line
// width and extras, the self-rating step and the picture style.

#include "Features/Settings/Form.h"
#include "Features/Settings/SettingsContext.h"

class QPushButton;

namespace designsystem {
class ThemedLabel;
}

namespace settings {

class DisplayTab : public Form {
    Q_OBJECT

public:
    explicit DisplayTab(const SettingsContext &context, QWidget *parent = nullptr);

    designsystem::ThemedLabel *scaleCaptionLabel() const { return scaleCaption_; }
    designsystem::ThemedLabel *selfRateCaptionLabel() const { return selfRate_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *defaultSizeButton() const { return defaultSize_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void readSelfRate();

    SettingsContext context_;
    designsystem::ThemedLabel *scaleCaption_;
    designsystem::ThemedLabel *selfRate_;
    QPushButton *reset_;
    QPushButton *defaultSize_;
    bool selfRateOn_ = false;
};

} // namespace settings
