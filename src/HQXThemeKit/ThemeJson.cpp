/*
 * Turns JSON into themes and catalogs and back. Reading runs from readCatalog through readTheme
 * and readColors down to the typed readers, each passing on a dotted path, so the first problem
 * throws a DecodeError that names its place. The public readers run this chain inside decode,
 * which turns the exception into an empty result and a message. The writers mirror the readers key
 * by key: a field or key changed on one side has to change on the other, or written themes no
 * longer read back.
 */
#include "HQXThemeKit/ThemeJson.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace hqxthemekit {
namespace {

using json = nlohmann::json;

// For JSON that parses but does not fit a theme. Its own type lets decode catch it without
// swallowing unrelated runtime errors.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Lookup shared by the typed readers and the nested sections. The result refers into `obj`, which
// has to outlive it. With path "theme.font" and key "titleScale" an absent key gives
// "theme.font.titleScale: missing".
const json &member(const json &obj, const char *key, const std::string &path) {
    // Checked first because find() on anything but an object just returns end(), which would be
    // reported as a missing key.
    if (!obj.is_object())
        throw DecodeError(path + ": expected an object");
    const auto it = obj.find(key);
    if (it == obj.end())
        throw DecodeError(path + "." + key + ": missing");
    // Without this test a null would reach the caller's type check and be reported as a wrong
    // type.
    if (it->is_null())
        throw DecodeError(path + "." + key + ": null");
    return *it;
}

QString readString(const json &obj, const char *key, const std::string &path) {
    const json &v = member(obj, key, path);
    if (!v.is_string())
        throw DecodeError(path + "." + key + ": expected a string");
    // get_ref borrows the stored string instead of copying it; fromStdString reads it as UTF-8.
    return QString::fromStdString(v.get_ref<const std::string &>());
}

double readDouble(const json &obj, const char *key, const std::string &path) {
    const json &v = member(obj, key, path);
    if (!v.is_number())
        throw DecodeError(path + "." + key + ": expected a number");
    return v.get<double>();
}

bool readBool(const json &obj, const char *key, const std::string &path) {
    const json &v = member(obj, key, path);
    if (!v.is_boolean())
        throw DecodeError(path + "." + key + ": expected true or false");
    return v.get<bool>();
}

// Judges the value, not its spelling: 2, 2.0 and 2e0 all give 2, while 2.5 fails. The library
// stores signed, unsigned and floating numbers apart, so each form has its own range check, and
// whatever passes none of them reaches the throw at the end.
qint64 readInt(const json &obj, const char *key, const std::string &path) {
    const json &v = member(obj, key, path);
    // is_number_integer() is true for unsigned values too. They are kept out here because a value
    // above the qint64 maximum would wrap round instead of failing.
    if (v.is_number_integer() && !v.is_number_unsigned())
        return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(u);
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // trunc refuses fractions. The bound stays just under the qint64 limit of about 9.22e18,
        // as casting a double outside that range is undefined behaviour.
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(d);
    }
    throw DecodeError(path + "." + key + ": expected an integer");
}

// Serves both palettes; `path` tells them apart in messages. Tokens are kept as text, and whether
// they spell a colour is not checked here.
ThemeColorTokens readColors(const json &obj, const std::string &path) {
    if (!obj.is_object())
        throw DecodeError(path + ": expected an object");
    ThemeColorTokens c;
    c.bg = readString(obj, "bg", path);
    c.surface = readString(obj, "surface", path);
    c.surfaceAlt = readString(obj, "surfaceAlt", path);
    c.text = readString(obj, "text", path);
    c.textSecondary = readString(obj, "textSecondary", path);
    c.accent = readString(obj, "accent", path);
    c.secondaryAccent = readString(obj, "secondaryAccent", path);
    c.positive = readString(obj, "positive", path);
    c.warning = readString(obj, "warning", path);
    c.danger = readString(obj, "danger", path);
    c.border = readString(obj, "border", path);
    c.onAccent = readString(obj, "onAccent", path);
    c.glassTint = readString(obj, "glassTint", path);
    return c;
}

// Each section is fetched through member and read with the path extended by its name. Keywords
// such as the border style are stored as written: one the kit does not know is no reading error,
// it falls back to the default look when drawn.
AppThemeDefinition readTheme(const json &obj, const std::string &path) {
    if (!obj.is_object())
        throw DecodeError(path + ": expected an object");
    AppThemeDefinition t;
    t.id = readString(obj, "id", path);
    t.nameVi = readString(obj, "nameVi", path);
    t.taglineVi = readString(obj, "taglineVi", path);
    t.nameEn = readString(obj, "nameEn", path);
    t.taglineEn = readString(obj, "taglineEn", path);
    t.isDark = readBool(obj, "isDark", path);
    t.color = readColors(member(obj, "color", path), path + ".color");
    // Uses find instead of member because absence and null are both allowed here. A palette that
    // is present has to be complete: one missing token fails the whole theme.
    if (const auto alt = obj.find("altColor"); alt != obj.end() && !alt->is_null())
        t.altColor = readColors(*alt, path + ".altColor");

    const std::string fp = path + ".font";
    const json &f = member(obj, "font", path);
    t.font.titleFamily = readString(f, "titleFamily", fp);
    t.font.bodyFamily = readString(f, "bodyFamily", fp);
    t.font.titleScale = readDouble(f, "titleScale", fp);
    t.font.uppercaseLabels = readBool(f, "uppercaseLabels", fp);

    const std::string rp = path + ".radius";
    const json &r = member(obj, "radius", path);
    t.radius.card = readDouble(r, "card", rp);
    t.radius.button = readDouble(r, "button", rp);
    t.radius.chip = readDouble(r, "chip", rp);
    t.radius.pill = readDouble(r, "pill", rp);

    const std::string bp = path + ".border";
    const json &b = member(obj, "border", path);
    t.border.width = readDouble(b, "width", bp);
    t.border.style = readString(b, "style", bp);

    const std::string sp = path + ".shadow";
    const json &s = member(obj, "shadow", path);
    t.shadow.style = readString(s, "style", sp);
    t.shadow.offsetX = readDouble(s, "offsetX", sp);
    t.shadow.offsetY = readDouble(s, "offsetY", sp);
    t.shadow.blur = readDouble(s, "blur", sp);
    t.shadow.color = readString(s, "color", sp);

    const std::string hp = path + ".shape";
    const json &h = member(obj, "shape", path);
    t.shape.cardVariant = readString(h, "cardVariant", hp);
    t.shape.tabStyle = readString(h, "tabStyle", hp);

    const std::string dp = path + ".deco";
    const json &d = member(obj, "deco", path);
    t.deco.bgLayer = readString(d, "bgLayer", dp);
    t.deco.cornerDeco = readString(d, "cornerDeco", dp);
    t.deco.headerOrnament = readString(d, "headerOrnament", dp);
    t.deco.usesBlur = readBool(d, "usesBlur", dp);
    return t;
}

ThemeCatalog readCatalog(const json &obj) {
    if (!obj.is_object())
        throw DecodeError("catalog: expected an object");
    ThemeCatalog c;
    // The version is read but not compared with a supported one, so any integer passes.
    c.schemaVersion = readInt(obj, "schemaVersion", "catalog");
    const json &themes = member(obj, "themes", "catalog");
    if (!themes.is_array())
        throw DecodeError("catalog.themes: expected an array");
    // The index goes into the path, as in "catalog.themes[2].radius.card: expected a number". One
    // bad theme fails the whole catalog, an empty array gives a catalog without themes, and
    // repeated ids are kept, in file order.
    for (std::size_t i = 0; i < themes.size(); ++i)
        c.themes.append(readTheme(themes[i], "catalog.themes[" + std::to_string(i) + "]"));
    return c;
}

// The one place where reading exceptions stop. T cannot be deduced from the arguments, so callers
// name it. Other exceptions, such as running out of memory, pass through. `error` is left
// untouched on success, so callers should judge by the returned optional and not by the text.
template <typename T, typename F> std::optional<T> decode(F &&f, QString *error) {
    try {
        return f();
    } catch (const DecodeError &e) {
        if (error)
            *error = QString::fromStdString(e.what());
    } catch (const json::exception &e) {
        // The library's own exceptions, such as the parse error of malformed bytes. Their text is
        // passed on as it is and holds no catalog path.
        if (error)
            *error = QString::fromStdString(e.what());
    }
    return std::nullopt;
}

// ordered_json keeps keys in order of insertion, so the order of these lines is the order in the
// output.
nlohmann::ordered_json colorsToJson(const ThemeColorTokens &c) {
    nlohmann::ordered_json j;
    j["bg"] = c.bg.toStdString();
    j["surface"] = c.surface.toStdString();
    j["surfaceAlt"] = c.surfaceAlt.toStdString();
    j["text"] = c.text.toStdString();
    j["textSecondary"] = c.textSecondary.toStdString();
    j["accent"] = c.accent.toStdString();
    j["secondaryAccent"] = c.secondaryAccent.toStdString();
    j["positive"] = c.positive.toStdString();
    j["warning"] = c.warning.toStdString();
    j["danger"] = c.danger.toStdString();
    j["border"] = c.border.toStdString();
    j["onAccent"] = c.onAccent.toStdString();
    j["glassTint"] = c.glassTint.toStdString();
    return j;
}

} // namespace

std::optional<AppThemeDefinition> themeFromJson(const nlohmann::json &j, QString *error) {
    return decode<AppThemeDefinition>([&] { return readTheme(j, "theme"); }, error);
}

std::optional<ThemeCatalog> catalogFromJson(const nlohmann::json &j, QString *error) {
    return decode<ThemeCatalog>([&] { return readCatalog(j); }, error);
}

std::optional<ThemeCatalog> catalogFromJson(const QByteArray &bytes, QString *error) {
    // Parsing happens inside the lambda so that a parse error is thrown within decode's try block;
    // parsed beforehand, it would escape to the caller. Empty input is malformed JSON too and
    // gives no catalog.
    return decode<ThemeCatalog>(
        [&] { return readCatalog(json::parse(bytes.constBegin(), bytes.constEnd())); }, error);
}

// Counterpart of readTheme. Numbers have to be finite: the library dumps NaN and infinity as null,
// which readDouble refuses.
nlohmann::ordered_json themeToJson(const AppThemeDefinition &t) {
    nlohmann::ordered_json j;
    j["id"] = t.id.toStdString();
    j["nameVi"] = t.nameVi.toStdString();
    j["taglineVi"] = t.taglineVi.toStdString();
    j["nameEn"] = t.nameEn.toStdString();
    j["taglineEn"] = t.taglineEn.toStdString();
    j["isDark"] = t.isDark;
    j["color"] = colorsToJson(t.color);
    // The key is left out rather than written as null; readTheme treats both alike.
    if (t.altColor)
        j["altColor"] = colorsToJson(*t.altColor);
    // A braced list becomes an object only when every entry is a pair that starts with a string;
    // one entry of another form would turn the whole section into an array.
    j["font"] = {{"titleFamily", t.font.titleFamily.toStdString()},
                 {"bodyFamily", t.font.bodyFamily.toStdString()},
                 {"titleScale", t.font.titleScale},
                 {"uppercaseLabels", t.font.uppercaseLabels}};
    j["radius"] = {{"card", t.radius.card},
                   {"button", t.radius.button},
                   {"chip", t.radius.chip},
                   {"pill", t.radius.pill}};
    j["border"] = {{"width", t.border.width}, {"style", t.border.style.toStdString()}};
    j["shadow"] = {{"style", t.shadow.style.toStdString()},
                   {"offsetX", t.shadow.offsetX},
                   {"offsetY", t.shadow.offsetY},
                   {"blur", t.shadow.blur},
                   {"color", t.shadow.color.toStdString()}};
    j["shape"] = {{"cardVariant", t.shape.cardVariant.toStdString()},
                  {"tabStyle", t.shape.tabStyle.toStdString()}};
    j["deco"] = {{"bgLayer", t.deco.bgLayer.toStdString()},
                 {"cornerDeco", t.deco.cornerDeco.toStdString()},
                 {"headerOrnament", t.deco.headerOrnament.toStdString()},
                 {"usesBlur", t.deco.usesBlur}};
    return j;
}

nlohmann::ordered_json catalogToJson(const ThemeCatalog &catalog) {
    nlohmann::ordered_json j;
    j["schemaVersion"] = catalog.schemaVersion;
    // Made an array up front so that a catalog without themes writes []. Left unset it would be
    // null, which readCatalog rejects.
    j["themes"] = nlohmann::ordered_json::array();
    for (const auto &t : catalog.themes)
        j["themes"].push_back(themeToJson(t));
    return j;
}

} // namespace hqxthemekit
