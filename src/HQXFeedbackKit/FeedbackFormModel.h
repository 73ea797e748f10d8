#pragma once
// The feedback form's state and what it shows, as plain values: the rules of the form (what can
// be sent, the star row, the first appearance, "send another") and its view model.

#include "HQXFeedbackKit/FeedbackCategoryOption.h"
#include "HQXFeedbackKit/FeedbackConfiguration.h"
#include "HQXFeedbackKit/FeedbackModels.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace hqxfeedbackkit {

struct FeedbackFormState {
    QString selectedCategory;
    int rating = 0; // 0: none; 1...5 stars
    QString message;
    QString contactEmail;
    bool includeDiagnostics = true;
    bool showDiagnosticsPreview = false;
    std::vector<FeedbackAttachment> attachments;
    std::optional<QString> errorText;
    std::optional<FeedbackReceipt> receipt;
    bool didInitFields = false;
};

// The message holds more than white space and line breaks.
bool canSubmit(const QString &message);
// Pressing star `value` clears a rating equal to it, else gives it.
int pressStar(int rating, int value);

// The configuration's categories, else the kit's built-in list while there is none.
std::vector<FeedbackCategoryOption> categoryList(const std::optional<FeedbackConfiguration> &c);
bool ratingShown(const std::optional<FeedbackConfiguration> &c);
int attachmentLimit(const std::optional<FeedbackConfiguration> &c);

// Runs once per form: the initial category (else the first option, else "bug") and the signed-in
// user's e-mail address as contact.
void firstAppearance(FeedbackFormState &state, const std::optional<QString> &initialCategory,
                     const std::optional<FeedbackConfiguration> &c);
// What the diagnostics would say, with `extraContext` over the host's metadata; none without a
// configuration.
std::optional<FeedbackDiagnostics>
diagnosticsPreview(const std::optional<FeedbackConfiguration> &c,
                   const std::map<QString, QString> &extraContext);
// Back to an empty message, no rating and no attachments; category, contact and the
// diagnostics choices stay.
void sendAnother(FeedbackFormState &state);
// The category a send carries: the selected one, else "other".
QString sentCategory(const FeedbackFormState &state);

struct FeedbackFormViewModel {
    struct Chip {
        QString id;
        QString title;
        QString icon;
        bool selected = false;
        bool operator==(const Chip &) const = default;
    };

    QString navigationTitle;
    QString closeText;
    bool showConfirmation = false;

    QString categoryHeading;
    std::vector<Chip> chips;
    bool ratingVisible = true;
    QString ratingHeading;
    int filledStars = 0;
    std::optional<QString> ratingValue;
    QString messageHeading;
    QString messagePlaceholder;
    QString attachmentHeading;
    int attachmentLimit = 2;
    bool canCaptureScreen = false;
    QString contactHeading;
    QString contactPlaceholder;
    QString diagnosticsTitle;
    QString diagnosticsDetail;
    bool previewVisible = false;
    QString previewTitle;
    bool previewExpanded = false;
    std::vector<std::pair<QString, QString>> previewRows;
    std::optional<QString> errorText;
    QString sendText;
    bool sendEnabled = false;
    bool sendDimmed = true; // fill at 45 %
    bool sending = false;

    QString confirmationTitle;
    QString confirmationMessage;
    QString receiptLine;
    QString sendAnotherText;
    bool doneVisible = false;
    QString doneText;

    bool operator==(const FeedbackFormViewModel &) const = default;
};

FeedbackFormViewModel makeFeedbackFormViewModel(const FeedbackFormState &state,
                                                const std::optional<FeedbackConfiguration> &c,
                                                bool isSubmitting, bool embedded,
                                                const std::map<QString, QString> &extraContext);

} // namespace hqxfeedbackkit
