#pragma once

#include <chrono>
#include <thread>

namespace test {

// Polls until `done` holds; gives up (and fails the caller's check) after about 10 s, so a
// loaded machine slows a test down rather than failing it.
template <class F> bool Eventually(F done) {
    for (int i = 0; i < 10000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace test
