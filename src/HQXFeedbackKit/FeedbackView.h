#pragma once
// The feedback form: category chips, an optional star rating, the message, picture attachments,
// a contact address and the diagnostics choice with its preview, then the send button; after a
// successful send, a confirmation card with the receipt's id. Standalone it brings its title bar,
// close button and scrolling (for a sheet); embedded it is the form alone.

#include "HQXFeedbackKit/FeedbackAppearance.h"
#include "HQXFeedbackKit/FeedbackFormModel.h"
#include "HQXFeedbackKit/FeedbackStore.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QCheckBox;
class QDialog;
class QLineEdit;
class QVBoxLayout;

namespace hqxfeedbackkit {

class FeedbackAttachmentSection;
class FeedbackButton;
class FeedbackCard;
class FeedbackErrorLine;
class FeedbackIcon;

class FeedbackText;
class FeedbackTextEditor;

class FeedbackView : public QWidget {
    Q_OBJECT

public:
    // `store` none: the shared store.
    FeedbackView(FeedbackStore *store = nullptr, std::optional<QString> initialCategory = {},
                 std::map<QString, QString> extraContext = {}, bool embedded = false,
                 QWidget *parent = nullptr);

    // The standalone form in a window-modal sheet over `owner`, deleted when closed.
    static QDialog *presentSheet(QWidget *owner, FeedbackStore *store = nullptr);

    const FeedbackFormState &state() const { return state_; }
    const FeedbackFormViewModel &viewModel() const { return model_; }
    FeedbackStore &store() const { return *store_; }

    // The learner's actions, as the widgets send them.
    void selectCategory(const QString &id);
    void pressStar(int value);
    void setMessage(const QString &message);
    void setContactEmail(const QString &email);
    void setIncludeDiagnostics(bool on);
    void togglePreview();
    void submit();
    void sendAnother();

signals:
    void submitted(const FeedbackReceipt &receipt);
    // "Đóng" or "Xong": the presentation should close.
    void dismissRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void refresh();
    // Scrolls every scroll area around the form so that the error line and the send button
    // under it are in view.
    void revealError();
    // Reveals the error now and again whenever a scroll area around the form changes its range,
    // until stopRevealing (the learner scrolls, changes the form or sends again).
    void followError();
    void stopRevealing();
    void restyle();
    void rebuildChips();
    void rebuildPreview();
    void dismiss();

    QPointer<FeedbackStore> store_;
    std::optional<QString> initialCategory_;
    std::map<QString, QString> extraContext_;
    bool embedded_;
    FeedbackFormState state_;
    FeedbackFormViewModel model_;
    bool built_ = false;
    FeedbackAppearanceTracker *tracker_ = nullptr;

    QVBoxLayout *contentLayout_ = nullptr;
    QWidget *titleBar_ = nullptr;
    FeedbackText *navigationTitle_ = nullptr;
    FeedbackButton *close_ = nullptr;
    QWidget *form_ = nullptr;
    QVBoxLayout *formLayout_ = nullptr;
    FeedbackText *categoryHeading_ = nullptr;
    QWidget *chips_ = nullptr;
    std::vector<FeedbackFormViewModel::Chip> shownChips_;
    QWidget *ratingSection_ = nullptr;
    FeedbackText *ratingHeading_ = nullptr;
    std::vector<FeedbackButton *> stars_;
    FeedbackText *ratingValue_ = nullptr;
    FeedbackText *messageHeading_ = nullptr;
    FeedbackTextEditor *message_ = nullptr;
    FeedbackText *attachmentHeading_ = nullptr;
    FeedbackAttachmentSection *attachments_ = nullptr;
    FeedbackText *contactHeading_ = nullptr;
    FeedbackCard *contactField_ = nullptr;
    QLineEdit *contact_ = nullptr;
    FeedbackCard *diagnostics_ = nullptr;
    QCheckBox *diagnosticsToggle_ = nullptr;
    FeedbackText *diagnosticsTitle_ = nullptr;
    FeedbackText *diagnosticsDetail_ = nullptr;
    FeedbackButton *previewToggle_ = nullptr;
    QWidget *preview_ = nullptr;
    std::vector<std::pair<QString, QString>> shownPreview_;
    FeedbackErrorLine *errorLine_ = nullptr;
    FeedbackButton *send_ = nullptr;
    FeedbackCard *confirmation_ = nullptr;
    FeedbackIcon *confirmationIcon_ = nullptr;
    FeedbackText *confirmationTitle_ = nullptr;
    FeedbackText *confirmationMessage_ = nullptr;
    FeedbackText *receipt_ = nullptr;
    FeedbackButton *sendAnother_ = nullptr;
    FeedbackButton *done_ = nullptr;
    std::vector<QMetaObject::Connection> revealing_;
};

} // namespace hqxfeedbackkit
