#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// A fixed block of records made once and handed out in place, for the containers whose
// records other threads and lists point to: records never move, so a pointer to one stays
// valid until the pool is replaced. A record handed back is marked with FreeFlag in its
// `flags` and handed out again before any record that was never used.
//
// No lock of its own: the owning container says who may touch it.
template <class T, std::uint32_t FreeFlag> class CRecordPool {
public:
    // Replaces the pool by n new records (at most maxSize; none for n <= 0). Every earlier
    // record dies. A block that cannot be had leaves no pool.
    void Reset(int n, int maxSize) {
        m_records.reset();
        m_size = 0;
        m_fresh = 0;
        m_freed = 0;
        if (n <= 0) {
            return;
        }
        n = std::min(n, maxSize);
        m_records.reset(new (std::nothrow) T[static_cast<std::size_t>(n)]);
        if (m_records) {
            m_size = n;
        }
    }

    int Size() const { return m_size; }
    T& operator[](int i) { return m_records[static_cast<std::size_t>(i)]; }

    // A freed record first, else the next never-used one, with FreeFlag cleared; null when
    // every record is out.
    T* Take() {
        T* record = nullptr;
        // Only a freed record sends the search through the handed-out ones.
        for (int i = 0; i < m_fresh && m_freed > 0 && record == nullptr; ++i) {
            if (((*this)[i].flags & FreeFlag) != 0) {
                record = &(*this)[i];
                --m_freed;
            }
        }
        if (record == nullptr && m_fresh < m_size) {
            record = &(*this)[m_fresh++];
        }
        if (record != nullptr) {
            record->flags &= ~FreeFlag;
        }
        return record;
    }
    // The record back: marked free, the first to be taken again.
    void Free(T& record) {
        record.flags |= FreeFlag;
        ++m_freed;
    }

    // The readers' way in, record by record: the next never-used record without taking it
    // (null when none is left); TakeFresh takes it.
    T* PeekFresh() { return m_fresh < m_size ? &(*this)[m_fresh] : nullptr; }
    void TakeFresh() {
        if (m_fresh < m_size) {
            (*this)[m_fresh++].flags &= ~FreeFlag;
        }
    }

private:
    std::unique_ptr<T[]> m_records;
    int m_size = 0;
    int m_fresh = 0; // records from here on were never handed out
    int m_freed = 0; // records handed out and freed again
};
