#pragma once

#include <string>

// Root of the program's own classes: a run-time-typed object that carries one name.
// Singletons, locks, events and threads are told apart by that name; run-time type tests
// use dynamic_cast.
class CZelBase {
public:
    explicit CZelBase(std::wstring name = {}) : m_name(std::move(name)) {}
    virtual ~CZelBase() = default;

    CZelBase(const CZelBase&) = default;
    CZelBase& operator=(const CZelBase&) = default;

    std::wstring GetName() const { return m_name; }
    void SetName(std::wstring name) { m_name = std::move(name); }

    // Kept for symmetry with stored objects; the base stores nothing.
    virtual void Serialize() {}

private:
    std::wstring m_name;
};
