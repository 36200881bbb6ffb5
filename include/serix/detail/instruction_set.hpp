// Which instruction set the vectorised kernels run with: the best one the
// processor offers, or the one the SERIX_ISA environment variable names.
// A part of <serix/function>: include that header, not this one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace serix::detail {

/// The instruction sets the vectorised kernels are compiled for.
enum class InstructionSet { baseline, avx2, avx512 };

/// The value of an environment variable as a message can show it: printable
/// ASCII as it is, every other byte (and the backslash) as \xHH, so that a
/// value in any encoding, or in none, gives the same readable message.
inline std::string printable(const std::string &value) {
    std::string shown;
    for (const unsigned char byte : value)
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            shown += static_cast<char>(byte);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    return shown;
}

/// What the SERIX_ISA environment variable asks for: the best set this
/// processor runs when unset or empty; otherwise exactly the set named, so
/// that the versions can be compared with each other (a testing and
/// diagnostic switch). A name it does not know, or a set the processor lacks,
/// is refused rather than replaced, so that a comparison never runs the
/// version it did not ask for.
inline InstructionSet requested_instruction_set(const char *request) {
    bool avx2 = false, avx512 = false;
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();
    avx2 = __builtin_cpu_supports("avx2");
    avx512 = __builtin_cpu_supports("avx512f");
#endif
    const std::string name = request ? request : "";
    if (name.empty())
        return avx512 ? InstructionSet::avx512 : avx2 ? InstructionSet::avx2 : InstructionSet::baseline;
    if (name == "baseline")
        return InstructionSet::baseline;
    if ((name == "avx2" && avx2) || (name == "avx512" && avx512))
        return name == "avx2" ? InstructionSet::avx2 : InstructionSet::avx512;
    const std::string available = std::string("baseline") + (avx2 ? ", avx2" : "") + (avx512 ? ", avx512" : "");
    throw std::invalid_argument("SERIX_ISA=" + printable(name) +
                                " names no instruction set this processor runs; use one of " + available +
                                ", or leave it unset for the best");
}

/// The instruction set of this process, decided at the first call of a kernel.
inline InstructionSet kernel_instruction_set() {
    static const InstructionSet chosen = requested_instruction_set(std::getenv("SERIX_ISA"));
    return chosen;
}

} // namespace serix::detail
