#pragma once

#include "core/base/Fallbacks.h"

#include <atomic>
#include <typeinfo>

// How a lower layer calls up into a higher one.
//
// A layer never includes a layer above it (scripts/check-layers fails the build on that). When
// code below needs something only the program above it has (the settings ask for the device
// owner and the command table, the core's dialogs for the main frame and the help file), the
// lower layer declares what it needs as a small interface of its own:
//
//   - a class with virtual member functions, each of whose bodies is the fall-back used when
//     nothing above is there (an empty answer, nothing done, or the platform's own answer);
//   - one call site per need: Installed<TheInterface>::Get().Something();
//   - the program derives its implementation from the interface and installs it once at
//     start-up, before the first use: Installed<TheInterface>::Install(&implementation);
//   - a test derives a small implementation of its own and installs it for its scope with
//     ScopedInstall<TheInterface>, which puts back what was installed before.
//
// This is the one way up: no tables of std::function or function pointers, no registration
// by static initialisers. Objects that are handed what they need when they are made (the
// reader thread gets its ReaderServices from whoever makes it) need no installed interface.
//
// Installed implementations are not owned: each must outlive its installation. Get is safe
// from any thread; installing is meant for start-up and tests, while nothing else runs.
template <class Interface> class Installed {
public:
    // The installed implementation, or the interface's own fall-back when none is installed
    // (noted, core/base/Fallbacks.h: a running program installs every interface it uses).
    static Interface& Get() {
        Interface* installed = s_installed.load(std::memory_order_acquire);
        if (installed != nullptr) {
            return *installed;
        }
        NoteUninstalled(typeid(Interface));
        return Fallback();
    }
    // Installs an implementation (null goes back to the fall-back); returns the previous one.
    static Interface* Install(Interface* implementation) {
        NoteInstallation(typeid(Interface), implementation != nullptr);
        return s_installed.exchange(implementation, std::memory_order_acq_rel);
    }
    static bool IsInstalled() { return s_installed.load(std::memory_order_acquire) != nullptr; }

private:
    static Interface& Fallback() {
        static Interface fallback;
        return fallback;
    }
    static inline std::atomic<Interface*> s_installed{nullptr};
};

// Installs an implementation for a scope (a test, a fixture) and restores the previous one.
template <class Interface> class ScopedInstall {
public:
    explicit ScopedInstall(Interface& implementation)
        : m_previous(Installed<Interface>::Install(&implementation)) {}
    ~ScopedInstall() { Installed<Interface>::Install(m_previous); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

private:
    Interface* m_previous;
};
