/*
 * Chooses between the Vietnamese text and its English entry each time a text is asked for. A
 * lookup asks the current provider, reads the English table if told to, and fills the arguments
 * into the chosen pattern. The provider is shared by all threads behind one mutex.
 */
#include "HQXAuthKit/AuthLocalization.h"

#include <QLocale>

#include <mutex>

namespace hqxauthkit::AuthLocalization {

namespace {

bool localeIsEnglish() {
    return QLocale().language() == QLocale::English;
}

std::mutex providerMutex;
std::function<bool()> &provider() {
    static std::function<bool()> current = localeIsEnglish;
    return current;
}

} // namespace

std::function<bool()> isEnglishProvider() {
    // Hands out a copy, so a replacement made meanwhile cannot destroy a function that is still
    // running.
    std::lock_guard lock(providerMutex);
    return provider();
}

void setIsEnglishProvider(std::function<bool()> replacement) {
    std::lock_guard lock(providerMutex);
    provider() = std::move(replacement);
}

bool isEnglish() {
    // Called outside the lock: a provider may itself read the switch.
    const auto current = isEnglishProvider();
    return current && current();
}

QString text(std::string_view key, const std::vector<l10n::Arg> &args) {
    std::string_view pattern = key;
    if (isEnglish()) {
        const auto &english = l10n::table("en");
        if (auto it = english.find(key); it != english.end())
            pattern = it->second;
    }
    return QString::fromStdString(l10n::fill(pattern, args));
}

} // namespace hqxauthkit::AuthLocalization
