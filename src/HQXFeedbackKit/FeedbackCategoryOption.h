#pragma once
// One feedback category the feedback form offers, with the kit's built-in list.

#include <QString>

#include <vector>

namespace hqxfeedbackkit {

struct FeedbackCategoryOption {
    QString id; // what the feedback payload carries as "category"
    QString titleVi;
    QString titleEn;
    QString systemImage; // symbol name of the category's icon

    // The title in the kit's current language (read at every call).
    QString localizedTitle() const;

    // bug, feature, content, other.
    static const std::vector<FeedbackCategoryOption> &defaults();

    bool operator==(const FeedbackCategoryOption &) const = default;
};

size_t qHash(const FeedbackCategoryOption &option, size_t seed = 0);

} // namespace hqxfeedbackkit
