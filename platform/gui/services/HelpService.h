#pragma once

#include <string>

namespace plat {

// Online help goes through one process-wide service: the program opens the local help file
// (QtHelpService), tests install a scripted stand-in (ScriptedHelpService) that records what was
// asked for. InstalledHelp.h holds the service in use.
class HelpService {
public:
    virtual ~HelpService() = default;
    // Opens help at a topic (empty: the start). False when no help could be shown.
    virtual bool Show(const std::wstring& topic) = 0;
};

} // namespace plat
