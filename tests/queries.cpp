// The library's internal choices that the tests ask instead of copying the
// constants behind them: where roots() splits a piece, which route a
// transform length takes. Loaded with ctypes by the fixture `native`
// (conftest.py), compiled with the module's flags. It instantiates nothing
// heavy, so that a fresh test run compiles it in seconds.
#include <serix/function>

#include <algorithm>
#include <iterator>

extern "C" {

/// The points where roots() may split a piece [-1, 1], in the order tried:
/// writes up to `capacity` of them to out and returns how many there are.
__attribute__((visibility("default"))) long serix_split_candidates(double *out, long capacity) {
    const long count = static_cast<long>(std::size(serix::detail::split_candidates));
    for (long i = 0; i < std::min(count, capacity); ++i)
        out[i] = serix::detail::split_candidates[i];
    return count;
}

/// The route of the complex transform at length n: 0 mixed radix, 1 Bluestein, 2 Rader.
__attribute__((visibility("default"))) int serix_fft_route(long n) {
    return static_cast<int>(serix::detail::cheapest_route(n).route);
}

/// The route of the even transform at odd length n: 0 decimation by the
/// smallest prime factor, 1 Rader's algorithm folded, 2 the complex transform.
__attribute__((visibility("default"))) int serix_even_fft_route(long n) {
    return static_cast<int>(serix::detail::even_route(n));
}

} // extern "C"
