#pragma once

// The engine's JSON layer: strict reader, canonical writer and named enumerations.

#include "qw/json_enum.h"
#include "qw/json_reader.h"
#include "qw/json_writer.h"

// Declares, inside namespace qw, the JSON reader and writer of record T, to be defined in a
// source file:
//     T JsonRead<T>::read(const JsonNode&) and void JsonWrite<T>::write(JsonWriter&, const T&).
#define QW_JSON_RECORD(T)                                                                          \
    template <> struct JsonRead<T> { static T read(const JsonNode &node); };                       \
    template <> struct JsonWrite<T> { static void write(JsonWriter &w, const T &v); };
