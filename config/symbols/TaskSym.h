#pragma once

#include "config/symbols/MapSym.h"

#include <string>

// The task button with the task's start notice (id 15), attached to the top-right corner,
// opaque. Hidden after loading until the map window shows it.
class CTaskSym : public CMapSym {
public:
    CTaskSym() : CTaskSym(std::wstring()) {}
    explicit CTaskSym(std::wstring name);

    // The text the box is sized for.
    static constexpr std::wstring_view kSizeText = L"99:99:99";

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // Label and time, each on its line, in the profile's "Symbols" font: black on a black
    // frame when transparent, else white on black (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // kSizeText in the "Symbols" font measures tw x th: the box is tw + 10 by 2 (th + 2);
    // unplaced, its left is w - tw - 15 and its top h/2 - th - 2, anchor 1.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The fonts bit and a changed "Symbols" font (with its colour).
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;
    // Label "Start" (string 45197), time "--:--:--", the base load, then hidden.
    void Load(CZelConfig& store, std::wstring_view section) override;
    // The base copy; from another task button also both texts.
    void CopyFrom(const CMapSym& other) override;

    void SetTaskLabel(std::wstring label) { m_label = std::move(label); }
    const std::wstring& GetTaskLabel() const { return m_label; }
    void SetTaskTime(std::wstring time) { m_time = std::move(time); }
    const std::wstring& GetTaskTime() const { return m_time; }

private:
    std::wstring m_label;
    std::wstring m_time;
};
