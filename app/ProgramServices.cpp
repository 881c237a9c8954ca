/*
 * Joins the lower layers' interfaces to the program's implementations for as long as one
 * CProgramServices object lives. Constructing it builds a single Installations struct, whose
 * members first create the implementations and then install them; destroying it undoes both in
 * reverse. There are no further calls to make, so the lifetime of that object is the whole
 * protocol.
 */
#include "app/ProgramServices.h"

#include "app/ProgramAirspaceWarningSound.h"
#include "app/ProgramEventSounds.h"
#include "app/ProgramFlightStateLinks.h"
#include "app/ProgramLinks.h"
#include "app/ProgramMapSymLinks.h"
#include "app/ProgramPanModeLinks.h"
#include "app/ProgramSettingsServices.h"
#include "app/ProgramTaskEvents.h"
#include "app/ProgramWpMessages.h"
#include "app/ProgramXmlDocMessages.h"
#include "config/commands/gui/IconResources.h"
#include "config/commands/gui/StyleImageLists.h"
#include "config/settings/SettingsPortMarker.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "config/symbols/gui/MapSymPainter.h"
#include "core/base/Installed.h"
#include "live/computer/LiveTargetEnvironment.h"

// Member order matters here. Members are constructed from top to bottom and destroyed from bottom
// to top, so with the implementations above the installs, each one exists before it is installed
// and is still alive when its install is withdrawn. A new service needs an object in the upper
// group and an install in the lower one.
struct CProgramServices::Installations {
    ProgramSettingsServices settings;
    ProgramLinks links;
    ProgramPanModeLinks panMode;
    CSettingsPortMarker portMarker;
    DefaultMapProfileSymbols symbols;
    CMapSymPainter symbolPainter;
    ProgramMapSymLinks symbolLinks;
    // The program's pictures are the ones the platform layer draws.
    IconResources icons;
    CStyleImageLists styleImages;
    CLiveTargetEnvironment targetEnvironment;
    ProgramEventSounds sounds;
    ProgramTaskEvents taskEvents;
    ProgramAirspaceWarningSound airspaceSound;
    ProgramFlightStateLinks flightState;
    ProgramWpMessages wpMessages;
    ProgramXmlDocMessages xmlMessages;

    // The template argument names the type under which the lower layers look the object up, mostly
    // an interface that the implementation derives from.
    ScopedInstall<SettingsServices> installSettings{settings};
    ScopedInstall<AppLinks> installLinks{links};
    ScopedInstall<PanModeLinks> installPanMode{panMode};
    ScopedInstall<PortOpeningMarker> installPortMarker{portMarker};
    ScopedInstall<MapProfileSymbols> installSymbols{symbols};
    ScopedInstall<MapSymDrawing> installSymbolPainter{symbolPainter};
    ScopedInstall<MapSymLinks> installSymbolLinks{symbolLinks};
    ScopedInstall<IconResources> installIcons{icons};
    ScopedInstall<WaypointStyleImages> installStyleImages{styleImages};
    ScopedInstall<TargetEnvironment> installTargetEnvironment{targetEnvironment};
    ScopedInstall<EventSoundLinks> installSounds{sounds};
    ScopedInstall<TaskNavigationEvents> installTaskEvents{taskEvents};
    ScopedInstall<AirspaceWarningSound> installAirspaceSound{airspaceSound};
    ScopedInstall<FlightStateLinks> installFlightState{flightState};
    ScopedInstall<WpMessages> installWpMessages{wpMessages};
    ScopedInstall<XmlDocMessages> installXmlMessages{xmlMessages};
};

CProgramServices::CProgramServices() : m_installed(std::make_unique<Installations>()) {}

// Defaulted here rather than in the header because deleting Installations needs its full
// definition.
CProgramServices::~CProgramServices() = default;
