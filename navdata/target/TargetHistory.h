#pragma once

class CTargetData;

// What a target record needs of the target history (CTargetContainer) when the pilot chooses a
// target: a place to add it. The record finds the global "TargetContainer" as this interface,
// so that the history, which keeps copies of target records, and the record do not depend on
// each other.
class CTargetHistory {
public:
    virtual ~CTargetHistory() = default;
    // Records the target as the newest entry.
    virtual void Add(const CTargetData& target) = 0;
};
