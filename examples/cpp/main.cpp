// f(x) = sin(x) - 1/2 on [0, 10] as a Chebyshev series: sampled through a C++
// lambda with the order chosen automatically, then its roots (pi/6 + 2k pi
// and 5 pi/6 + 2k pi) and its integral (1 - cos 10 - 5).
#include <serix/function>

#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
    using Points = Eigen::ArrayXd;
    // The sampler receives every point of one attempt at once; the explicit
    // return type turns Eigen's expression into values before the lambda returns.
    const auto sampler = [](const Points &x) -> Points { return x.sin() - 0.5; };
    const serix::Function<double> f(sampler, 0.0, 10.0, -1);

    const auto found = f.roots();
    std::vector<double> roots(found.begin(), found.end());
    std::sort(roots.begin(), roots.end()); // the eigenvalue solver's order is arbitrary

    std::printf("coefficients %ld\n", static_cast<long>(f.coef.size()));
    std::printf("roots");
    for (const double r : roots)
        std::printf(" %.17g", r);
    std::printf("\nintegral %.17g\n", f.integral());
    return 0;
}
