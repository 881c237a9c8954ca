#pragma once

#include "core/base/Fallbacks.h"
#include "core/base/Installed.h"

#include <string>

// What the settings pages for files and start-up need of the application above them: the
// settings profile in use, the switch that keeps the settings at exit (off: the next start
// begins with the defaults), and whether profiles can be read at all (the XML parser worked at
// start-up). The program installs its answer at start-up (Installed<ProgramFileLinks>::Install).
// Each body here is the fall-back: without the application there is no profile in use,
// settings are kept and no profile can be made. User-interface thread only.
class ProgramFileLinks {
public:
    virtual ~ProgramFileLinks() = default;

    // The folder of the profile in use, ending in the path separator; empty for none.
    virtual std::wstring ProfileFolder() {
        ZEL_FALLBACK_REACHED();
        return {};
    }
    // The profile's file name in that folder; empty for none.
    virtual std::wstring ProfileFile() {
        ZEL_FALLBACK_REACHED();
        return {};
    }
    virtual bool KeepSettings() {
        ZEL_FALLBACK_REACHED();
        return true;
    }
    virtual void SetKeepSettings(bool keep) {
        ZEL_FALLBACK_REACHED();
        (void)keep;
    }
    virtual bool XmlUsable() {
        ZEL_FALLBACK_REACHED();
        return false;
    }
};
