#pragma once

#include <string>

namespace plat {

// Online help goes through one process-wide service: the program opens the local help file
// (QtHelpService), tests install a scripted stand-in (ScriptedHelpService) that records what was
// asked for.
class HelpService {
public:
    virtual ~HelpService() = default;
    // Opens help at a topic (empty: the start). False when no help could be shown.
    virtual bool Show(const std::wstring& topic) = 0;
};

// The installed service, or the Qt one when none is. User-interface thread only.
HelpService& Help();
// Installs a service (not owned; null goes back to the Qt one); returns the previous one.
HelpService* SetHelpService(HelpService* service);

bool ShowHelp(const std::wstring& topic);

class ScopedHelpService {
public:
    explicit ScopedHelpService(HelpService& service) : m_previous(SetHelpService(&service)) {}
    ~ScopedHelpService() { SetHelpService(m_previous); }
    ScopedHelpService(const ScopedHelpService&) = delete;
    ScopedHelpService& operator=(const ScopedHelpService&) = delete;

private:
    HelpService* m_previous;
};

} // namespace plat
