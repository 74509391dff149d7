#pragma once

#include <string_view>

namespace Fuzz {

/// Reports a broken property of the reader under test on stderr and aborts, so that the fuzzer keeps the
/// input as a crash (and the replay of a corpus fails).
[[noreturn]] void Fail(std::string_view property, std::string_view detail = {});

} // namespace Fuzz

#define FUZZ_CHECK(condition, detail)                                                                         \
    do {                                                                                                      \
        if (!(condition)) {                                                                                   \
            ::Fuzz::Fail(#condition, (detail));                                                               \
        }                                                                                                     \
    } while (false)
