#pragma once
// Work split in bands over a small pool of threads: the caller runs bands too and returns
// when every band is done. For work whose pieces touch disjoint memory (decoding rows of
// an image, one band of rows to each thread); the result never depends on the split.
//
// One split runs at a time: a call made while another runs, or from inside a band, runs
// its bands on the calling thread alone. A band that throws has its exception rethrown to
// the caller after every band has ended.
#include <cstdint>
#include <functional>

namespace pf {

// Calls fn(begin, end) once for each band of [0, count), the bands of about equal size and
// at least minPerBand items each (one band when count < 2 x minPerBand), on the pool's
// threads and the caller's, in no set order. Nothing is called for count <= 0.
void ParallelBands(std::int64_t count, std::int64_t minPerBand,
                   const std::function<void(std::int64_t begin, std::int64_t end)>& fn);

// The threads that run bands beside the caller: at most 7, one less than the processors.
int ParallelWorkers();
// Sets how many of them a split may use (0: the caller alone); benchmarks and tests.
void SetParallelWorkers(int workers);

} // namespace pf
