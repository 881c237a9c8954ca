#pragma once

#include <string>

// Root of the program's own classes: a run-time-typed object that carries one name.
// Singletons, locks, events and threads are told apart by that name; run-time type tests
// use dynamic_cast.
//
// Objects are neither copied nor moved: locks, events and threads are registered by address,
// containers hold their elements by address, and a copy would also take the other's name. A
// class whose objects the system does copy says so with a named member (CopyFrom), which
// copies the values and leaves the name and whatever else belongs to the object alone.
class CZelBase {
public:
    explicit CZelBase(std::wstring name = {}) : m_name(std::move(name)) {}
    virtual ~CZelBase() = default;

    CZelBase(const CZelBase&) = delete;
    CZelBase& operator=(const CZelBase&) = delete;
    CZelBase(CZelBase&&) = delete;
    CZelBase& operator=(CZelBase&&) = delete;

    std::wstring GetName() const { return m_name; }
    void SetName(std::wstring name) { m_name = std::move(name); }

    // Kept for symmetry with stored objects; the base stores nothing.
    virtual void Serialize() {}

private:
    std::wstring m_name;
};
