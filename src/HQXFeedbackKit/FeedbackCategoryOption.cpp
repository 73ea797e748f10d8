/*
 * Supplies the built-in feedback categories, picks a category's title by the kit's language, and
 * hashes categories for Qt containers.
 */
#include "HQXFeedbackKit/FeedbackCategoryOption.h"

#include "HQXFeedbackKit/FeedbackLocalization.h"

#include <QHash>

namespace hqxfeedbackkit {

QString FeedbackCategoryOption::localizedTitle() const {
    return FeedbackLocalization::isEnglish() ? titleEn : titleVi;
}

// Built on the first call and shared afterwards, so the reference stays valid. The order matters:
// the form preselects the first entry when no category is asked for.
const std::vector<FeedbackCategoryOption> &FeedbackCategoryOption::defaults() {
    static const std::vector<FeedbackCategoryOption> list{
        {QStringLiteral("bug"), QStringLiteral("Báo lỗi"), QStringLiteral("Bug report"),
         QStringLiteral("ladybug")},
        {QStringLiteral("feature"), QStringLiteral("Góp ý tính năng"),
         QStringLiteral("Feature request"), QStringLiteral("lightbulb")},
        {QStringLiteral("content"), QStringLiteral("Nội dung"), QStringLiteral("Content"),
         QStringLiteral("doc.text")},
        {QStringLiteral("other"), QStringLiteral("Khác"), QStringLiteral("Other"),
         QStringLiteral("ellipsis.bubble")},
    };
    return list;
}

// Covers the same four fields as operator==, so equal options get equal hashes.
size_t qHash(const FeedbackCategoryOption &option, size_t seed) {
    return qHashMulti(seed, option.id, option.titleVi, option.titleEn, option.systemImage);
}

} // namespace hqxfeedbackkit
