// Running many independent jobs on a few threads: each thread takes the
// next job index until none is left. A job's exceptions are its own
// business (the callers record failures per job).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace kolvanelz_cli {

// The machine's cores, at least 1: the default of every -j.
inline unsigned default_threads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls job(index, worker) for every index below count, on min(threads,
// count) threads; worker is the thread's number (0 ..), so that a job can use
// per-thread state such as a compressor.
template <class Job>
void run_parallel(size_t count, unsigned threads, Job job) {
    const size_t workers = std::max<size_t>(1, std::min<size_t>(threads, count));
    std::atomic<size_t> next{0};
    auto work = [&](size_t worker) {
        for (size_t index = next++; index < count; index = next++) job(index, worker);
    };
    if (workers == 1) {
        work(0);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (size_t w = 1; w < workers; ++w) pool.emplace_back(work, w);
    work(0);
    for (std::thread& t : pool) t.join();
}

}  // namespace kolvanelz_cli
