// tests/fuzz/fuzz_check.h -- what every fuzz target shares: the entry point libFuzzer calls
// and the check that stops the run when a property does not hold.
//
// Each target is built twice: with libFuzzer (clang, VW_FUZZ=ON) to search for inputs, and
// in the ordinary builds with corpus_main.cpp, which runs the committed corpus through the
// same entry point as a regression test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Stops the run with the property that failed; libFuzzer then keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

inline std::span<const uint8_t> FuzzBytes(const uint8_t* data, size_t size) {
    return {data, size};
}
