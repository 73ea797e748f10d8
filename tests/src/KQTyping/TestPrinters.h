/*
 * Prints a Step, Char or Calc when an assertion on it fails; GoogleTest finds these overloads by
 * argument-dependent lookup, so they must stay in the namespace of those types and be declared
 * before the tests use them.
 */
#pragma once
// Readable failure messages for the kit's small result records.

#include <ostream>

#include "KQTyping/Session.h"

namespace kqtyping {

inline void PrintTo(const Step &s, std::ostream *os) {
    switch (s.kind) {
    case Step::Kind::ok:
        *os << "ok(" << s.word.value_or("-") << (s.segDone ? ", segDone)" : ")");
        break;
    case Step::Kind::bad:
        *os << "bad";
        break;
    case Step::Kind::ignored:
        *os << "ignored";
        break;
    }
}

inline void PrintTo(const Char &c, std::ostream *os) {
    *os << "[" << c.c << ":" << c.cls << "]";
}

inline void PrintTo(const Calc &c, std::ostream *os) {
    *os << "wpm " << c.wpm << " acc " << c.acc << " errs " << c.errs << " ms " << c.ms;
}

} // namespace kqtyping
