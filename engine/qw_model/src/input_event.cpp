/*
 * Reads and writes shortcut commands and input events as objects with a "type" and, for some
 * types, a "value". The type decides whether there is a value and whether it is text or a nested
 * command.
 */
#include "qw/input_event.h"

namespace qw {

ShortcutCmd JsonRead<ShortcutCmd>::read(const JsonNode &node) {
    ObjectReader r(node);
    ShortcutCmd c;
    c.type = r.required<ShortcutCmd::Type>("type");
    // Has to follow the type, on which has_payload depends; a "value" given with a type that takes
    // none is not looked at.
    if (c.has_payload())
        c.value = r.required<std::uint8_t>("value");
    return c;
}

void JsonWrite<ShortcutCmd>::write(JsonWriter &w, const ShortcutCmd &c) {
    w.begin_object();
    w.field("type", c.type);
    if (c.has_payload())
        w.field("value", c.value);
    w.end_object();
}

InputEvent JsonRead<InputEvent>::read(const JsonNode &node) {
    ObjectReader r(node);
    InputEvent e;
    e.type = r.required<InputEvent::Type>("type");
    if (e.has_text())
        e.text = r.required<std::string>("value");
    else if (e.type == InputEvent::Type::Shortcut)
        e.shortcut = r.required<ShortcutCmd>("value");
    return e;
}

void JsonWrite<InputEvent>::write(JsonWriter &w, const InputEvent &e) {
    w.begin_object();
    w.field("type", e.type);
    if (e.has_text())
        w.field("value", e.text);
    else if (e.type == InputEvent::Type::Shortcut)
        w.field("value", e.shortcut);
    w.end_object();
}

} // namespace qw
