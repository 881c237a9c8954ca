#pragma once

#include "core/base/ZelBase.h"

#include <string_view>

// The program's process-wide named objects: "Settings", "WindContainer", "HistBuf", "Task" and
// the like. The application object makes and owns them and registers each under its name at
// start-up; code in any layer finds one by name and type. Two objects of one class are told
// apart by their names ("Settings" and "DlgSettings", "WindContainer" and "EditWindContainer").
//
// A lookup that finds nothing answers null: the caller then behaves as its object does when
// that global does not exist (most recovery files, for one, are not touched without settings).
// Tests register the objects they make for their own scope with ScopedGlobal.
//
// Registering and unregistering happen at start-up, at exit and in tests, while the worker
// threads do not run; FindGlobal is safe from any thread at any time.

// Registers the object under its name, replacing an earlier object of the same name.
void RegisterGlobal(CZelBase& object);
// Removes the object, when it is the one registered under its name.
void UnregisterGlobal(CZelBase& object);
// The object registered under the name, null when there is none.
CZelBase* FindGlobalObject(std::wstring_view name);

// The object registered under the name when it is a T, else null.
template <class T> T* FindGlobal(std::wstring_view name) {
    return dynamic_cast<T*>(FindGlobalObject(name));
}

// Registers an object for a scope and restores what was registered under its name before.
class ScopedGlobal {
public:
    explicit ScopedGlobal(CZelBase& object);
    ~ScopedGlobal();
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    CZelBase& m_object;
    CZelBase* m_previous;
};
