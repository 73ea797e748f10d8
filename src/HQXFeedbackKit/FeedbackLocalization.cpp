/*
 * Decides between English and Vietnamese through a replaceable callback, and holds, picks, hashes
 * and converts texts that come in several languages. The callback sits behind a mutex as a shared
 * pointer: readers copy the pointer under the lock and call it after releasing the lock. Localised
 * texts do not consult the callback themselves; the caller passes the language to resolve().
 */
#include "HQXFeedbackKit/FeedbackLocalization.h"

#include <QHash>
#include <QLocale>

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>

namespace hqxfeedbackkit {

namespace {

std::mutex providerMutex;

// Created on first use, starting with the system locale check. Callers hold providerMutex while
// they use the returned reference.
std::shared_ptr<const FeedbackLocalization::Provider> &currentProvider() {
    static std::shared_ptr<const FeedbackLocalization::Provider> provider =
        std::make_shared<const FeedbackLocalization::Provider>(
            &FeedbackLocalization::systemIsEnglish);
    return provider;
}

// Returns a copy of the pointer, so a provider that is replaced meanwhile stays alive until the
// reader has finished with it.
std::shared_ptr<const FeedbackLocalization::Provider> loadProvider() {
    std::lock_guard lock(providerMutex);
    return currentProvider();
}

} // namespace

FeedbackLocalization::Provider FeedbackLocalization::isEnglishProvider() {
    return *loadProvider();
}

// An empty function becomes the system check, so the stored provider can be called without a test.
void FeedbackLocalization::setIsEnglishProvider(Provider provider) {
    if (!provider)
        provider = &FeedbackLocalization::systemIsEnglish;
    auto next = std::make_shared<const Provider>(std::move(provider));
    std::lock_guard lock(providerMutex);
    currentProvider() = std::move(next);
}

bool FeedbackLocalization::isEnglish() {
    // Called outside the lock: a provider may itself take locks of the host.
    const auto provider = loadProvider();
    return (*provider)();
}

bool FeedbackLocalization::systemIsEnglish() {
    return QLocale::system().language() == QLocale::English;
}

FeedbackLocalizedText::FeedbackLocalizedText(const QString &vi, const QString &en)
    : values{{QStringLiteral("vi"), vi}, {QStringLiteral("en"), en}}, fallback(vi) {}

// An empty text under the preferred code still counts as found. With only "fr" and "de" in the
// map, neither lookup succeeds and "de" is returned, as the map sorts by key.
QString FeedbackLocalizedText::resolve(bool english) const {
    if (values.empty())
        return fallback;
    const QString preferred = english ? QStringLiteral("en") : QStringLiteral("vi");
    const QString other = english ? QStringLiteral("vi") : QStringLiteral("en");
    if (auto it = values.find(preferred); it != values.end())
        return it->second;
    if (auto it = values.find(other); it != values.end())
        return it->second;
    return values.begin()->second;
}

// The map is walked in key order, so equal texts give equal hashes whatever order their entries
// were inserted in.
size_t qHash(const FeedbackLocalizedText &text, size_t seed) {
    QtPrivate::QHashCombine combine;
    for (const auto &[code, value] : text.values) {
        seed = combine(seed, code);
        seed = combine(seed, value);
    }
    return combine(seed, text.fallback);
}

void from_json(const nlohmann::json &j, FeedbackLocalizedText &text) {
    if (j.is_string()) {
        text = FeedbackLocalizedText(QString::fromStdString(j.get<std::string>()));
        return;
    }
    if (!j.is_object())
        throw nlohmann::json::type_error::create(
            302,
            std::string("a localised text must be a string or an object, not ") + j.type_name(),
            &j);
    // Filled separately and moved at the end, so `text` keeps its old value if a member turns out
    // not to be a string.
    FeedbackLocalizedText out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_string())
            throw nlohmann::json::type_error::create(
                302, "member \"" + it.key() + "\" of a localised text is not a string", &j);
        out.values.insert_or_assign(QString::fromStdString(it.key()),
                                    QString::fromStdString(it.value().get<std::string>()));
    }
    if (auto vi = out.values.find(QStringLiteral("vi")); vi != out.values.end())
        out.fallback = vi->second;
    else if (auto en = out.values.find(QStringLiteral("en")); en != out.values.end())
        out.fallback = en->second;
    else if (!out.values.empty())
        out.fallback = out.values.begin()->second;
    text = std::move(out);
}

// With a non-empty map the fallback is not written; reading the object back derives it again from
// "vi", else "en", else the first key.
void to_json(nlohmann::json &j, const FeedbackLocalizedText &text) {
    if (text.values.empty()) {
        j = text.fallback.toStdString();
        return;
    }
    j = nlohmann::json::object();
    for (const auto &[code, value] : text.values)
        j[code.toStdString()] = value.toStdString();
}

} // namespace hqxfeedbackkit
