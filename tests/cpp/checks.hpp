// What the C++ checks share: a count of failed checks, each reported as it
// fails, the machine epsilon, and a pseudo-random sequence that is the same
// on every machine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace serix_checks {

inline int failures = 0;

inline constexpr double eps = std::numeric_limits<double>::epsilon();

inline void check(bool ok, const std::string &what) {
    if (!ok) {
        std::printf("FAILED %s\n", what.c_str());
        ++failures;
    }
}

/// Uniform on [-1, 1] from a fixed linear congruential sequence.
struct Noise {
    std::uint64_t state;
    double operator()() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1.0p-52 - 1.0;
    }
};

} // namespace serix_checks
