#include "app/ProgramServices.h"

#include "app/ProgramEventSounds.h"
#include "app/ProgramLinks.h"
#include "app/ProgramPanModeLinks.h"
#include "app/ProgramSettingsServices.h"
#include "config/commands/gui/StyleImageLists.h"
#include "config/settings/SettingsPortMarker.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "config/symbols/gui/MapSymPainter.h"
#include "core/base/Installed.h"
#include "live/computer/LiveTargetEnvironment.h"

struct CProgramServices::Installations {
    ProgramSettingsServices settings;
    ProgramLinks links;
    ProgramPanModeLinks panMode;
    CSettingsPortMarker portMarker;
    DefaultMapProfileSymbols symbols;
    CMapSymPainter symbolPainter;
    CStyleImageLists styleImages;
    CLiveTargetEnvironment targetEnvironment;
    ProgramEventSounds sounds;

    ScopedInstall<SettingsServices> installSettings{settings};
    ScopedInstall<AppLinks> installLinks{links};
    ScopedInstall<PanModeLinks> installPanMode{panMode};
    ScopedInstall<PortOpeningMarker> installPortMarker{portMarker};
    ScopedInstall<MapProfileSymbols> installSymbols{symbols};
    ScopedInstall<MapSymDrawing> installSymbolPainter{symbolPainter};
    ScopedInstall<WaypointStyleImages> installStyleImages{styleImages};
    ScopedInstall<TargetEnvironment> installTargetEnvironment{targetEnvironment};
    ScopedInstall<EventSoundLinks> installSounds{sounds};
};

CProgramServices::CProgramServices() : m_installed(std::make_unique<Installations>()) {}

CProgramServices::~CProgramServices() = default;
