#pragma once

#include "core/io/PortSettings.h"

// The crash marker around the opening of a serial port: "Flags"/"OpeningPortProfile" of the
// registry store holds the profile's file name (SettingsServices::ProfileFileName) from before
// the port is touched until the attempt has returned, so that a start after a hang or crash
// inside the port driver can tell (LoadSettingsAtStartup asks whether to start in simulation
// mode). The registry writes through to disk before Mark returns. The program installs it at
// start-up (Installed<PortOpeningMarker>); it is safe on the thread that opens the port.
class CSettingsPortMarker : public PortOpeningMarker {
public:
    void Mark(bool opening) override;
};
