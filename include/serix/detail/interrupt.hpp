// A hook that long operations call between their stages, so that a host can
// abandon them (the Python module raises a pending KeyboardInterrupt from it).
// The library itself knows nothing of the host; without a hook nothing happens.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include <atomic>

namespace serix {

/// Called between the stages of long operations; it may throw to abandon the
/// operation, which then leaves its operands as they were. nullptr removes it.
using interrupt_check = void (*)();

namespace detail {

inline std::atomic<interrupt_check> &interrupt_hook() {
    static std::atomic<interrupt_check> hook{nullptr};
    return hook;
}

inline void check_interrupt() {
    if (const interrupt_check check = interrupt_hook().load(std::memory_order_acquire))
        check();
}

} // namespace detail

/// Installs the hook for the whole process (any thread may call it).
inline void set_interrupt_check(interrupt_check check) {
    detail::interrupt_hook().store(check, std::memory_order_release);
}

} // namespace serix
