#pragma once

#include "config/symbols/MapSym.h"

// The speed-to-fly bar (id 17), attached to the top-left corner and hidden by default. Its
// size follows a user factor; one metre per second of speed difference is 5 pixels of bar.
class CStfSym : public CMapSym {
public:
    // A factor read from a store is used only within these bounds (the symbols page offers
    // 0.1 to 4.0).
    static constexpr double kMinFactor = 0.01;
    static constexpr double kMaxFactor = 100.0;

    CStfSym() : CStfSym(std::wstring()) {}
    explicit CStfSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The base copy; from another speed-to-fly bar also its factor.
    void CopyFrom(const CMapSym& other) override;

    void SetFactor(double factor) { m_factor = factor; }
    double GetFactor() const { return m_factor; }
    double GetStfValue() const { return m_stfValue; }
    void SetStfValue(double value) { m_stfValue = value; }

protected:
    // After the base's values: "Factor" (double); a factor outside kMinFactor .. kMaxFactor
    // keeps the current one.
    void LoadRecord(CZelConfig& store) override;
    [[nodiscard]] bool SaveRecord(CZelConfig& store) const override;

    // The factor the size was last computed with.
    double m_lastFactor = 1.0;

private:
    double m_stfValue = 0.0;
    double m_factor = 1.0;
};
