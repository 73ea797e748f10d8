#pragma once
// The "Âm thanh" tab: the reading voice and speed with a preview, the spoken parts of a lesson,
// the three kinds of sound effects and a preview of the theme's sounds.

#include "Features/Settings/Form.h"
#include "Features/Settings/SettingsContext.h"

class QPushButton;

namespace settings {

class SoundTab : public Form {
    Q_OBJECT

public:
    explicit SoundTab(const SettingsContext &context, QWidget *parent = nullptr);

    QPushButton *voicePreview() const { return voicePreview_; }
    QPushButton *themePreview() const { return themePreview_; }

private:
    void refresh();

    SettingsContext context_;
    QPushButton *voicePreview_;
    QPushButton *themePreview_;
};

} // namespace settings
