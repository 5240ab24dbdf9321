#pragma once

#include <cstdint>

namespace Quietwick::Benchmarks {

// Every allocation of the program so far, for a benchmark to say how many a step makes. A
// program that links CountingAllocator.cpp has its operator new counted; one thread runs
// the benchmarks, so a plain counter will do.
std::uint64_t Allocations();

} // namespace Quietwick::Benchmarks
