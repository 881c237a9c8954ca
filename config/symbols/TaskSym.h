#pragma once

#include "config/symbols/MapSym.h"

#include <string>

// The task button with the task's start notice (id 15), attached to the top-right corner,
// opaque. Hidden after loading until the map window shows it.
class CTaskSym : public CMapSym {
public:
    CTaskSym() : CTaskSym(std::wstring()) {}
    explicit CTaskSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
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
