#pragma once

#include "navdata/target/TargetPlace.h"
#include "navdata/target/TargetPoint.h"

#include <cstdint>
#include <string>

// One entry of the target history: what a chosen target was and where, and when it was
// chosen. Choosing it again fills the target as the original did (with the original source).
class CTargetHistPoint : public CTargetPoint, public TargetPlace {
public:
    CTargetHistPoint() = default;

    // kind, source, name, code, desc, lat, lon and elev.
    void FillTargetData(CTargetData& target) const override;
    // True when lat, lon and elev are each exactly those of the target (two unknown
    // elevations are equal).
    bool IsSamePlace(const CTargetData& target) const;
    // Takes the kind, source, texts and position of the target; the stamp stays.
    void SetFromTargetData(const CTargetData& target);
    // Every field, the stamp included.
    void CopyFrom(const CTargetHistPoint& other);

    std::uint32_t stamp = 0; // tick count (ms) when the entry was made
};
