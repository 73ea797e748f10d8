/*
 * Writes batches of turns and patch parts as lines of JSON, reads them back, and builds the names
 * their files go by. On the way out, turnLine and partLine make the lines and text puts a header
 * with their counts in front. On the way in, read cuts the bytes at line feeds, parses the lines
 * under limits on token length and depth, and sorts them into turns, parts and headers. The
 * helpers report a bad value by throwing; read catches that and goes on, storeHeader answers none.
 * No state outlives a call, and the methods of Read then weigh the header's counts against what
 * was read.
 */
#include "App/Coordinator/SideFileFormat.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <tuple>

#include "Foundation/JsonRead.h"

namespace app::sidefile {

namespace {

using foundation::json::FieldReader;
using foundation::json::Json;
using foundation::json::ReadError;

// One store's files are told from another's by a digest of its path.
QString storeDigest(const std::string &storePath) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(storePath), QCryptographicHash::Sha1);
    // Sixteen hex digits are the first 64 bits of the hash. The digest only picks the names; the
    // full path in the header is what read compares.
    return QString::fromLatin1(digest.toHex().left(16));
}

// A number as JSON; one that is not finite as the text the reader takes back.
nlohmann::ordered_json number(double v) {
    // The library dumps a number that is not finite as null, which would lose whether it was NaN
    // or an infinity.
    if (std::isfinite(v))
        return v;
    return std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
}

double readNumber(const Json &j) {
    if (j.is_number())
        return foundation::json::readDouble(j);
    const std::string text = foundation::json::readString(j);
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity" || text == "-Infinity")
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    throw ReadError("not a number: " + text);
}

// Without an indent the dump stays on one line, and a line feed inside a text is escaped, so
// cutting at line feeds is sound. Bytes that are not UTF-8 become the replacement character
// instead of making the dump throw.
std::string line(const nlohmann::ordered_json &j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

// A member that must be there, read by `read`; failures name it.
template <class F> auto member(const FieldReader &r, std::string_view key, F &&read) {
    const Json *v = r.find(key);
    if (!v)
        throw ReadError(std::string(key), "missing");
    try {
        return read(*v);
    } catch (const ReadError &e) {
        throw e.within(key);
    }
}

// Both ends are allowed: 1 to 5 takes 1 and 5 and refuses 0 and 6.
std::int64_t inRange(const Json &v, std::int64_t low, std::int64_t high) {
    const std::int64_t n = foundation::json::readInt64(v);
    if (n < low || n > high)
        foundation::json::failValue(v, "an integer from " + std::to_string(low) + " to " +
                                           std::to_string(high));
    return n;
}

// The low end of 0 comes before the cast, which would turn a -1 into a huge count.
std::size_t count(const Json &v, std::size_t most) {
    return std::size_t(inRange(v, 0, std::int64_t(most)));
}

std::string readText(const Json &v, bool mayBeEmpty = true) {
    std::string s = foundation::json::readString(v);
    if (s.empty() && !mayBeEmpty)
        throw ReadError("empty");
    return s;
}

std::string batchId(const Json &v) {
    std::string id = foundation::json::readString(v);
    if (!isId(id))
        throw ReadError("not a batch id");
    return id;
}

// A turn as the writer writes it: an item and a step, a hint of the engine's levels, errors not
// negative, a self-rating of 1 to 5 or none.
apptypes::AttemptRecord readTurn(const Json &j) {
    // The first member that is missing or out of range throws, so a turn is taken whole or not at
    // all.
    const FieldReader r(j);
    apptypes::AttemptRecord t;
    t.itemRef = member(r, "itemRef", [](const Json &v) { return readText(v, false); });
    t.step = member(r, "step", [](const Json &v) { return readText(v, false); });
    t.atMs = member(r, "atMs", readNumber);
    t.hint = member(r, "hint", [](const Json &v) { return inRange(v, 0, 3); });
    t.errs = member(r, "errs", [](const Json &v) {
        return inRange(v, 0, std::numeric_limits<std::int32_t>::max());
    });
    t.skipped = member(r, "skipped", foundation::json::readBool);
    t.typingMs = member(r, "typingMs", readNumber);
    t.configVersion = member(r, "configVersion", [](const Json &v) { return readText(v); });
    t.device = member(r, "device", [](const Json &v) { return readText(v); });
    // The key must be there even for a turn without a grade: turnJson writes null then, and a
    // missing key means a damaged line. The same holds for "selfRate".
    t.grade = member(r, "grade", [](const Json &v) -> std::optional<std::string> {
        if (v.is_null())
            return std::nullopt;
        return readText(v);
    });
    t.selfRate = member(r, "selfRate", [](const Json &v) -> std::optional<std::int64_t> {
        if (v.is_null())
            return std::nullopt;
        return inRange(v, 1, 5);
    });
    return t;
}

// The members every header has, the older writer's included.
void readCommon(const FieldReader &r, Header &h) {
    h.id = member(r, "id", batchId);
    h.store = member(r, "store", [](const Json &v) { return readText(v); });
    h.at = member(r, "at", foundation::json::readInt64);
    h.carries = member(r, "carries", [](const Json &v) {
        if (!v.is_array())
            foundation::json::failValue(v, "an array");
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // One bad id refuses the whole header; its index and then the key are added to the
            // error on the way out.
            try {
                ids.push_back(batchId(v[i]));
            } catch (const ReadError &e) {
                throw e.within(i);
            }
        }
        return ids;
    });
}

Header readHeader(const Json &j) {
    const FieldReader r(j);
    Header h;
    readCommon(r, h);
    h.parts = member(r, "parts", [](const Json &v) { return count(v, kMaxParts); });
    h.turns = member(r, "turns", [](const Json &v) { return count(v, kMaxTurns); });
    // The writer leaves "lost" out when it is zero, so its absence is no damage and h.lost stays
    // 0.
    if (r.find("lost"))
        h.lost = member(r, "lost", [](const Json &v) { return count(v, kMaxTurns); });
    return h;
}

// The characters that end a token outside a text.
constexpr std::array<bool, 256> kBetweenTokens = [] {
    std::array<bool, 256> between{};
    // The line feed is not among them because read has already cut the text there.
    for (const unsigned char c : std::string_view(",:[]{} \t\r"))
        between[c] = true;
    return between;
}();

// Whether `line` holds a token (a text, a number, a word) longer than `most` bytes. The writer
// writes none, and the parse of one cannot be stopped midway: such a line is refused unparsed.
// Asks `stopped` every MiB (a stop refuses it too).
bool tokenLongerThan(std::string_view line, std::size_t most,
                     const std::function<bool()> &stopped) {
    // A line this short cannot hold a longer token, which spares it the scan.
    if (line.size() <= most)
        return false;
    std::size_t run = 0;
    bool inText = false, escaped = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The mask is zero at each multiple of 1,048,576; the test of i skips the call at the very
        // start.
        if ((i & 0xfffff) == 0 && i && stopped && stopped())
            return true;
        const char c = line[i];
        if (inText) {
            if (escaped) {
                // The byte after a backslash is passed over unexamined, so an escaped quote does
                // not end the text.
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inText = false;
                run = 0;
                continue;
            }
        } else if (c == '"') {
            inText = true;
            run = 0;
            continue;
        } else if (kBetweenTokens[static_cast<unsigned char>(c)]) {
            run = 0;
            continue;
        }
        // Separators inside a text count towards its length. With a limit of 4, "ab,cd" in quotes
        // reaches 5 and is refused, while 12,345 outside quotes makes runs of 2 and 3 and passes.
        if (++run > most)
            return true;
    }
    return false;
}

// Nothing the writer writes is nested this deep, nor has a token this long.
constexpr std::size_t kDepth = 32;
constexpr std::size_t kLongestToken = std::size_t(1) << 20;

Json object(std::string_view line, const std::function<bool()> &stopped) {
    // The length is checked before the parser sees the line. A stop during the scan throws here
    // too, so callers see it as a line that failed.
    if (tokenLongerThan(line, kLongestToken, stopped))
        throw ReadError("a token longer than " + std::to_string(kLongestToken) + " bytes");
    Json j = foundation::json::parse(line, kDepth, stopped);
    if (!j.is_object())
        throw ReadError("not an object");
    return j;
}

bool blank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

QString prefix(const std::string &storePath) {
    return QStringLiteral("unsaved-") + storeDigest(storePath) + QLatin1Char('-');
}

QString fileName(const std::string &storePath, const std::string &id) {
    return prefix(storePath) + QString::fromStdString(id) + QLatin1String(kSuffix);
}

QString roomName(const std::string &storePath) {
    return QStringLiteral("room-") + storeDigest(storePath);
}

// An id holds no dot, so the first dot after the prefix marks where the number of turns begins
// when the name is taken apart again.
QString noteName(const std::string &storePath, const std::string &id, std::size_t turns) {
    return prefix(storePath) + QString::fromStdString(id) + QLatin1Char('.') +
           QString::number(turns) + QLatin1String(kNoteSuffix);
}

std::string newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

bool isId(std::string_view id) {
    if (id.size() != 36)
        return false;
    // The dashes leave groups of 8, 4, 4, 4 and 12 digits. Only digits, a to f and dashes pass, so
    // an id put into a file name cannot add a path separator or a dot.
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

nlohmann::ordered_json turnJson(const apptypes::AttemptRecord &t) {
    nlohmann::ordered_json j{{"itemRef", t.itemRef},
                             {"step", t.step},
                             {"atMs", number(t.atMs)},
                             {"hint", t.hint},
                             {"errs", t.errs},
                             {"skipped", t.skipped},
                             {"typingMs", number(t.typingMs)},
                             {"configVersion", t.configVersion},
                             {"device", t.device}};
    j["grade"] = t.grade ? nlohmann::ordered_json(*t.grade) : nlohmann::ordered_json(nullptr);
    j["selfRate"] =
        t.selfRate ? nlohmann::ordered_json(*t.selfRate) : nlohmann::ordered_json(nullptr);
    return j;
}

// Equal turns give equal lines, because the keys have a fixed order and NaN is written as text.
// readSideFiles relies on this to compare turns whose time is not finite.
std::string turnLine(const apptypes::AttemptRecord &t) {
    return line(nlohmann::ordered_json{{"turn", turnJson(t)}});
}

std::string partLine(const localdb::SavePatch &part) {
    return line(nlohmann::ordered_json{{"part", part.json()}});
}

std::string text(Header h, const std::vector<std::string> &parts,
                 const std::vector<std::string> &turns, std::size_t kept) {
    // The counts the caller left in the header are overwritten. With 10 turns and a kept of 7 it
    // says 7 turns and 3 lost. A kept above the number of turns would wrap the subtraction and
    // index past the end.
    h.parts = parts.size();
    h.turns = kept;
    h.lost = turns.size() - kept;
    nlohmann::ordered_json header{{"id", h.id},           {"store", h.store}, {"at", h.at},
                                  {"carries", h.carries}, {"parts", h.parts}, {"turns", h.turns}};
    if (h.lost)
        header["lost"] = h.lost;
    std::string out = line(header);
    // Lines are joined as they are, so each must already end in its line feed, as partLine and
    // turnLine make them.
    for (const std::string &part : parts)
        out += part;
    for (std::size_t i = 0; i < kept; ++i)
        out += turns[i];
    return out;
}

std::optional<Header> storeHeader(std::string_view first, const std::string &storePath) {
    try {
        const Json j = object(first, {});
        // An older writer's file has "patch" in its first line and so gives none here, although
        // read accepts it.
        if (j.contains("turn") || j.contains("part") || j.contains("patch"))
            return std::nullopt;
        Header h = readHeader(j);
        if (h.store != storePath)
            return std::nullopt;
        return h;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool Read::complete() const {
    // An uncounted loss is an empty optional, which does not equal 0, so it makes the file
    // incomplete. The header's own "lost" plays no part: those turns were never written.
    return header && !otherStore && !badLines && parts == header->parts && lostTurns() == 0;
}

// If the header says 10 turns, 7 read and 1 repeated make 8 lines, so 2 are lost. With 9 read and
// 3 repeated there are 12 lines, and as 9 fits within 10 the answer is 0, provided no line was
// bad.
std::optional<std::size_t> Read::lostTurns() const {
    if (!header || parts > header->parts)
        return std::nullopt;
    // A turn the writer wrote twice is stored once: its second line is no loss.
    const std::size_t lines = turns.size() + repeated;
    if (lines <= header->turns)
        return header->turns - lines;
    // More lines than were written: a copy repeated some; what read is all there was.
    if (turns.size() <= header->turns && !badLines)
        return 0;
    return std::nullopt;
}

Read read(std::string_view text, const std::string &storePath,
          const std::function<bool()> &stopped) {
    Read f;
    // Turns already read, by item, step and time (a time that is not finite is never the same).
    std::set<std::tuple<std::string, std::string, double>> seen;
    const auto take = [&](apptypes::AttemptRecord t) {
        // The test for a finite time must come first: NaN is neither less nor greater than another
        // number, so the set would take it for a repeat of a turn with the same item and step.
        if (std::isfinite(t.atMs) && !seen.emplace(t.itemRef, t.step, t.atMs).second) {
            ++f.repeated;
            return;
        }
        f.turns.push_back(std::move(t));
    };
    // The headers read: the first line's, and those of the later batches written after it.
    std::vector<Header> headers;
    bool first = true;
    while (!text.empty()) {
        if (stopped && stopped())
            return f;
        // Without a line feed find gives npos, the largest value, and min makes it the rest of the
        // text. For a last line "cd" end is 2, and the second min removes 2 bytes, not 3.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view one = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // A first line is never skipped here, so a file of nothing but blanks counts as one bad
        // line.
        if (text.empty() && !first && blank(one))
            break; // the room's blanks after the last line
        // The flag is cleared before anything can throw, so a damaged first line still uses up the
        // first place and the second line is not taken for it.
        const bool wasFirst = std::exchange(first, false);
        try {
            const Json j = object(one, stopped);
            if (const auto t = j.find("turn"); t != j.end()) {
                take(readTurn(*t));
            } else if (const auto p = j.find("part"); p != j.end()) {
                f.patch.merge(localdb::SavePatch::fromJson(*p));
                // Counted only after the part has been read and merged; one that throws is a bad
                // line instead.
                ++f.parts;
            } else if (wasFirst && j.contains("patch")) {
                // An older writer's file: the whole batch in one object.
                const FieldReader r(j);
                Header h;
                readCommon(r, h);
                localdb::SavePatch patch = localdb::SavePatch::fromJson(j.at("patch"));
                const Json &turns = j.at("turns");
                if (!turns.is_array() || turns.size() > kMaxTurns)
                    throw ReadError("turns", "not a list of turns");
                // Everything that can refuse the whole object has run by now, so a refusal leaves
                // the result untouched but for one bad line.
                f.patch = std::move(patch);
                f.parts = 1;
                for (const Json &t : turns) {
                    try {
                        take(readTurn(t));
                    } catch (const std::exception &) {
                        // counted as lost: fewer read than the header says
                    }
                }
                h.parts = 1;
                // The length of the list, not the number that read: of 5 turns with 2 unreadable,
                // lostTurns gives 5 - 3 = 2.
                h.turns = turns.size();
                headers.push_back(std::move(h));
            } else if (wasFirst || !headers.empty()) {
                // A later header counts only once an earlier one has read. If the first line is
                // damaged, those after it are bad lines and the result has no header.
                headers.push_back(readHeader(j));
            } else {
                ++f.badLines;
            }
        } catch (const std::exception &) {
            ++f.badLines;
        }
    }
    // The parts and turns that did read are still handed back; without a header their loss cannot
    // be counted.
    if (headers.empty())
        return f;
    // Later batches extend the ones before them: the last one's id stands for the file, which
    // holds the parts and turns of them all.
    Header h = headers.back();
    // h is a copy of the last header, so its counts are cleared before the loop adds that header
    // again. Batches of 2 parts and 5 turns, then 1 part and 3 turns, give 3 parts and 8 turns.
    h.parts = h.turns = h.lost = 0;
    std::vector<std::string> carries;
    for (const Header &one : headers) {
        h.parts += one.parts;
        h.turns += one.turns;
        h.lost += one.lost;
        // One header that names another store is enough to mark the whole file.
        f.otherStore = f.otherStore || one.store != storePath;
        for (const std::string &id : one.carries)
            if (std::find(carries.begin(), carries.end(), id) == carries.end())
                carries.push_back(id);
        // An earlier batch counts as carried even if no later header lists it, but the file's own
        // id is not added here. If A carries X and B carries A, the result is B carrying X and A,
        // each once.
        if (&one != &headers.back() && one.id != h.id &&
            std::find(carries.begin(), carries.end(), one.id) == carries.end())
            carries.push_back(one.id);
    }
    h.carries = std::move(carries);
    f.header = std::move(h);
    return f;
}

} // namespace app::sidefile
