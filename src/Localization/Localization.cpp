/*
 * Finds the text for a key and fills values into it. tr() takes the key itself as the pattern,
 * replaces it with the English entry when English is selected and one exists, and passes it to
 * fill(). The selected language is one atomic flag shared by all threads. The English table is
 * built once from the resource files and not changed afterwards, so views into it stay valid.
 */
#include "Localization/Localization.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <atomic>
#include <charconv>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace l10n {
namespace {

using Table = std::map<std::string, std::string, std::less<>>;

std::atomic<bool> englishSelected{false};

Table loadTables(const QString &language) {
    Table merged;
    QDir dir(QStringLiteral(":/l10n/") + language);
    const auto files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // Files come sorted by name, and a key found in two of them keeps the value of the later file.
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("l10n: cannot read %s", qPrintable(file.fileName()));
            continue;
        }
        const QByteArray bytes = file.readAll();
        try {
            // parseTable() returns a complete table or throws, so a bad file adds none of its
            // entries and the other files still load.
            for (auto &[key, value] : parseTable(std::string_view(bytes.data(), bytes.size())))
                merged.insert_or_assign(key, std::move(value));
        } catch (const std::exception &e) {
            qWarning("l10n: %s: %s", qPrintable(file.fileName()), e.what());
        }
    }
    return merged;
}

const Table &englishTable() {
    // Initialising a local static is thread-safe: threads that arrive during the first load wait
    // for it to end.
    static const Table table = loadTables(QStringLiteral("en"));
    return table;
}

} // namespace

void setLanguage(std::string_view language) {
    englishSelected = language == "en";
}

std::string language() {
    return englishSelected ? "en" : "vi";
}

bool isEnglish() {
    return englishSelected;
}

const Table &table(std::string_view language) {
    static const Table none;
    return language == "en" ? englishTable() : none;
}

Table parseTable(std::string_view jsonText) {
    // With exceptions turned off, malformed text yields a discarded value. That is not an object,
    // so the next test covers both bad syntax and a wrong top-level type.
    nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (!doc.is_object())
        throw std::runtime_error("a table must be a JSON object");
    Table out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_string())
            throw std::runtime_error("the value of \"" + it.key() + "\" is not a text");
        out.emplace(it.key(), it.value().get<std::string>());
    }
    return out;
}

std::string tr(std::string_view key) {
    return tr(key, std::vector<Arg>{});
}

std::string tr(std::string_view key, std::initializer_list<Arg> args) {
    return tr(key, std::vector<Arg>(args));
}

std::string tr(std::string_view key, const std::vector<Arg> &args) {
    std::string_view pattern = key;
    if (englishSelected) {
        // Reached only while English is selected, so lookups in Vietnamese do not load the tables.
        const Table &t = englishTable();
        if (auto it = t.find(key); it != t.end())
            pattern = it->second;
    }
    // Runs even without arguments, because "%%" must still become "%".
    return fill(pattern, args);
}

// Makes one pass over the pattern. Inserted values go straight to the output and are not scanned
// again, so a '%' inside a value stays as it is.
std::string fill(std::string_view pattern, const std::vector<Arg> &args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t next = 0; // index of the next value for an unnumbered placeholder
    // The type of the value decides how it is written; "%lld" and "%@" only mark the place.
    auto put = [&](size_t index) {
        if (index >= args.size())
            return;
        if (const auto *n = std::get_if<long long>(&args[index].value))
            out += std::to_string(*n);
        else
            out += std::get<std::string>(args[index].value);
    };
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        std::string_view rest = pattern.substr(i + 1);
        if (rest.starts_with('%')) {
            out += '%';
            i += 2;
            continue;
        }
        // Optional position "n$".
        size_t pos = 0;
        std::optional<size_t> position;
        {
            size_t value = 0;
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
            size_t digits = static_cast<size_t>(end - rest.data());
            // The size test must come before rest[digits] is read, as the digits may end the
            // pattern. Position 0 is refused because positions count from 1 and the subtraction
            // below would wrap around.
            if (ec == std::errc() && digits > 0 && digits < rest.size() && rest[digits] == '$' &&
                value > 0) {
                position = value - 1;
                pos = digits + 1;
            }
        }
        std::string_view spec = rest.substr(pos);
        size_t len = 0;
        if (spec.starts_with("lld"))
            len = 3;
        else if (spec.starts_with("@"))
            len = 1;
        if (len == 0) {
            // Not a known placeholder: the '%' is kept and scanning goes on right after it, so
            // "50% x" comes out unchanged.
            out += '%';
            ++i;
            continue;
        }
        // A numbered placeholder does not advance next, so unnumbered ones still count from the
        // first value.
        put(position ? *position : next++);
        // For "%2$lld" this is 1 + 2 + 3 = 6 characters.
        i += 1 + pos + len;
    }
    return out;
}

} // namespace l10n
