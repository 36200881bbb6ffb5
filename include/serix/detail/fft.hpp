// The forward discrete Fourier transform used by sampling: the full spectrum
// F_k = sum_m V_m exp(-2 pi i k m / L) of a real or complex vector.
#pragma once

#include "types.hpp"

#include <unsupported/Eigen/FFT>

namespace serix::detail {

/// Full spectrum (length L) of a real or complex source of length L. One
/// transform object per call: no plans or twiddles outlive it.
template <class Source>
Vector<std::complex<double>> forward_fft(const Source &source) {
    Eigen::FFT<double> fft;
    Vector<std::complex<double>> spectrum(source.size());
    fft.fwd(spectrum, source);
    return spectrum;
}

} // namespace serix::detail
