#pragma once
// What a fuzz target asserts: a property that must hold for every input.
// It aborts, so libFuzzer saves the input and the replay test fails.

#include <cstdio>
#include <cstdlib>

#define PB_FUZZ_CHECK(condition)                                                                  \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)
