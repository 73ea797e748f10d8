/*
 * Turns plain numbers, flags and paths into the texts the settings tabs show. No function keeps
 * state, so a caller asks again when a value changes. Sentences are looked up by their Vietnamese
 * key; rate labels and the store path are built without translation.
 */
#include "Features/Settings/SettingsModels.h"

#include <QDir>

#include <cmath>
#include <cstdio>

#include "Localization/Localization.h"

namespace settings {

namespace {
QString ltr(const char *key, std::initializer_list<l10n::Arg> args) {
    return QString::fromStdString(l10n::tr(key, args));
}
} // namespace

QString ltr(const char *key) {
    return QString::fromStdString(l10n::tr(key));
}

long long roundedHalfAway(double x) {
    return std::llround(x);
}

QString scaleCaption(double effectiveScale, double systemPointSize) {
    // Rounding matters here: 1.15 * 100 falls just below 115 in binary, and cutting it off would
    // show 114%.
    return ltr("Đang dùng %lld%%. Theo hệ thống: lấy theo cỡ chữ hệ thống (gốc %lld pt).",
               {roundedHalfAway(effectiveScale * 100), roundedHalfAway(systemPointSize)});
}

QString selfRateCaption(long long n, long long close) {
    // Integer division drops the fraction: 2 of 3 gives 200 / 3 = 66.
    const long long p = n == 0 ? 0 : close * 100 / n;
    return ltr("Đã tự chấm %lld/300 lượt · khớp mức máy tính %lld%% (cần 85%%).", {n, p});
}

QString baselineText(double baselineCpm) {
    return ltr("%lld WPM", {roundedHalfAway(baselineCpm / 5)});
}

QString rateLabel(double rate) {
    // The shortest text that reads back to the same number.
    char text[32];
    // 0.75 prints as "0.8" or "0.7" with one digit, which reads back differently, so the loop goes
    // on to "0.75".
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, rate);
        if (std::strtod(text, nullptr) == rate)
            break;
    }
    QString s = QString::fromLatin1(text);
    // Trailing zeros beyond the first decimal go.
    while (s.endsWith(QLatin1Char('0')) && s.indexOf(QLatin1Char('.')) < s.size() - 2)
        s.chop(1);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s + QStringLiteral("×");
}

QString storePathText(const QString &dataDir, const QString &home) {
    const QString path =
        QDir::cleanPath(QDir(dataDir).absoluteFilePath(QStringLiteral("vocab.sqlite")));
    const QString root = QDir::cleanPath(home);
    // The added slash keeps a home of /home/ab from matching /home/abc.
    if (!root.isEmpty() && root != QLatin1String("/") && path.startsWith(root + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(root.size());
    return path;
}

QString wipeCaption(bool signedIn) {
    return signedIn ? ltr("Tiến độ trên tài khoản không mất; lần đồng bộ sau sẽ tải về lại.")
                    : ltr("Bạn đang là khách: xoá là mất hẳn.");
}

} // namespace settings
