/*
 * Checks that TitleOrder gives titles ranks that sort as a QCollator for the same locale does, or
 * as QString's own operator< does when it is built without a locale. Each test asks one instance
 * more than once, because it remembers titles between calls and has to stay right when titles are
 * added, repeated or changed in place. Expected orders are computed pair by pair, not written
 * down.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>

#include <vector>

#include "Features/Stats/TitleOrder.h"

namespace {

using features::stats::TitleOrder;

// Only the sign of a collator result has meaning, so both sides are reduced to -1, 0 or 1. The
// signed 64-bit parameter lets ranks 2 and 5 give -3, where unsigned subtraction would wrap.
int sign(long long v) {
    return (v > 0) - (v < 0);
}

// Every pair of ranks orders as the collator orders the two titles, ties included.
void expectCollatorOrder(const QLocale &locale, const std::vector<const QString *> &titles,
                         const std::vector<std::uint32_t> &ranks) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    ASSERT_EQ(ranks.size(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i)
        for (std::size_t j = 0; j < titles.size(); ++j)
            EXPECT_EQ(sign(static_cast<long long>(ranks[i]) - static_cast<long long>(ranks[j])),
                      sign(collator.compare(*titles[i], *titles[j])))
                << titles[i]->toStdString() << " / " << titles[j]->toStdString();
}

std::vector<QString> sampleTitles() {
    std::vector<QString> out;
    for (const char *t :
         {"Zoo",   "ăn",    "an",        "Ân", "ân",  "b",   "Đà Nẵng", "da", "dạ", "apple",
          "Apple", "APPLE", "apple pie", "",   "ước", "uoc", "Ư",       "e",  "ê",  "é"})
        out.push_back(QString::fromUtf8(t));
    return out;
}

// The result points into the argument, so that vector must outlive it and must not grow meanwhile.
std::vector<const QString *> pointers(const std::vector<QString> &titles) {
    std::vector<const QString *> out;
    for (const QString &t : titles)
        out.push_back(&t);
    return out;
}

TEST(TitleOrder, RanksFollowTheCollatorOfTheLanguage) {
    for (const char *language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        const QLocale locale{QString::fromUtf8(language)};
        TitleOrder order(locale);
        const std::vector<QString> titles = sampleTitles();
        const auto ranks = order.ranks(pointers(titles));
        expectCollatorOrder(locale, pointers(titles), ranks);
        // Asked again, in another order, with copies in new buffers.
        std::vector<QString> again;
        for (auto it = titles.rbegin(); it != titles.rend(); ++it)
            again.push_back(QString(it->constData(), it->size()));
        expectCollatorOrder(locale, pointers(again), order.ranks(pointers(again)));
    }
}

TEST(TitleOrder, TitlesMetLaterArePlacedAmongTheKnownOnes) {
    const QLocale vi{QStringLiteral("vi")};
    TitleOrder order(vi);
    const std::vector<QString> all = sampleTitles();
    // Seven titles, "Zoo" to "Đà Nẵng", are ranked first; the thirteen added by the second call
    // must fall between them, not after them.
    const std::vector<QString> first(all.begin(), all.begin() + 7);
    order.ranks(pointers(first));
    EXPECT_EQ(order.size(), 7u);
    const auto ranks = order.ranks(pointers(all));
    expectCollatorOrder(vi, pointers(all), ranks);
    // Titles equal to the collator are distinct titles that share a rank.
    EXPECT_EQ(order.size(), all.size());
}

TEST(TitleOrder, PlainOrderFollowsCodeUnitsAcrossCalls) {
    TitleOrder order;
    const std::vector<QString> all = sampleTitles();
    const std::vector<QString> first(all.begin() + 10, all.end());
    order.ranks(pointers(first));
    const auto ranks = order.ranks(pointers(all));
    ASSERT_EQ(ranks.size(), all.size());
    // Each pair is tried both ways round, so two different titles sharing a rank would fail here.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size(); ++j)
            EXPECT_EQ(ranks[i] < ranks[j], all[i] < all[j])
                << all[i].toStdString() << " / " << all[j].toStdString();
}

TEST(TitleOrder, AChangedStringIsRankedByItsNewText) {
    const QLocale en{QStringLiteral("en")};
    TitleOrder order(en);
    QString changing = QStringLiteral("zebra");
    const QString middle = QStringLiteral("mango");
    std::vector<const QString *> titles{&changing, &middle};
    auto ranks = order.ranks(titles);
    EXPECT_GT(ranks[0], ranks[1]);
    // The QString object keeps its address while its text becomes "aebra", which sorts before
    // "mango"; a rank remembered by address alone would be stale.
    changing[0] = u'a';
    ranks = order.ranks(titles);
    EXPECT_LT(ranks[0], ranks[1]);

    // Raw data may change under the same address.
    char16_t text[] = u"zulu";
    // fromRawData does not copy, so writing to the array later changes this constant string to
    // "aulu" without any QString call. The length 4 leaves out the terminating zero.
    const QString raw = QString::fromRawData(reinterpret_cast<const QChar *>(text), 4);
    titles = {&raw, &middle};
    ranks = order.ranks(titles);
    EXPECT_GT(ranks[0], ranks[1]);
    text[0] = u'a';
    ranks = order.ranks(titles);
    EXPECT_LT(ranks[0], ranks[1]);
}

} // namespace
