// Reading the room state message straight from the JSON parser's events, without building a
// document first: a room pushes a state after every key of every player, so this runs often.
// The rules are those of Foundation/JsonRead.h: all or nothing, repeated keys refused, booleans
// only from booleans, integers from integral numbers, unknown keys ignored.
// Beyond its types a message must keep to the room: `n` not negative, `i` inside 0..n-1 while a
// chunk is counted down, typed or just done (0 when `n` is 0; 0..n in the lobby and on the
// podium). `rank` and `prev` are only shown: any integer reads, and the views clamp them.

#include "KQCompete/RoomState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace kqcompete {

namespace {

using foundation::json::Json;
using foundation::json::ReadError;

// Members of the message and of a player, by their bit in the "seen" masks.
enum TopKey : unsigned { kNow, kPhase, kTitle, kI, kN, kText, kEndsAt, kPlayers, kTopKeys };
// Must list the names in the order of TopKey: the index found here is used as the enum value and
// as the bit in topSeen_.
constexpr std::array<std::string_view, kTopKeys> kTopNames{"now", "phase", "title",  "i",
                                                           "n",   "text",  "endsAt", "players"};
// Eight keys give 255; taking out bit 5 for `text` leaves 223, so `text` is the one member that
// may be absent.
constexpr unsigned kTopRequired = ((1u << kTopKeys) - 1) & ~(1u << kText);

// The order must match kPlayerNames below, since an index into that array is read back as one of
// these values.
enum PlayerKey : unsigned {
    kPid,
    kName,
    kHost,
    kOnline,
    kPlaying,
    kScore,
    kLast,
    kStreak,
    kPos,
    kRank,
    kPrev,
    kDone,
    kCheat,
    kPlayerKeys
};
constexpr std::array<std::string_view, kPlayerKeys> kPlayerNames{
    "pid",    "name", "host", "online", "playing", "score", "last",
    "streak", "pos",  "rank", "prev",   "done",    "cheat"};
// All 13 members are required, which makes the mask 8191.
constexpr unsigned kPlayerRequired = (1u << kPlayerKeys) - 1;

// Gives -1 for a name that is not in the list; the reader takes that to mean an unknown member and
// ignores its value.
template <std::size_t N>
int indexOf(const std::array<std::string_view, N> &names, std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == key)
            return int(i);
    return -1;
}

// One scalar as the parser hands it over.
struct Scalar {
    enum class Kind { null, boolean, integer, unsignedInteger, floating, string } kind;
    bool b = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    // Points at the parser's own string, so it is good only during the callback that delivered it.
    std::string *s = nullptr;

    // The three number kinds share one name, because the sender of a message sees only JSON
    // numbers.
    const char *typeName() const {
        switch (kind) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return "boolean";
        case Kind::string:
            return "string";
        default:
            return "number";
        }
    }
    // Throws with an empty path, as a scalar does not know which member it belongs to;
    // Reader::scalar catches the error and adds the path.
    [[noreturn]] void fail(std::string_view expected) const {
        throw ReadError({}, "expected " + std::string(expected) + ", got " + typeName());
    }
    bool toBool() const {
        if (kind != Kind::boolean)
            fail("a boolean");
        return b;
    }
    double toDouble() const {
        switch (kind) {
        case Kind::integer:
            return double(i);
        case Kind::unsignedInteger:
            return double(u);
        case Kind::floating:
            return d;
        default:
            fail("a number");
        }
    }
    // The parser reports a non-negative whole number as unsigned, so an ordinary score of 5 comes
    // through that case and must fit the signed range. A float passes when it has no fraction: 3.0
    // gives 3.
    std::int64_t toInt() const {
        switch (kind) {
        case Kind::integer:
            return i;
        case Kind::unsignedInteger:
            if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                fail("an integer in range");
            return std::int64_t(u);
        case Kind::floating:
            // 2^63 is the first double past the range.
            if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return std::int64_t(d);
            // Tells the two failures apart: 1e30 is whole but too large, while 3.5 is no integer
            // at all.
            fail(d == std::trunc(d) ? "an integer in range" : "an integer");
        default:
            fail("an integer");
        }
    }
    // Moves the text out of the parser's buffer to save a copy, so it may be called once for each
    // scalar.
    std::string toString() const {
        if (kind != Kind::string)
            fail("a string");
        return std::move(*s);
    }
};

// Event handler for the parser. at_ goes from start to top, from top to players and back, and from
// players to player and back for each entry, then to done at the last brace. Each callback either
// returns true or throws ReadError, so parsing ends at the first fault. Values go straight into
// out_, which therefore holds a partial state after a throw.
class Reader {
public:
    explicit Reader(RoomState &out) : out_(out) {}

    bool null() { return scalar({Scalar::Kind::null}); }
    bool boolean(bool v) {
        Scalar s{Scalar::Kind::boolean};
        s.b = v;
        return scalar(s);
    }
    bool number_integer(Json::number_integer_t v) {
        Scalar s{Scalar::Kind::integer};
        s.i = v;
        return scalar(s);
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        Scalar s{Scalar::Kind::unsignedInteger};
        s.u = v;
        return scalar(s);
    }
    bool number_float(Json::number_float_t v, const std::string &) {
        Scalar s{Scalar::Kind::floating};
        s.d = v;
        return scalar(s);
    }
    bool string(std::string &v) {
        Scalar s{Scalar::Kind::string};
        s.s = &v;
        return scalar(s);
    }
    // JSON text has no binary values, but the parser's interface demands this callback.
    bool binary(Json::binary_t &) { throw ReadError({}, "unexpected binary value"); }

    bool start_object(std::size_t) {
        // Inside an unknown member's value only the depth is counted, yet a key list is still
        // opened, so that repeated keys are refused there too.
        if (skip_ > 0) {
            ++skip_;
            openKeys();
            return true;
        }
        switch (at_) {
        case At::start:
            at_ = At::top;
            openKeys();
            return true;
        case At::players:
            at_ = At::player;
            // The entry is added before its members are read: player values are written to
            // players.back(), and error paths take their index from the list's size. The seen mask
            // starts again at 0, or members of the previous player would hide missing ones in this
            // one.
            out_.players.emplace_back();
            playerSeen_ = 0;
            openKeys();
            return true;
        default:
            return nested("an object");
        }
    }
    bool end_object() {
        // Comes before the test of skip_ because start_object opens a key list for skipped objects
        // as well.
        closeKeys();
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        if (at_ == At::player) {
            // Names the first missing member in enum order: a first player with nothing but `pid`
            // is reported as "players[0].name".
            if (const unsigned missing = kPlayerRequired & ~playerSeen_)
                throw ReadError(playerPath(kPlayerNames[firstBit(missing)]), "missing");
            at_ = At::players;
        } else if (at_ == At::top) {
            if (const unsigned missing = kTopRequired & ~topSeen_)
                throw ReadError(std::string(kTopNames[firstBit(missing)]), "missing");
            // Has to wait for the closing brace, since `phase`, `i` and `n` may arrive in any
            // order.
            checkChunks();
            at_ = At::done;
        }
        return true;
    }
    // Arrays have no keys of their own, so unlike start_object this opens no key list, and
    // end_array closes none.
    bool start_array(std::size_t) {
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        if (at_ == At::top && key_ == kPlayers) {
            at_ = At::players;
            return true;
        }
        return nested("an array");
    }
    bool end_array() {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        // key_ may still hold a player's member here. That does no harm, as the parser reports the
        // next top-level key before its value.
        at_ = At::top; // only the players' array is ever entered
        return true;
    }
    bool key(std::string &name) {
        // Compares with the keys already met in the innermost open object. Unknown names are
        // recorded as well, so repeating one of them also rejects the message.
        if (std::find(keys_[depth_ - 1].begin(), keys_[depth_ - 1].end(), name) !=
            keys_[depth_ - 1].end())
            throw ReadError(skip_ > 0 ? name : pathOf(name), "repeated key");
        keys_[depth_ - 1].push_back(name);
        if (skip_ > 0)
            return true;
        if (at_ == At::top) {
            key_ = indexOf(kTopNames, name);
            // The test for -1 must come before the shift, which is undefined for a negative count.
            if (key_ >= 0)
                topSeen_ |= 1u << key_;
        } else {
            key_ = indexOf(kPlayerNames, name);
            if (key_ >= 0)
                playerSeen_ |= 1u << key_;
        }
        return true;
    }
    // Turns the parser's syntax errors into ReadError, so that they leave by the same way as the
    // reader's own.
    template <class E> bool parse_error(std::size_t, const std::string &, const E &e) {
        throw ReadError({}, e.what());
    }

private:
    enum class At { start, top, players, player, done };

    // The mask must not be 0, or the loop would run past its last bit. For binary 1010 the result
    // is 1.
    static unsigned firstBit(unsigned mask) {
        unsigned i = 0;
        while (!(mask & (1u << i)))
            ++i;
        return i;
    }

    // A chunk that is counted down, typed or just done lies inside the race (0 in a race without
    // chunks); in the lobby and on the podium the index may also stand at the race's end, every
    // chunk done.
    void checkChunks() const {
        if (out_.n < 0)
            throw ReadError("n", "expected 0 or more chunks");
        using Phase = RoomState::Phase;
        // With `n` 5 the index may be 0 to 5 here, but 0 to 4 in the other phases. With `n` 0 both
        // ranges shrink to 0, which is why the other branch uses max.
        if (out_.phase == Phase::lobby || out_.phase == Phase::podium) {
            if (out_.i < 0 || out_.i > out_.n)
                throw ReadError("i", "expected a chunk from 0 to n");
        } else if (out_.i < 0 || out_.i > std::max<std::int64_t>(out_.n - 1, 0)) {
            throw ReadError("i", "expected a chunk from 0 to n - 1");
        }
    }

    std::string playerPath(std::string_view key) const {
        return "players[" + std::to_string(out_.players.size() - 1) + "]." + std::string(key);
    }
    std::string pathOf(std::string_view key) const {
        return at_ == At::player ? playerPath(key) : std::string(key);
    }
    // Among the players a faulty element has no entry yet, so its index is the current size: a
    // number after one good player is "players[1]". Anywhere else key_ must not be -1, as it
    // indexes the name tables; values of unknown members raise no error and so never get here.
    std::string currentPath() const {
        if (at_ == At::players)
            return "players[" + std::to_string(out_.players.size()) + "]";
        const bool player = at_ == At::player;
        const std::string_view name =
            player ? kPlayerNames[std::size_t(key_)] : kTopNames[std::size_t(key_)];
        return pathOf(name);
    }

    // An object or array where the member is known and wants something else, or an unknown
    // member's value, which is passed over.
    bool nested(const char *what) {
        if ((at_ == At::top || at_ == At::player) && key_ < 0) {
            skip_ = 1;
            // end_object will close a key list but end_array will not, so one is opened for an
            // object alone.
            if (std::string_view(what) == "an object")
                openKeys();
            return true;
        }
        if (at_ == At::start)
            throw ReadError({}, std::string("expected an object, got ") +
                                    (std::string_view(what) == "an array" ? "array" : "object"));
        // Skipping three characters drops the article: "an object" becomes "object".
        throw ReadError(currentPath(), std::string("unexpected ") + (what + 3));
    }

    bool scalar(const Scalar &v) {
        if (skip_ > 0)
            return true;
        try {
            switch (at_) {
            case At::top:
                top(v);
                return true;
            case At::player:
                player(v, out_.players.back());
                return true;
            case At::players:
                v.fail("an object");
            default:
                v.fail("an object");
            }
        } catch (const ReadError &e) {
            // An error that already has a path is passed on as it is; the others come from Scalar
            // or the phase lookup and get the path of the current member.
            if (!e.path().empty())
                throw;
            throw ReadError(at_ == At::start ? std::string() : currentPath(), e.why());
        }
    }

    void top(const Scalar &v) {
        switch (key_) {
        case kNow:
            out_.now = v.toDouble();
            break;
        case kPhase: {
            const std::string name = v.toString();
            const auto found = std::find_if(kRoomPhases.begin(), kRoomPhases.end(),
                                            [&](const auto &c) { return c.name == name; });
            if (found == kRoomPhases.end())
                throw ReadError({}, "unknown value \"" + name + "\"");
            out_.phase = found->value;
            break;
        }
        case kTitle:
            out_.title = v.toString();
            break;
        case kI:
            out_.i = v.toInt();
            break;
        case kN:
            out_.n = v.toInt();
            break;
        case kText:
            // A null `text` reads the same as one left out: there is no chunk to type.
            if (v.kind == Scalar::Kind::null)
                out_.text.reset();
            else
                out_.text = v.toString();
            break;
        case kEndsAt:
            out_.endsAt = v.toDouble();
            break;
        case kPlayers:
            // fail does not return, so control cannot fall into the next case.
            v.fail("an array");
        default:
            break; // an unknown member
        }
    }

    void player(const Scalar &v, RoomState::Player &p) {
        switch (key_) {
        case kPid:
            p.pid = v.toString();
            break;
        case kName:
            p.name = v.toString();
            break;
        case kHost:
            p.host = v.toBool();
            break;
        case kOnline:
            p.online = v.toBool();
            break;
        case kPlaying:
            p.playing = v.toBool();
            break;
        case kScore:
            p.score = v.toInt();
            break;
        case kLast:
            p.last = v.toInt();
            break;
        case kStreak:
            p.streak = v.toInt();
            break;
        case kPos:
            p.pos = v.toInt();
            break;
        case kRank:
            p.rank = v.toInt();
            break;
        case kPrev:
            p.prev = v.toInt();
            break;
        case kDone:
            p.done = v.toBool();
            break;
        case kCheat:
            p.cheat = v.toBool();
            break;
        default:
            break; // an unknown member
        }
    }

    // The keys of each open object, innermost at depth_ - 1; the lists are reused.
    void openKeys() {
        // Lists are added when the nesting gets deeper than before and are otherwise cleared and
        // used again, which spares allocations for each player.
        if (depth_ == keys_.size())
            keys_.emplace_back();
        keys_[depth_++].clear();
    }
    void closeKeys() { --depth_; }

    RoomState &out_;
    At at_ = At::start;
    // Index of the member whose value comes next, in kTopNames or kPlayerNames depending on at_;
    // -1 for an unknown one.
    int key_ = -1;
    unsigned topSeen_ = 0;
    unsigned playerSeen_ = 0;
    int skip_ = 0; // depth inside an unknown member's value
    std::vector<std::vector<std::string>> keys_;
    std::size_t depth_ = 0;
};

} // namespace

// The reader fills a local state that is returned only when parsing ends without a throw, so a
// caller never gets a half-read message.
foundation::Result<RoomState> decodeRoomState(std::string_view text) {
    RoomState state;
    Reader reader(state);
    try {
        foundation::json::refuseNul(text);
        Json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const ReadError &e) {
        // ReadError and the library's own exceptions both end up as the same Error type, so
        // callers have one kind of failure to handle.
        return tl::unexpected<foundation::Error>(e.toError());
    } catch (const nlohmann::json::exception &e) {
        return tl::unexpected<foundation::Error>(ReadError({}, e.what()).toError());
    }
    return state;
}

} // namespace kqcompete
