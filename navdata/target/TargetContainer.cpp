#include "navdata/target/TargetContainer.h"

#include "core/base/ZelTime.h"
#include "navdata/target/TargetData.h"
#include "platform/os/Clock.h"

CTargetContainer::CTargetContainer(std::wstring name) : CZelBase(std::move(name)) {}

const CTargetHistPoint* CTargetContainer::GetEntry(int index) const {
    if (index < 0 || index >= m_count) {
        return nullptr;
    }
    return &m_entries[static_cast<std::size_t>(index)];
}

void CTargetContainer::RemoveEntry(int index) {
    for (int i = index; i + 1 < m_count; ++i) {
        m_entries[static_cast<std::size_t>(i)].CopyFrom(m_entries[static_cast<std::size_t>(i + 1)]);
    }
    --m_count;
    m_entries[static_cast<std::size_t>(m_count)].CopyFrom(CTargetHistPoint{});
}

void CTargetContainer::ForgetSource(const CTargetPoint* source) {
    if (source == nullptr) {
        return;
    }
    for (int i = 0; i < m_count; ++i) {
        auto& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.source == source) {
            entry.source = nullptr;
        }
    }
}

void CTargetContainer::Add(const CTargetData& target) {
    const std::uint32_t now = plat::TickCount();

    // Targets chosen within the last 10 seconds were passing choices: they go, as long as an
    // older entry lies below them. Ages are elapsed ticks, so they hold across the tick
    // counter's wrap.
    for (int i = m_count - 1; i >= 0; --i) {
        if (TickDiff(m_entries[static_cast<std::size_t>(i)].stamp, now) > kRecentMs) {
            while (m_count > i + 1) {
                RemoveEntry(m_count - 1);
            }
            break;
        }
    }

    // A place the history holds moves to the newest position and keeps its first stamp.
    std::uint32_t stamp = now;
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[static_cast<std::size_t>(i)].IsSamePlace(target)) {
            stamp = m_entries[static_cast<std::size_t>(i)].stamp;
            RemoveEntry(i);
            break;
        }
    }

    if (m_count == kMaxEntries) {
        RemoveEntry(0);
    }
    CTargetHistPoint& entry = m_entries[static_cast<std::size_t>(m_count)];
    entry.SetFromTargetData(target);
    entry.stamp = stamp;
    ++m_count;
}
