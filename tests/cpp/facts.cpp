// Mathematical facts checked through the C++ interface alone, with the same
// compile options a user of the serix::serix target gets: exact values of
// Chebyshev identities, closed-form integrals and roots, and a sampled series
// whose coefficients are known in closed form.
#include <serix/function>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char *what, double observed, double expected) {
    if (!ok) {
        std::printf("FAILED %s: observed %.17g, expected %.17g\n", what, observed, expected);
        ++failures;
    }
}

void check_close(double observed, double expected, double tolerance, const char *what) {
    check(std::abs(observed - expected) <= tolerance, what, observed, expected);
}

constexpr double eps = std::numeric_limits<double>::epsilon();
const double pi = std::acos(-1.0);

serix::Vector<double> vec(std::initializer_list<double> values) {
    serix::Vector<double> v(static_cast<Eigen::Index>(values.size()));
    std::copy(values.begin(), values.end(), v.data());
    return v;
}

} // namespace

int main() {
    using F = serix::Function<double>;
    using C = serix::Function<std::complex<double>>;

    // T_2 T_3 = (T_5 + T_1) / 2, exactly.
    const F t2(-1.0, 1.0, vec({0, 0, 1})), t3(-1.0, 1.0, vec({0, 0, 0, 1}));
    const F product = t2 * t3;
    check(product.coef == vec({0, 0.5, 0, 0, 0, 0.5}), "T2 T3 = (T5 + T1) / 2", product.coef[1], 0.5);

    // T_n(cos theta) = cos(n theta): T_7 at cos(0.3).
    const F t7(-1.0, 1.0, vec({0, 0, 0, 0, 0, 0, 0, 1}));
    check_close(t7(vec({std::cos(0.3)}))[0], std::cos(2.1), 16 * eps, "T7(cos 0.3) = cos 2.1");

    // The integral of T_2 over [-1, 1] is -2/3; on [0, 3] the map scales it by 3/2.
    check_close(t2.integral(), -2.0 / 3.0, 4 * eps, "integral of T2 on [-1, 1]");
    const F t2_wide(0.0, 3.0, vec({0, 0, 1}));
    check_close(t2_wide.integral(), -1.0, 4 * eps, "integral of T2 on [0, 3]");

    // T_3' = 3 U_2 = 3 T_0 + 6 T_2.
    const F d = t3.derivative();
    check(d.coef.head(3) == vec({3, 0, 6}), "T3' = 3 T0 + 6 T2", d.coef[2], 6.0);

    // The roots of T_5 are cos((2k - 1) pi / 10).
    const F t5(-1.0, 1.0, vec({0, 0, 0, 0, 0, 1}));
    serix::Vector<double> roots = t5.roots();
    std::vector<double> found(roots.data(), roots.data() + roots.size());
    std::sort(found.begin(), found.end());
    check(found.size() == 5, "T5 has five roots", static_cast<double>(found.size()), 5.0);
    for (std::size_t k = 0; k < found.size(); ++k)
        check_close(found[k], std::cos((2.0 * (5 - k) - 1.0) * pi / 10.0), 8 * eps, "root of T5");

    // Sampling exp on [-1, 1]: c_k = 2 I_k(1) (c_0 = I_0(1)), modified Bessel values.
    const F e([](const Eigen::ArrayXd &x) -> Eigen::ArrayXd { return x.exp(); }, -1.0, 1.0, -1);
    const double bessel_i[] = {1.2660658777520082, 0.5651591039924851, 0.1357476697670383, 0.02216842492433190,
                               0.002737120221046866};
    for (int k = 0; k < 5; ++k)
        check_close(e.coef[k], k == 0 ? bessel_i[0] : 2 * bessel_i[k], 16 * eps, "coefficient of exp");

    // A complex series with real coefficients times i keeps its roots.
    serix::Vector<std::complex<double>> ic(3);
    ic << std::complex<double>(0, 0.25), 0, std::complex<double>(0, 0.5); // i (T_0 / 4 + T_2 / 2) = i (t^2 - 1/4)
    const serix::Vector<double> complex_roots = C(-1.0, 1.0, ic).roots();
    check(complex_roots.size() == 2, "i (t^2 - 1/4) has two roots", static_cast<double>(complex_roots.size()), 2.0);
    for (const double r : complex_roots)
        check_close(std::abs(r), 0.5, 8 * eps, "root of i (t^2 - 1/4)");

    // The basis: T_j at the Chebyshev points of the first kind.
    const serix::Basis<double> basis(4, -1.0, 1.0);
    const serix::Matrix<double> values = basis.eval(basis.points1());
    check_close(values(0, 4), std::cos(4 * (pi / 10)), 16 * eps, "T4 at the first point of the first kind");

    // Long products go through transforms whose tables are built once per
    // length and shared: threads building and using them at once get the
    // results of one thread alone, to the bit.
    {
        std::vector<F> operands;
        for (const Eigen::Index n : {300, 1000, 1723, 2500}) {
            serix::Vector<double> c(n);
            for (Eigen::Index k = 0; k < n; ++k)
                c[k] = std::cos(0.7 * static_cast<double>(k * k % 101)) / (1.0 + 0.01 * static_cast<double>(k));
            operands.emplace_back(-1.0, 1.0, c);
        }
        std::vector<std::vector<serix::Vector<double>>> results(4);
        std::vector<std::thread> threads;
        for (auto &result : results)
            threads.emplace_back([&operands, &result] {
                for (const F &f : operands) {
                    result.push_back((f * f).coef);
                    result.push_back(f.pow(3).coef);
                }
            });
        for (auto &thread : threads)
            thread.join();
        for (const auto &result : results)
            for (std::size_t i = 0; i < result.size(); ++i)
                check(result[i] == results[0][i], "long products agree across threads", result[i][0], results[0][i][0]);
        const serix::Vector<double> single = (operands[2] * operands[2]).coef;
        check(single == results[0][4], "threads agree with one thread alone", single[0], results[0][4][0]);
    }

    // A hook that throws abandons a long power between its stages and leaves
    // the series as it was; without the hook the same power completes. T_2
    // is raised by squarings, T_1 in one pass (values, then transform).
    {
        static int calls = 0;
        static int throwing_call = 0;
        const auto abandoned = [](const F &x, std::uint64_t n, int at) {
            calls = 0;
            throwing_call = at;
            serix::set_interrupt_check([] {
                if (++calls == throwing_call)
                    throw std::runtime_error("interrupted");
            });
            bool thrown = false;
            try {
                (void)x.pow(n);
            } catch (const std::runtime_error &) {
                thrown = true;
            }
            serix::set_interrupt_check(nullptr);
            return thrown && calls == at;
        };
        const F t2(-1.0, 1.0, vec({0, 0, 1})), t1(-1.0, 1.0, vec({0, 1}));
        check(abandoned(t2, std::uint64_t(1) << 23, 3), "the hook's exception leaves pow by squarings", calls, 3);
        check(t2.coef == vec({0, 0, 1}), "the series is unchanged", t2.coef[2], 1.0);
        check(t2.pow(std::uint64_t(1) << 23).coef.size() > 1000, "pow completes without the hook", 0, 0);
        check(abandoned(t1, std::uint64_t(1) << 24, 2), "the hook's exception leaves pow in one pass", calls, 2);
        check(t1.coef == vec({0, 1}), "the series is unchanged", t1.coef[1], 1.0);
    }

    // Scaling by 2^e is ldexp entry by entry, on both sides of the exponents
    // where one product by 2^e stands in for it (-1074 .. 1023): results that
    // round into the subnormals, overflow, or stay infinite, zero or NaN.
    {
        const double tiny = std::numeric_limits<double>::denorm_min(), inf = std::numeric_limits<double>::infinity();
        const serix::Vector<double> values =
            vec({1.0, -1.5, 1.0 + eps, 0.75 - eps / 4, 3.0, tiny, 7 * tiny, -0.0, 0x1p-1022, 0x1.fffffffffffffp1023,
                 inf, std::numeric_limits<double>::quiet_NaN()});
        for (const int e : {-2100, -1076, -1075, -1074, -1073, -1023, -1022, -1, 1, 1022, 1023, 1024, 1025, 2100}) {
            const serix::Vector<double> scaled = serix::detail::times_power_of_two(values, e);
            for (Eigen::Index k = 0; k < values.size(); ++k) {
                const double expected = std::ldexp(values[k], e);
                const bool same = std::isnan(expected)
                                      ? std::isnan(scaled[k])
                                      : scaled[k] == expected && std::signbit(scaled[k]) == std::signbit(expected);
                check(same, "times_power_of_two is ldexp", scaled[k], expected);
            }
        }
    }

    if (failures == 0)
        std::printf("all facts hold\n");
    return failures == 0 ? 0 : 1;
}
