#include "app/ProgramMapSymLinks.h"

#include "config/settings/SettingsChanges.h"

std::uint32_t ProgramMapSymLinks::PendingRedrawMask() {
    return GetRedrawRequest();
}
