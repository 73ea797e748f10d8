/*
 * Parses JSON text into a tree that remembers repeated keys, and lets readers walk it with errors
 * that name the place. JsonDocument::parse feeds parser events to a builder, which fills the
 * document's root and its notes on repeated keys. JsonNode links each value to its parent for the
 * path, and ObjectReader looks up members. A repeated key is an error only when it is looked up or
 * when reject_repeated_keys is called.
 */
#include "qw/json_reader.h"

#include "json_syntax.h"

#include <algorithm>

namespace qw {

// Builds the tree from the parser's events so that repeated keys can be noted per object
// (nlohmann's own parser silently keeps the last one).
struct JsonDocumentBuilder {
    JsonDocument &doc;
    // Containers not yet closed, innermost last. The pointers stay valid because an array grows
    // only while it is the innermost one, when none of its own elements is open.
    std::vector<Json *> open;
    Json *slot = nullptr; // the object member the next value goes into

    // Stores a value as the root, as the next array element or in the member chosen by key(), and
    // returns its final address, which container() needs in order to fill it later.
    Json *place(Json &&v) {
        if (open.empty()) {
            doc.root_ = std::move(v);
            return &doc.root_;
        }
        Json *parent = open.back();
        if (parent->is_array()) {
            auto &arr = parent->get_ref<Json::array_t &>();
            arr.push_back(std::move(v));
            return &arr.back();
        }
        *slot = std::move(v);
        return slot;
    }

    bool scalar(Json &&v) {
        place(std::move(v));
        return true;
    }

    // The parser limits the depth, so `open` never grows past JsonDocument::max_depth.
    bool container(Json &&v) {
        open.push_back(place(std::move(v)));
        return true;
    }

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool v) { return scalar(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v)); }
    bool number_float(Json::number_float_t v, std::string_view) { return scalar(Json(v)); }
    bool string(std::string &v) { return scalar(Json(std::move(v))); }
    bool start_object(std::size_t) { return container(Json::object()); }
    bool start_array(std::size_t) { return container(Json::array()); }
    bool end_object() {
        open.pop_back();
        return true;
    }
    bool end_array() {
        open.pop_back();
        return true;
    }

    bool key(std::string &k) {
        auto &obj = open.back()->get_ref<Json::object_t &>();
        // try_emplace leaves k untouched when the key is already there.
        auto [it, inserted] = obj.try_emplace(std::move(k));
        if (inserted) {
            slot = &it->second;
            return true;
        }
        // The address of the object's map is the lookup key. It stays the same when the Json
        // owning the map is moved, so the notes still hold once the document is returned.
        auto &keys = doc.repeated_[&obj];
        // A key given three times is noted once.
        if (std::find(keys.begin(), keys.end(), k) == keys.end())
            keys.push_back(k);
        // The old value is kept alive because objects inside it may have notes in repeated_; once
        // freed, their addresses could be reused by a later object, which would then inherit those
        // notes.
        doc.replaced_.push_back(std::move(it->second));
        it->second = Json();
        slot = &it->second;
        return true;
    }
};

JsonDocument JsonDocument::parse(std::string_view text) {
    JsonDocument doc;
    JsonDocumentBuilder builder{doc, {}};
    try {
        // The builder never stops the parse: only bad text ends it early, by throwing.
        detail::JsonSyntax<JsonDocumentBuilder> parser(text, builder, max_depth);
        parser.run();
    } catch (const detail::JsonSyntaxError &e) {
        throw CoreError::json(e.message);
    }
    return doc;
}

// Empty text counts as valid. ASCII bytes are stepped over singly; for others a sequence length of
// 0 means malformed.
bool is_utf8(std::string_view text) {
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = detail::utf8_sequence_length(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

JsonNode JsonDocument::root() const {
    return JsonNode(*this, root_);
}

// Null when the object has no repeated keys or the value is not an object. The list belongs to the
// document.
const std::vector<std::string> *JsonDocument::repeated_keys(const Json &object) const {
    if (repeated_.empty() || !object.is_object())
        return nullptr;
    auto it = repeated_.find(&object.get_ref<const Json::object_t &>());
    return it == repeated_.end() ? nullptr : &it->second;
}

namespace {

// Depth-first, members in key order.
void reject_repeated_below(const JsonNode &node) {
    // Child nodes are temporaries that refer to their parent, which works because each parent
    // stays on the stack during the recursion.
    const Json &v = node.value();
    if (v.is_object()) {
        ObjectReader(node).reject_repeated_keys();
        for (const auto &[key, member] : v.get_ref<const Json::object_t &>())
            reject_repeated_below(node.member(key, member));
    } else if (v.is_array()) {
        node.for_each_element([](const JsonNode &e) { reject_repeated_below(e); });
    }
}

} // namespace

// The tree is walked only if something was repeated; the error names the first such object met in
// the walk, not the first in the text.
void JsonDocument::reject_repeated_keys() const {
    if (!repeated_.empty())
        reject_repeated_below(root());
}

namespace {

// Chooses between the two path forms: "a1" can follow a dot, while "1a", an empty key or one with
// non-ASCII letters needs brackets and quotes.
bool is_identifier(std::string_view key) {
    if (key.empty())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (!alpha && !(digit && i > 0))
            return false;
    }
    return true;
}

const char *kind_of(const Json &v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer";
    case Json::value_t::number_float:
        return "float";
    case Json::value_t::string:
        return "string";
    case Json::value_t::array:
        return "array";
    case Json::value_t::object:
        return "object";
    default:
        return "value";
    }
}

} // namespace

// Recurses to the root first so that the parts come out from left to right, as in $.steps[2]["a
// b"].
void JsonNode::append_path(std::string &out) const {
    if (parent_ == nullptr) {
        out += '$';
        return;
    }
    parent_->append_path(out);
    if (!has_key_) {
        out += '[';
        out += std::to_string(index_);
        out += ']';
    } else if (is_identifier(key_)) {
        out += '.';
        out += key_;
    } else {
        out += '[';
        // dump() adds the quotes and escapes quotes and control characters in the key.
        out += Json(std::string(key_)).dump();
        out += ']';
    }
}

std::string JsonNode::path() const {
    std::string out;
    append_path(out);
    return out;
}

// The path is built only here, on failure, so successful reads do not pay for it.
void JsonNode::fail(std::string_view message) const {
    throw CoreError::json(std::string(message) + " at " + path());
}

// Uses the detail as it stands, with no path added.
void JsonNode::reject(std::string detail) {
    throw CoreError::json(std::move(detail));
}

void JsonNode::wrong_type(std::string_view what) const {
    fail("expected " + std::string(what) + ", found " + kind_of(*value_));
}

ObjectReader::ObjectReader(const JsonNode &node) : node_(node) {
    if (!node.value().is_object())
        node.wrong_type("an object");
    object_ = &node.value().get_ref<const Json::object_t &>();
    repeated_ = node.document().repeated_keys(node.value());
}

// Names only the first repeated key, in the order in which the repeats occurred in the text.
void ObjectReader::reject_repeated_keys() const {
    if (repeated_ && !repeated_->empty())
        node_.fail("field \"" + repeated_->front() + "\" given twice");
}

// Null means absent. Only the requested key is checked for repetition, so repeated keys that no
// reader asks for pass unnoticed.
const Json *ObjectReader::find(std::string_view key) const {
    auto it = object_->find(key);
    if (it == object_->end())
        return nullptr;
    if (repeated_ != nullptr &&
        std::find(repeated_->begin(), repeated_->end(), key) != repeated_->end())
        node_.fail("field \"" + std::string(key) + "\" given twice");
    return &it->second;
}

} // namespace qw
