// Shared vector and matrix types, the negligibility tolerance and value-type
// traits used by the series and the basis templates.
// A part of <serix/basis> and <serix/function>: include one of those, not this one.
#pragma once

#include <Eigen/Dense>

#include <complex>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace serix {

/// A coefficient is negligible when its magnitude is at most this times the
/// largest coefficient magnitude of its vector.
inline constexpr double relative_tolerance = 1e-14;

template <class T>
using Vector = Eigen::Matrix<T, Eigen::Dynamic, 1>;
template <class T>
using Matrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
template <class T>
using ColumnArray = Eigen::Array<T, Eigen::Dynamic, 1>;

namespace detail {

template <class T>
struct is_complex : std::false_type {};
template <class T>
struct is_complex<std::complex<T>> : std::true_type {};
template <class T>
inline constexpr bool is_complex_v = is_complex<T>::value;

/// The value type of a mixed real/complex operation.
template <class A, class B>
using promote_t = std::conditional_t<is_complex_v<A> || is_complex_v<B>, std::conditional_t<is_complex_v<A>, A, B>, A>;

} // namespace detail
} // namespace serix
