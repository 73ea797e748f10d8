#pragma once
// The "Chung" tab: the interface language (applied by a relaunch), the start level, the tray
// icon and the application's version with the update control.

#include "Features/Settings/Form.h"
#include "Features/Settings/SettingsContext.h"

class QComboBox;
class QSettings;

namespace settings {

class UpdateControl;

class GeneralTab : public Form {
    Q_OBJECT

public:
    explicit GeneralTab(const SettingsContext &context, QWidget *parent = nullptr);

    QComboBox *language() const { return language_; }
    QWidget *relaunchRow() const { return relaunchRow_; }
    QComboBox *startLevel() const { return startLevel_; }
    UpdateControl *updateControl() const { return update_; }

private:
    void refresh();

    SettingsContext context_;
    QComboBox *language_;
    QWidget *relaunchRow_;
    QComboBox *startLevel_;
    UpdateControl *update_ = nullptr;
};

// The language stored under "uiLanguage": "vi" when none is.
QString storedLanguage(QSettings *defaults);

} // namespace settings
