#pragma once

#include <chrono>
#include <thread>

namespace test {

// Polls until `done` holds; gives up (and fails the caller's check) only after a minute of real
// time, a guard against a hang: a loaded machine slows a test down rather than failing it.
template <class F> bool Eventually(F done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace test
