#pragma once

// The engine's JSON layer: strict reader, canonical writer and named enumerations.

#include "qw/json_enum.h"
#include "qw/json_reader.h"
#include "qw/json_writer.h"
