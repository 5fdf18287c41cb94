// Running many independent jobs on a few threads: each thread takes the
// next job index from one atomic counter until none is left (no lock, and no
// thread waits for another), then calls the caller's end of its work, where
// per-thread state is finished (a batch names its last written files). A
// job's exceptions are its own business (the callers record failures per
// job). When the system cannot
// make as many threads as asked for (a process limit, no memory), the jobs
// run on those it could make, the calling thread at least, and a note says
// so: the result is the same, only slower.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli_error.hpp"

namespace kolvanelz_cli {

// The machine's cores, at least 1: the default of every -j.
inline unsigned default_threads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls job(index, worker) for every index below count, on min(threads,
// count) threads or fewer; worker is the thread's number (0 ..), so that a
// job can use per-thread state such as a compressor. Each thread that ran
// then calls worker_done(worker), on that thread, once no job is left.
template <class Job, class WorkerDone>
void run_parallel(size_t count, unsigned threads, Job job, WorkerDone worker_done) {
    const size_t workers = std::max<size_t>(1, std::min<size_t>(threads, count));
    std::atomic<size_t> next{0};
    auto work = [&](size_t worker) {
        for (size_t index = next++; index < count; index = next++) job(index, worker);
        worker_done(worker);
    };
    if (workers == 1) {
        work(0);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    try {
        for (size_t w = 1; w < workers; ++w) pool.emplace_back(work, w);
    } catch (const std::system_error& error) {
        note("could make only " + std::to_string(pool.size() + 1) + " of " + std::to_string(workers) + " threads (" +
             error.what() + "); running on " + std::to_string(pool.size() + 1));
    }
    work(0);
    for (std::thread& t : pool) t.join();
}

template <class Job>
void run_parallel(size_t count, unsigned threads, Job job) {
    run_parallel(count, threads, job, [](size_t) {});
}

}  // namespace kolvanelz_cli
