#pragma once
// The "Dữ liệu" tab: how much learning data this computer holds and where, and the wipe of the
// progress on this computer after a confirmation (the preferences stay).

#include "Features/Settings/Form.h"
#include "Features/Settings/SettingsContext.h"

#include "DesignSystem/ThemedText.h"

#include <functional>

class QPushButton;

namespace settings {

// A file's path on one line, cut in the middle ("…") when the row is narrower than it; the whole
// path is its tooltip and what a screen reader reads.
class PathLabel : public designsystem::ThemedLabel {
    Q_OBJECT

public:
    explicit PathLabel(const QString &path, QWidget *parent = nullptr);
    QString path() const { return path_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString path_;
};

class DataTab : public Form {
    Q_OBJECT

public:
    // Asks whether to wipe; true: wipe. The message box unless a test puts its own.
    using Confirm = std::function<bool(QWidget *parent)>;

    explicit DataTab(const SettingsContext &context, QWidget *parent = nullptr);

    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
    designsystem::ThemedLabel *attempts() const { return attempts_; }
    designsystem::ThemedLabel *memories() const { return memories_; }
    PathLabel *storePath() const { return path_; }
    designsystem::ThemedLabel *wipeCaptionLabel() const { return caption_; }
    QPushButton *wipeButton() const { return wipe_; }

private:
    void refresh();

    SettingsContext context_;
    Confirm confirm_;
    designsystem::ThemedLabel *attempts_;
    designsystem::ThemedLabel *memories_;
    designsystem::ThemedLabel *caption_;
    PathLabel *path_;
    QPushButton *wipe_;
};

} // namespace settings
