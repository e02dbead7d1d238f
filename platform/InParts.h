#pragma once

#include <array>
#include <cstddef>
#include <system_error>
#include <thread>

// Runs part(k) for each k below Parts, the parts after the first on threads of their own, and
// returns when all are done. Where the system gives no thread, the rest are run here: a part
// never depends on another running at the same time. For work on a large text that one
// processor does at a fraction of the memory's speed: clearing fresh pages, checking bytes.
template <std::size_t Parts, class Part>
void RunInParts(const Part& part) {
    std::array<std::thread, Parts - 1> threads;
    std::size_t started = 0;
    try {
        for (; started < threads.size(); ++started)
            threads[started] = std::thread(part, started + 1);
    } catch (const std::system_error&) {
        // The rest is done here.
    }
    part(0);
    for (std::size_t k = started + 1; k < Parts; ++k) part(k);
    for (std::size_t k = 0; k < started; ++k) threads[k].join();
}
