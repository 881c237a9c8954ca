#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A value that one thread writes and any number of threads read, each reading it whole,
// without a lock: the flight-computer stores are written by the reader thread on every fix
// and read by the target, draw and user-interface threads, and none of them may wait.
//
// The classic sequence lock: the writer makes the sequence odd, writes, and makes it even
// again; a reader copies the value between two reads of an even, unchanged sequence and
// otherwise copies again. The value is kept in atomic words, so that a copy racing with a
// write is a well-defined (if torn, and then discarded) read instead of a data race.
//
// One writer at a time: writes from two threads must be serialised by the caller.
template <class T> class SeqLock {
    static_assert(std::is_trivially_copyable_v<T>, "a sequence lock copies its value bytewise");

public:
    SeqLock() : SeqLock(T{}) {}
    explicit SeqLock(const T& value) { Store(value); }
    SeqLock(const SeqLock&) = delete;
    SeqLock& operator=(const SeqLock&) = delete;

    // A consistent copy of the value.
    T Load() const {
        Words words;
        for (;;) {
            const std::uint32_t before = m_sequence.load(std::memory_order_acquire);
            if ((before & 1U) == 0) {
                // Acquire loads keep the second look at the sequence behind every word read.
                for (std::size_t i = 0; i < kWords; ++i) {
                    words[i] = m_words[i].load(std::memory_order_acquire);
                }
                if (m_sequence.load(std::memory_order_relaxed) == before) {
                    break;
                }
            }
        }
        T value;
        std::memcpy(static_cast<void*>(&value), words.data(), sizeof(T));
        return value;
    }

    // Replaces the value; readers see the old or the new one, never a mixture.
    void Store(const T& value) {
        Words words{};
        std::memcpy(words.data(), static_cast<const void*>(&value), sizeof(T));
        const std::uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
        m_sequence.store(sequence + 1, std::memory_order_relaxed);
        // Release stores keep the odd sequence ahead of every word written, so a reader that
        // sees a new word also sees that a write is under way. (No stand-alone fences: the
        // thread sanitizer does not model them.)
        for (std::size_t i = 0; i < kWords; ++i) {
            m_words[i].store(words[i], std::memory_order_release);
        }
        m_sequence.store(sequence + 2, std::memory_order_release);
    }

    // Changes the value in place through f(T&) (for the one writer only).
    template <class F> void Update(F&& f) {
        T value = Load();
        f(value);
        Store(value);
    }

private:
    static constexpr std::size_t kWords =
        (sizeof(T) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    using Words = std::array<std::uint64_t, kWords>;

    std::atomic<std::uint32_t> m_sequence{0};
    std::array<std::atomic<std::uint64_t>, kWords> m_words{};
};
