// The discrete Fourier transform used by sampling: the full spectrum
// F_k = sum_m z_m exp(-2 pi i k m / n) of a complex vector of any length.
// A mixed-radix transform (radices 4, 2, 3 and any odd prime, the
// odd ones by the symmetric real-factor butterfly), with Bluestein's chirp
// convolution for lengths whose large prime factors would make the
// butterflies quadratic and Rader's convolution for large primes. The tables that depend only on the length are built
// once per process per length, and the buffers a transform works in are kept
// per thread from one call to the next.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include "../reference_interval.hpp"
#include "../types.hpp"
#include "butterflies.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace serix::detail {

/// exp(-2 pi i r / n) for any r < n, as exp(-2 pi i a B / n) exp(-2 pi i b / n)
/// with r = a B + b and B ~ sqrt(n): about 2 sqrt(n) sines and cosines kept
/// instead of n, for one rounded complex product (a few units in the last
/// place) per root. Each angle is reduced to [-pi, pi] before its sine and
/// cosine are taken.
class unit_root_factors {
public:
    explicit unit_root_factors(Eigen::Index n) : n_(n), step_(1) {
        while (step_ * step_ < n)
            ++step_;
        for (Eigen::Index b = 0; b < step_; ++b)
            fine_.push_back(direct(b));
        for (Eigen::Index first = 0; first < n; first += step_)
            coarse_.push_back(direct(first));
    }

    fft_complex operator()(Eigen::Index r) const { return mul(coarse_[r / step_], fine_[r % step_]); }

private:
    fft_complex direct(Eigen::Index r) const {
        if (2 * r > n_)
            r -= n_;
        const double angle = ((2.0 * pi) * static_cast<double>(r)) / static_cast<double>(n_);
        return fft_complex(std::cos(angle), -std::sin(angle));
    }

    Eigen::Index n_, step_;
    std::vector<fft_complex> fine_, coarse_;
};

/// exp(-2 pi i r / n) for r = 0 .. count - 1 (count <= n), by unit_root_factors.
inline std::vector<fft_complex> unit_roots(Eigen::Index n, Eigen::Index count) {
    const unit_root_factors root(n);
    std::vector<fft_complex> roots(static_cast<std::size_t>(count));
    for (Eigen::Index r = 0; r < count; ++r)
        roots[r] = root(r);
    return roots;
}

/// Calls visit(p) for each prime factor p of n >= 1, ascending, each as often
/// as it divides n, while visit returns true: the one factorisation behind the
/// radices, the costs, the prime tests and Rader's generator. Routes and costs
/// are asked on every transform, so it stores nothing.
template <class Visit>
void for_each_prime_factor(Eigen::Index n, Visit visit) {
    if (n < 1)
        return; // no factors to visit (and 0 would divide by 2 forever)
    for (; n % 2 == 0; n /= 2)
        if (!visit(Eigen::Index(2)))
            return;
    for (Eigen::Index p = 3; p * p <= n; p += 2)
        for (; n % p == 0; n /= p)
            if (!visit(p))
                return;
    if (n > 1)
        visit(n);
}

/// Calls visit(r) for the radices of the mixed-radix transform of length n in
/// the order of its stages: 4 for each pair of factors 2, a 2 for one left
/// over, then the odd primes ascending.
template <class Visit>
void for_each_radix(Eigen::Index n, Visit visit) {
    int twos = 0;
    bool paired = false;
    const auto pair_twos = [&] {
        for (int pair = 0; pair < twos / 2; ++pair)
            visit(Eigen::Index(4));
        if (twos % 2 == 1)
            visit(Eigen::Index(2));
        paired = true;
    };
    for_each_prime_factor(n, [&](Eigen::Index p) {
        if (p == 2) {
            ++twos;
            return true;
        }
        if (!paired)
            pair_twos();
        visit(p);
        return true;
    });
    if (!paired)
        pair_twos();
}

/// The table of type Plan for length n, built by Plan(n) on first use and
/// kept for the process: tables are immutable once built, so threads share
/// them; the lock guards only the map. The memory is bounded: once the kept
/// tables of one type hold plan_cache_budget entries, further lengths get a
/// table of their own for the call.
inline constexpr std::size_t plan_cache_budget = std::size_t(1) << 20;

template <class Plan>
std::shared_ptr<const Plan> cached_plan(Eigen::Index n) {
    static std::mutex mutex;
    static std::map<Eigen::Index, std::shared_ptr<const Plan>> plans;
    static std::size_t entries = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = plans.find(n);
        if (found != plans.end())
            return found->second;
    }
    auto plan = std::make_shared<const Plan>(n); // built outside the lock
    const std::lock_guard<std::mutex> lock(mutex);
    if (entries + plan->size() > plan_cache_budget)
        return plan;
    const auto [kept, inserted] = plans.emplace(n, std::move(plan));
    if (inserted)
        entries += kept->second->size();
    return kept->second;
}

/// exp(-2 pi i r / n) for r < n, kept per length.
struct unit_root_table {
    explicit unit_root_table(Eigen::Index n) : root(unit_roots(n, n)) {}
    std::size_t size() const { return root.size(); }
    std::vector<fft_complex> root;
};

/// exp(-i pi r / n) for r < n, kept per n: the first half of the 2n-th roots
/// of unity, the same values as unit_root_table(2 n) holds there, in half
/// the memory (two megabytes at n = 2^17).
struct half_turn_roots {
    explicit half_turn_roots(Eigen::Index n) : root(unit_roots(2 * n, n)) {}
    std::size_t size() const { return root.size(); }
    std::vector<fft_complex> root;
};

/// The buffers a transform works in, one per role (roles are in use at the
/// same time), kept per thread from call to call: a buffer of 128 KB or more
/// would otherwise be mapped afresh, its pages zeroed, on every call (half
/// the time of a transform of 2^17 points). A request above scratch_budget
/// entries (4 MiB) gets a buffer of its own for the call, so that one huge
/// transform does not stay resident: a thread keeps at most 4 MiB per role.
enum class scratch_role { packed, spectrum, even_parts, rader, work, chirp_signal, chirp_spectrum, count };
inline constexpr std::size_t scratch_budget = std::size_t(1) << 18;

class scratch {
public:
    scratch(scratch_role role, Eigen::Index size) {
        const auto entries = static_cast<std::size_t>(size);
        thread_local std::vector<fft_complex> kept[static_cast<int>(scratch_role::count)];
        std::vector<fft_complex> &buffer = entries <= scratch_budget ? kept[static_cast<int>(role)] : own_;
        if (buffer.size() < entries)
            buffer.resize(entries);
        data_ = buffer.data();
    }
    scratch(const scratch &) = delete;
    scratch &operator=(const scratch &) = delete;

    fft_complex *data() const { return data_; }

private:
    std::vector<fft_complex> own_;
    fft_complex *data_;
};

/// Mixed-radix transform of one length n (Stockham, decimation in frequency).
/// A stage of radix p after l1 points of the output index are settled has
/// blocks of p points ido = n / (l1 p) apart: it transforms each block, turns
/// output q at position i by exp(-2 pi i i q / (ido p)) and writes the p
/// results as subsequences of their own, so the last stage leaves the
/// spectrum in natural order. Each stage keeps the roots it turns by in the
/// order it reads them, so that every stage streams through its own table
/// instead of striding through one of all n roots.
class mixed_radix_fft {
public:
    /// Complex numbers (a 64-byte cache line) between the rows of a stage's roots.
    static constexpr Eigen::Index turn_row_padding = 4;

    explicit mixed_radix_fft(Eigen::Index n) : n_(n) {
        const unit_root_factors root(n); // exp(-2 pi i r / n), formed where a table needs it
        const double sin_third = n % 3 == 0 ? -root(n / 3).imag() : 0.0; // for radix 3
        Eigen::Index l1 = 1;
        for_each_radix(n, [&](Eigen::Index p) {
            const Eigen::Index ido = n / (l1 * p);
            // The rows of q are a cache line longer than ido: at a power of two
            // apart, they and the data, all read at once, would compete for the
            // same few sets of the first-level cache.
            const Eigen::Index row = ido + turn_row_padding;
            std::vector<fft_complex> turns(static_cast<std::size_t>((p - 1) * row));
            for (Eigen::Index q = 1; q < p; ++q)
                for (Eigen::Index i = 0; i < ido; ++i)
                    turns[(q - 1) * row + i] = root(q * i * l1);
            if (p > 3 && real_factors_.count(p) == 0)
                real_factors_.emplace(p, butterfly_factors(root, p));
            const double *factors = p > 3 ? real_factors_.at(p).data() : nullptr;
            stages_.push_back({static_cast<int>(p), ido, l1, turns.data(), row, sin_third, factors});
            turn_tables_.push_back(std::move(turns)); // the buffer stays where the stage points
            l1 *= p;
        });
    }

    // The stages point into the plan's own tables.
    mixed_radix_fft(const mixed_radix_fft &) = delete;
    mixed_radix_fft &operator=(const mixed_radix_fft &) = delete;

    /// Entries of its tables.
    std::size_t size() const {
        std::size_t entries = 0;
        for (const std::vector<fft_complex> &turns : turn_tables_)
            entries += turns.size();
        for (const auto &factors : real_factors_)
            entries += factors.second.size() / 2;
        return entries;
    }

    /// Whether the first stage writes out (an odd number of stages): the
    /// input, once that stage has read it, may then be the work buffer.
    bool first_stage_writes_out() const { return stages_.size() % 2 == 1; }

    /// out = the transform of x (both of length n), with work (length n) as
    /// scratch: the stages alternate between out and work, starting with the
    /// one that makes the last stage write out.
    void operator()(const fft_complex *x, fft_complex *out, fft_complex *work) const {
        if (stages_.empty()) { // n = 1
            std::copy(x, x + n_, out);
            return;
        }
        const auto run = kernel_version<stage_versions, const butterfly_stage &, const fft_complex *, fft_complex *>();
        const fft_complex *in = x;
        fft_complex *next = first_stage_writes_out() ? out : work;
        for (const butterfly_stage &step : stages_) {
            run(step, in, next);
            in = next;
            next = next == out ? work : out;
        }
    }

    /// Relative cost, measured per point and stage: 8.5 for radix 4, 5 for
    /// radix 2, 8 for radix 3 and p + 10 for a larger odd radix p (its
    /// butterfly takes (p - 1)^2 / 4 complex-by-real products per pair of
    /// outputs), plus 6 per point for the twiddle table.
    static double cost(Eigen::Index n) {
        double per_point = 0.0;
        for_each_radix(n, [&](Eigen::Index p) {
            per_point += p == 4 ? 8.5 : p == 2 ? 5.0 : p == 3 ? 8.0 : static_cast<double>(p) + 10.0;
        });
        return static_cast<double>(n) * (per_point + 6.0);
    }

private:
    /// cos(2 pi j q / p) and sin(2 pi j q / p) for q, j = 1 .. (p - 1) / 2, in
    /// the order the butterfly reads them (q, then j, cosine before sine), so
    /// that its inner loop streams them instead of stepping j q modulo p;
    /// from the n-th roots of unity.
    std::vector<double> butterfly_factors(const unit_root_factors &root, Eigen::Index p) const {
        const Eigen::Index h = p / 2;
        std::vector<double> factors;
        factors.reserve(static_cast<std::size_t>(2 * h * h));
        for (Eigen::Index q = 1; q <= h; ++q)
            for (Eigen::Index j = 1; j <= h; ++j) {
                const fft_complex w = root((j * q % p) * (n_ / p));
                factors.push_back(w.real());
                factors.push_back(-w.imag());
            }
        return factors;
    }

    Eigen::Index n_;
    std::vector<butterfly_stage> stages_;
    std::vector<std::vector<fft_complex>> turn_tables_;        // one per stage
    std::map<Eigen::Index, std::vector<double>> real_factors_; // of each odd radix above 3
};

/// Smallest power of two holding the linear convolution of two length-n sequences.
inline Eigen::Index bluestein_length(Eigen::Index n) {
    Eigen::Index M = 1;
    while (M < 2 * n - 1)
        M *= 2;
    return M;
}

/// Bluestein's algorithm: with k m = (k^2 + m^2 - (k - m)^2) / 2 and the chirp
/// w_j = exp(-i pi j^2 / n),  X_k = w_k sum_m (x_m w_m) conj(w_{k-m}),  a linear
/// convolution, done cyclically at a power-of-two length M >= 2n - 1. w has
/// period 2n in j^2, so j^2 is reduced modulo 2n in integer arithmetic and the
/// root stays exact however large j^2 grows. The chirp and the transform of
/// the filter depend on n alone.
class bluestein_fft {
public:
    explicit bluestein_fft(Eigen::Index n)
        : n_(n), M_(bluestein_length(n)), transform_(cached_plan<mixed_radix_fft>(M_)), chirp_(n), filter_(M_) {
        const std::vector<fft_complex> root = unit_roots(2 * n, 2 * n); // exp(-i pi r / n)
        const std::int64_t period = 2 * static_cast<std::int64_t>(n);
        std::int64_t square = 0; // j^2 mod 2n
        for (Eigen::Index j = 0; j < n; ++j) {
            chirp_[j] = root[square];
            square = (square + 2 * j + 1) % period;
        }
        // The filter conj(w) at j and M - j, scaled by 1/M (exact: a power of
        // two) so that the inverse transform needs no scaling of its own.
        std::vector<fft_complex> signal(M_, 0.0), work(M_);
        const double inverse_m = 1.0 / static_cast<double>(M_);
        signal[0] = inverse_m;
        for (Eigen::Index j = 1; j < n; ++j)
            signal[j] = signal[M_ - j] = std::conj(chirp_[j]) * inverse_m;
        (*transform_)(signal.data(), filter_.data(), work.data());
    }

    /// Entries of its tables.
    std::size_t size() const { return chirp_.size() + filter_.size(); }

    void operator()(const fft_complex *x, fft_complex *out) const {
        const scratch signal_buffer(scratch_role::chirp_signal, M_), spectrum_buffer(scratch_role::chirp_spectrum, M_),
            work(scratch_role::work, M_);
        fft_complex *signal = signal_buffer.data(), *spectrum = spectrum_buffer.data();
        for (Eigen::Index j = 0; j < n_; ++j)
            signal[j] = mul(x[j], chirp_[j]);
        std::fill(signal + n_, signal + M_, fft_complex(0.0));
        (*transform_)(signal, spectrum, work.data());
        // The inverse transform as conj(fwd(conj(.))).
        for (Eigen::Index j = 0; j < M_; ++j)
            signal[j] = std::conj(mul(spectrum[j], filter_[j]));
        (*transform_)(signal, spectrum, work.data());
        for (Eigen::Index k = 0; k < n_; ++k)
            out[k] = mul(chirp_[k], std::conj(spectrum[k]));
    }

private:
    Eigen::Index n_, M_;
    std::shared_ptr<const mixed_radix_fft> transform_;
    std::vector<fft_complex> chirp_, filter_;
};

/// Bluestein pays three power-of-two transforms of length M and the chirp.
inline double bluestein_cost(Eigen::Index n) {
    const Eigen::Index M = bluestein_length(n);
    return 3.0 * mixed_radix_fft::cost(M) + 12.0 * static_cast<double>(M) + 20.0 * static_cast<double>(n);
}

/// The smallest prime factor of n >= 2.
inline Eigen::Index smallest_prime_factor(Eigen::Index n) {
    Eigen::Index smallest = n;
    for_each_prime_factor(n, [&](Eigen::Index p) {
        smallest = p;
        return false;
    });
    return smallest;
}

inline double complex_fft_cost(Eigen::Index n);
inline void complex_fft(const fft_complex *x, Eigen::Index n, fft_complex *out);

/// Rader's algorithm for a prime length n >= 5. With g a generator of the
/// multiplicative group modulo n, k = g^i and m = g^-j turn
/// sum_(m != 0) z_m w^(m k), w = exp(-2 pi i / n), into the cyclic
/// convolution Z_(g^i) = z_0 + sum_(j < n-1) a_j b_(i-j) of a_j = z_(g^-j) and
/// b_l = w^(g^l), taken by transforms of length n - 1 (composite, so cheap
/// where n's own butterfly would be quadratic).
/// Folded, for an even z (z_(n-m) = z_m): as g^P = -1 for P = (n - 1) / 2,
/// a has period P and the convolution folds to length P with the real filter
/// b_l + b_(l+P) = 2 cos(2 pi g^l / n), giving Z_k for one of each pair k,
/// n - k, whose values are equal. The filter's transform, divided by the
/// convolution length, depends on n alone.
template <bool Folded>
class rader_fft {
public:
    explicit rader_fft(Eigen::Index n) : n_(n), P_(Folded ? (n - 1) / 2 : n - 1), power_(P_), filter_(P_) {
        const Eigen::Index g = generator(n);
        Eigen::Index power = 1;
        for (Eigen::Index l = 0; l < P_; ++l) {
            power_[l] = power;
            power = power * g % n;
        }
        const std::vector<fft_complex> root = unit_roots(n, n);
        std::vector<fft_complex> b(P_);
        for (Eigen::Index l = 0; l < P_; ++l) {
            if constexpr (Folded)
                b[l] = (2.0 * root[power_[l]].real()) / static_cast<double>(P_);
            else
                b[l] = root[power_[l]] / static_cast<double>(P_);
        }
        complex_fft(b.data(), P_, filter_.data());
    }

    /// Entries of its tables.
    std::size_t size() const { return power_.size() + filter_.size(); }

    /// Relative cost in the units of mixed_radix_fft::cost: two transforms of
    /// the convolution's length and the pointwise work around them.
    static double cost(Eigen::Index n) {
        return 2.0 * complex_fft_cost(Folded ? (n - 1) / 2 : n - 1) + 12.0 * static_cast<double>(n);
    }

    /// Z (length n) = the transform of z, with buffer (2 P entries) as scratch.
    void operator()(const fft_complex *z, fft_complex *Z, fft_complex *buffer) const {
        fft_complex *a = buffer, *A = buffer + P_;
        // g^-j = g^(n - 1 - j), which folded is n - g^(P - j) and z even.
        a[0] = z[1];
        for (Eigen::Index j = 1; j < P_; ++j)
            a[j] = z[power_[P_ - j]];
        complex_fft(a, P_, A);
        // The inverse transform as conj(fwd(conj(.))).
        for (Eigen::Index l = 0; l < P_; ++l)
            a[l] = std::conj(mul(A[l], filter_[l]));
        complex_fft(a, P_, A);
        fft_complex sum = z[0];
        for (Eigen::Index m = 1; m < n_; ++m)
            sum += z[m];
        Z[0] = sum;
        for (Eigen::Index i = 0; i < P_; ++i) {
            Z[power_[i]] = z[0] + std::conj(A[i]);
            if constexpr (Folded)
                Z[n_ - power_[i]] = Z[power_[i]];
        }
    }

private:
    /// The smallest generator of the multiplicative group modulo the prime n:
    /// g^((n - 1) / q) != 1 for every prime q dividing n - 1.
    static Eigen::Index generator(Eigen::Index n) {
        std::vector<Eigen::Index> primes; // distinct, ascending
        for_each_prime_factor(n - 1, [&](Eigen::Index q) {
            if (primes.empty() || primes.back() != q)
                primes.push_back(q);
            return true;
        });
        const auto power = [n](Eigen::Index base, Eigen::Index exponent) {
            Eigen::Index result = 1;
            for (; exponent > 0; exponent >>= 1, base = base * base % n)
                if (exponent & 1)
                    result = result * base % n;
            return result;
        };
        for (Eigen::Index g = 2;; ++g)
            if (std::all_of(primes.begin(), primes.end(), [&](Eigen::Index q) { return power(g, (n - 1) / q) != 1; }))
                return g;
    }

    Eigen::Index n_, P_;
    std::vector<Eigen::Index> power_; // g^l mod n, l < P
    std::vector<fft_complex> filter_; // the transform of b divided by P
};

/// The ways complex_fft can take a length: the mixed-radix butterflies,
/// Bluestein's chirp convolution, or at a prime length Rader's convolution.
enum class fft_route { mixed_radix, bluestein, rader };

struct routed_cost {
    fft_route route;
    double cost;
};

inline routed_cost cheapest_route(Eigen::Index n) {
    routed_cost best{fft_route::mixed_radix, mixed_radix_fft::cost(n)};
    const double chirp = bluestein_cost(n);
    if (chirp < best.cost)
        best = {fft_route::bluestein, chirp};
    if (n > 3 && smallest_prime_factor(n) == n) {
        const double rader = rader_fft<false>::cost(n);
        if (rader < best.cost)
            best = {fft_route::rader, rader};
    }
    return best;
}

/// The relative cost of complex_fft at length n, in the units of mixed_radix_fft::cost.
inline double complex_fft_cost(Eigen::Index n) {
    return cheapest_route(n).cost;
}

/// out = the transform of x, both of length n. `spare` is null, or x itself
/// where the caller lets the transform overwrite it: on the mixed-radix
/// route with an odd number of stages, x is then the work buffer after the
/// first stage, and no buffer of n entries is taken (2 MiB at 2^17).
inline void routed_fft(const fft_complex *x, Eigen::Index n, fft_complex *out, fft_complex *spare) {
    if (n == 0)
        return;
    switch (cheapest_route(n).route) {
    case fft_route::bluestein:
        (*cached_plan<bluestein_fft>(n))(x, out);
        break;
    case fft_route::rader: {
        const scratch buffer(scratch_role::rader, 2 * (n - 1));
        (*cached_plan<rader_fft<false>>(n))(x, out, buffer.data());
        break;
    }
    case fft_route::mixed_radix: {
        const std::shared_ptr<const mixed_radix_fft> plan = cached_plan<mixed_radix_fft>(n);
        if (spare != nullptr && plan->first_stage_writes_out()) {
            (*plan)(x, out, spare);
        } else {
            const scratch work(scratch_role::work, n);
            (*plan)(x, out, work.data());
        }
        break;
    }
    }
}

/// out = the transform of x, both of length n.
inline void complex_fft(const fft_complex *x, Eigen::Index n, fft_complex *out) {
    routed_fft(x, n, out, nullptr);
}

/// out = the transform of x, both of length n; x is left overwritten.
inline void complex_fft_overwriting(fft_complex *x, Eigen::Index n, fft_complex *out) {
    routed_fft(x, n, out, x);
}

} // namespace serix::detail
