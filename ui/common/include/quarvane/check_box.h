#pragma once

// The window's two check boxes hold a value of the settings: 0 clear, 1 ticked,
// 2 greyed. A face names its toolkit's three states; the rules are these, once.

#include <cstdint>

#include "quarvane/settings.h"

namespace quarvane {

template <class State>
struct CheckStates {
    State clear;
    State ticked;
    State greyed;

    std::int16_t ValueOf(State state) const {
        return state == ticked ? kCheckTicked : state == greyed ? kCheckGreyed : kCheckClear;
    }
    // Any value but 1 and 2 shows a clear box.
    State StateOf(std::int16_t value) const {
        return value == kCheckTicked ? ticked : value == kCheckGreyed ? greyed : clear;
    }
    // A click gives ticked or clear: greyed comes only from the settings.
    State Clicked(State state) const { return state == ticked ? clear : ticked; }
};

}  // namespace quarvane
