#pragma once
// The computed texts and choices of the settings tabs, from plain values.

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace settings {

// The translation of `key` in the interface language.
QString ltr(const char *key);

// x rounded to the nearest integer, halves away from zero.
long long roundedHalfAway(double x);

// "Đang dùng N%. Theo hệ thống: …(gốc P pt)." for the scale in force and the system font size.
QString scaleCaption(double effectiveScale, double systemPointSize);
// "Đã tự chấm n/300 lượt · khớp mức máy tính p% (cần 85%).": p = close × 100 / n, 0 for no n.
QString selfRateCaption(long long n, long long close);
// The personal base speed in words per minute: characters per minute / 5, rounded.
QString baselineText(double baselineCpm);
// A speech rate's label: the shortest decimal text with at least one digit after a comma, and
// "×" ("0,75×", "1,0×").
QString rateLabel(double rate);

inline const std::vector<double> kRates = {0.75, 0.9, 1.0, 1.15};
inline const std::vector<int> kScales = {90, 100, 115, 125, 150};
inline const std::vector<std::string> kStartLevels = {"A1", "A2", "B1", "B2", "C1", "C2"};

// The data tab's caption for a signed-in learner or a guest.
QString wipeCaption(bool signedIn);

// The store file "vocab.sqlite" in `dataDir`, with a leading `home` folder written "~".
QString storePathText(const QString &dataDir, const QString &home);

} // namespace settings
