#pragma once

#include "core/base/ZelBase.h"
#include "navdata/target/TargetHistPoint.h"
#include "navdata/target/TargetHistory.h"

#include <array>
#include <cstdint>
#include <string>

class CTargetData;

// The history of recently chosen go-to targets (the global "TargetContainer"): at most ten
// entries, the oldest first and the newest last. Choosing a place that the history holds moves
// it to the newest position with its first stamp; choosing several targets within 10 seconds
// keeps only the last of them, as long as an older entry lies below them.
//
// No lock: it lives on the user-interface thread (the map window adds the target the pilot
// chooses, the target dialogs read it, newest first). Never saved.
class CTargetContainer : public CZelBase, public CTargetHistory {
public:
    static constexpr int kMaxEntries = 10;
    // Entries made within this time of the next one are dropped by it (milliseconds).
    static constexpr std::uint32_t kRecentMs = 10000;

    explicit CTargetContainer(std::wstring name = L"TargetContainer");

    // Records the target as the newest entry, stamped with the tick count.
    void Add(const CTargetData& target) override;

    // Entries 0 .. GetCount() - 1, the oldest first.
    int GetCount() const { return m_count; }
    // The entry at index (0 .. GetCount() - 1); null outside.
    const CTargetHistPoint* GetEntry(int index) const;
    // The point an entry came from is going away: the entries keep their copies of its name
    // and position but no longer name it as their source.
    void ForgetSource(const CTargetPoint* source);

private:
    // Removes entry index; the ones after it move down by one.
    void RemoveEntry(int index);

    std::array<CTargetHistPoint, kMaxEntries> m_entries;
    std::int32_t m_count = 0;
};
