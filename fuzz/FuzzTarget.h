// The entry point every fuzz target defines: libFuzzer calls it with each input, and the
// replayer of fuzz/Replay.cpp with each file of a corpus or of the regression cases. A target
// returns normally for any input; a fault it finds is a crash, a sanitizer report or an abort
// with the broken property on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace zorfuzz {
// Reports a broken property and aborts, so that the fuzzer keeps the input.
[[noreturn]] inline void broken(const QString& what) {
    std::fprintf(stderr, "fuzz: property broken: %s\n", what.toLocal8Bit().constData());
    std::abort();
}
}  // namespace zorfuzz
