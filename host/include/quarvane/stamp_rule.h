#pragma once

// When a file's stamp tells its bytes: see FileHandle::Stamp.

#include <cstdint>

namespace quarvane {

// Whether a file whose change time is `changed` (nanoseconds since 1970), as a look at
// the moment `asked` found it, might keep that change time through a change made just
// after: the kernel stamps files from a clock that moves `tick` nanoseconds at a time,
// and a file system that keeps whole seconds only (`wholeSeconds`) from one that moves
// by up to two.
constexpr bool MayChangeUnstamped(std::int64_t changed, bool wholeSeconds, std::int64_t asked,
                                  std::int64_t tick) {
    const std::int64_t window = wholeSeconds ? 2'000'000'000 : tick;
    return changed > asked - window;
}

}  // namespace quarvane
