// What of a series' end is negligible, resolved or noise (detail/tail.hpp):
// the noise level of samples against the error the rounding of their points
// really makes (measured in long double), and the detectors of a plateau of
// noise side by side on the same coefficients, with why they agree or differ.
#include "checks.hpp"

#include <serix/function>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace serix_checks;
using F = serix::Function<double>;

/// The noise level of sin sampled at n points on [a, a + length] against
/// what the points' rounding does to the samples: sin at the computed points
/// minus sin at the exact ones, both in long double (64-bit mantissa, a
/// thousand times finer than the rounding measured), and against the root
/// mean square of the coefficients' tail.
void noise_level_on(double a, double length, double w, int n) {
    const double b = a + length;
    const auto f = [w](serix::ColumnArray<double> x) -> serix::ColumnArray<double> { return (w * x).sin(); };
    const F series(f, a, b, n - 1);
    const serix::ColumnArray<double> points = serix::detail::second_kind_points(n, a, b);
    const long double pi = 3.141592653589793238462643383279502884L;
    long double squares = 0.0L;
    double scale = 0.0;
    for (int j = 0; j < n; ++j) {
        const long double theta = pi * j / (n - 1);
        const long double exact = ((std::cos(theta) + 1.0L) * static_cast<long double>(b - a)) / 2.0L + a;
        const long double error = std::sin(w * static_cast<long double>(points[j])) - std::sin(w * exact);
        squares += error * error;
        scale = std::max(scale, std::abs(std::sin(w * points[j])));
    }
    const double measured = std::sqrt(static_cast<double>(squares / n));
    const serix::detail::SampleNoise noise = serix::detail::sample_noise(series.coef, scale, a, b);
    char what[160];
    std::snprintf(what, sizeof what, "sin(%gx) on [%g, %g + %g], n = %d: value %.3g, measured %.3g", w, a, a, length, n,
                  noise.value, measured);
    // Where the points' rounding dominates the estimate is its mean within a
    // factor of two (a few hundred samples of a uniform error); elsewhere it
    // is an upper bound of what the points contribute.
    if (noise.value > 1e3 * eps * scale)
        check(measured >= noise.value / 2 && measured <= 2 * noise.value, what);
    else
        check(measured <= 2 * noise.value + eps * scale, what);
    // The ceiling lies above the tail's noise: its last quarter (past the
    // function's own decay at these n) is below it, and not by more than
    // the margin's sixteen and the sample term's sixty-four.
    const Eigen::Index quarter = n / 4;
    const double tail = serix::detail::largest_magnitude(series.coef.tail(quarter));
    std::snprintf(what, sizeof what, "sin(%gx) on [%g, %g + %g], n = %d: ceiling %.3g, tail %.3g", w, a, a, length, n,
                  noise.ceiling, tail);
    check(tail <= noise.ceiling && tail >= noise.ceiling / 256, what);
}

/// One row of the detectors' table: the coefficients, the samples' size and
/// the ceiling the automatic order would use, and what each detector says.
struct Row {
    const char *name;
    std::function<double(Eigen::Index, Noise &)> coefficient;
    double ceiling;           // the attempt's noise level (plateau_start)
    bool cut_at_last_attempt; // noise_plateau_length > 0 (samples of size 1)
    bool plateau;             // plateau_start < n
    bool roots_noise;         // noise_level > 0
    Eigen::Index negligible;  // tail_length at relative_tolerance, at least
};

void detectors() {
    const double own = serix::detail::plateau_ceiling; // samples of size 1
    const auto decay = [](Eigen::Index k) { return std::pow(0.7, static_cast<double>(k)); };
    const Row rows[] = {
        // Decay through every level: below the noise, the envelope-based test
        // calls it noise (cut where it crosses the ceiling); the last
        // attempt's cut wants a flat run and root finding a stopped decay.
        {"0.7^k", [&](Eigen::Index k, Noise &) { return decay(k); }, own, false, true, false, 160},
        // Decay into noise at 1e-15: the envelope and root finding see a
        // plateau; the last attempt's cut compares mean squares of the run's
        // halves, and the decay from its ceiling (1.4e-14) down to the noise
        // weighs fifteen times the noise in the first half: not flat.
        {"0.7^k + 1e-15 noise", [&](Eigen::Index k, Noise &r) { return decay(k) + 1e-15 * r(); }, own, false, true,
         true, 160},
        // Noise at 4e-15 outweighs that decay: all three see a plateau.
        {"0.7^k + 4e-15 noise", [&](Eigen::Index k, Noise &r) { return decay(k) + 4e-15 * r(); }, own, true, true, true,
         0},
        // Noise at 1e-13, above the samples' own rounding: sampling keeps it
        // (it is not rounding of samples of size 1), root finding, which has
        // no samples' size and takes 1e-12 of the largest coefficient for it,
        // calls it noise. Issue 28's disagreement, by design.
        {"0.7^k + 1e-13 noise", [&](Eigen::Index k, Noise &r) { return decay(k) + 1e-13 * r(); }, own, false, false,
         true, 0},
        // The same noise on an interval far from the origin, whose points'
        // rounding gives a ceiling of 1e-12: a plateau for the automatic order.
        {"0.7^k + 1e-13 noise, far", [&](Eigen::Index k, Noise &r) { return decay(k) + 1e-13 * r(); }, 1e-12, false,
         true, true, 0},
        // Spiky noise (a special function's): 1e-16 with a spike of 4e-14
        // every 37 coefficients. The negligible test stops at the last spike;
        // the envelope sees the run as one plateau below the ceiling of a far
        // interval (1e-13), and root finding too; the last attempt's cut sees
        // the spikes above its ceiling.
        {"spiky noise", [&](Eigen::Index k, Noise &r) { return decay(k) + (k % 37 == 36 ? 4e-14 : 1e-16 * r()); },
         1e-13, false, true, true, 0},
        // A genuine tail of 8e-14 above the noise (1e-16), over the last third:
        // the envelope is above the ceiling (2e-14) there, no plateau.
        {"genuine tail of 8e-14", [&](Eigen::Index k, Noise &r) { return decay(k) + (k >= 170 ? 8e-14 : 1e-16 * r()); },
         2e-14, false, false, true, 0},
    };
    const Eigen::Index n = 256;
    for (const Row &row : rows) {
        Noise r{42};
        serix::Vector<double> c(n);
        for (Eigen::Index k = 0; k < n; ++k)
            c[k] = row.coefficient(k, r);
        const Eigen::Index cut = serix::detail::noise_plateau_length(c, 1.0);
        const Eigen::Index start = serix::detail::plateau_start(c, row.ceiling);
        const double level = serix::detail::noise_level(c);
        const Eigen::Index negligible = serix::detail::tail_length(c, serix::relative_tolerance);
        const std::string name = row.name;
        check((cut > 0) == row.cut_at_last_attempt, name + ": noise_plateau_length " + std::to_string(cut));
        check((start < n) == row.plateau, name + ": plateau_start " + std::to_string(start));
        check((level > 0) == row.roots_noise, name + ": noise_level " + std::to_string(level));
        check(negligible >= row.negligible, name + ": tail_length " + std::to_string(negligible));
        if (start < n) {
            // The plateau begins at the envelope's elbow, at or after its entry
            // into the ceiling: every coefficient from there on is at most the
            // ceiling, and the envelope has stopped falling (the rest of the
            // run to j2 stays within the noise margin of it).
            const double after = serix::detail::largest_magnitude(c.tail(n - start));
            Eigen::Index entry = n;
            while (entry > 0 && std::abs(c[entry - 1]) <= row.ceiling)
                --entry;
            check(after <= row.ceiling && start >= entry, name + ": plateau start " + std::to_string(start));
            const Eigen::Index j2 = (5 * start + 2) / 4 + 5;
            // (Below the floor, ceiling / noise_margin^2, all is the same noise.)
            const double floor = row.ceiling / (serix::detail::noise_margin * serix::detail::noise_margin);
            if (j2 < n)
                check(std::max(serix::detail::largest_magnitude(c.tail(n - j2)), floor) * serix::detail::noise_margin >=
                          after,
                      name + ": flat after the elbow");
        }
        if (cut > 0 && start < n)
            // Where both cut, the envelope's keeps no less: the last attempt's
            // starts where the run enters the ceiling, the elbow at or after it.
            check(start >= n - cut, name + ": the envelope's cut against the last attempt's");
    }
    // The floor of root finding's pieces: four times the last eighth, capped
    // by the rounding bound it stands for.
    serix::Vector<double> piece = serix::Vector<double>::Constant(64, 1e-15);
    check(serix::detail::restriction_floor(piece, 1.0) == 4e-15, "restriction_floor below the bound");
    check(serix::detail::restriction_floor(piece, 1e-15) == 1e-15, "restriction_floor at the bound");
}

} // namespace

int main() {
    // From the origin to far from it: the points' rounding grows with
    // max(|a|, |b|) / (length / 2) and, at [1e6, 1e6 + 1e-3], is 2e9 eps.
    noise_level_on(-1.0, 2.0, 1.0, 64);
    noise_level_on(0.0, 30.0, 1.0, 64);
    noise_level_on(1e2, 10.0, 1.0, 128);
    noise_level_on(1e4, 10.0, 1.0, 64);
    noise_level_on(1e4, 10.0, 1.0, 1024);
    noise_level_on(-1e5 - 3.0, 6.0, 1.0, 256);
    noise_level_on(1e6, 10.0, 1.0, 256);
    noise_level_on(1e6, 1e-3, 1e3, 64);
    noise_level_on(1e6, 1e-3, 1.0, 32);
    detectors();
    if (failures == 0)
        std::printf("all tail facts hold\n");
    return failures == 0 ? 0 : 1;
}
