#pragma once
// The kit's language switch and the texts the feedback service sends in several languages.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>

namespace hqxfeedbackkit {

// Whether the kit shows English (true) or Vietnamese (false). Every read asks the provider, so a
// provider that follows a setting is followed at the next redraw. Safe from any thread.
class FeedbackLocalization {
public:
    using Provider = std::function<bool()>;

    static Provider isEnglishProvider();
    // The feedback store installs the configuration's callback here when it is configured.
    static void setIsEnglishProvider(Provider provider);
    static bool isEnglish();

    // The default provider: true when the system locale's language is English.
    static bool systemIsEnglish();
};

// A text in several languages, keyed by language code ("vi", "en", or any other the service
// sends), with a fallback for when the map gives nothing.
struct FeedbackLocalizedText {
    std::map<QString, QString> values;
    QString fallback;

    FeedbackLocalizedText() = default;
    explicit FeedbackLocalizedText(QString text) : fallback(std::move(text)) {}
    FeedbackLocalizedText(const QString &vi, const QString &en);

    // The preferred language's text (even when empty), else the other one's, else any one, else
    // the fallback.
    QString resolve(bool english) const;

    bool operator==(const FeedbackLocalizedText &) const = default;
};

size_t qHash(const FeedbackLocalizedText &text, size_t seed = 0);

// JSON form: a string (fallback only) or an object of strings (the map; the fallback is its "vi",
// else "en", else any member). Reading anything else throws nlohmann::json::type_error.
void from_json(const nlohmann::json &j, FeedbackLocalizedText &text);
void to_json(nlohmann::json &j, const FeedbackLocalizedText &text);

} // namespace hqxfeedbackkit
