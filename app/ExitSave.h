#pragma once

#include <string>
#include <string_view>

class CSettings;
class CWpContainer;
class CZelConfig;
class CZelXmlConfig;

// What the main frame saves when it closes, in this order: the waypoint file, then the
// settings. Kept apart from the window so that the order and the outcomes can be checked on
// their own.

// The waypoint container's file (the container writes only when something was modified, and
// through a temporary file, so that a failure leaves the old file). True when there was
// nothing to do or the file was stored; otherwise error gets the string id of the reason
// (CWpContainer::FileErrorText).
bool SaveWaypointsAtClose(CWpContainer& waypoints, const std::wstring& path, int& error);

// How the settings went.
enum class SettingsAtClose {
    Skipped,       // "Save profile" was off: neither the profile nor the registry touched
    Profile,       // the profile file was written (whole, then renamed over the old one)
    ProfileFailed, // it could not be written: the old profile is as it was
    RegistryOnly,  // no profile: the settings went to the registry store (or were dropped)
};

// The settings' part of the close:
//  - the registry store records Version "2.3";
//  - without saveProfile nothing else happens;
//  - with keepSettings the settings are written into the profile store and it is saved to
//    profilePath; without, the profile store starts a new empty document (root "CONFIG") that
//    is saved there, so that the defaults return at the next start;
//  - when the file was written, the settings groups are deleted from the registry store; when
//    it could not be written, the settings are saved into the registry store (keepSettings) or
//    their groups deleted there (without). The file is replaced only as a whole: a failed save
//    leaves the previous profile in place and no temporary file behind;
//  - without a profile store or path the registry store takes the settings (or loses their
//    groups without keepSettings).
// What goes to a registry store (a CZelRegConfig) is written to its file once, at the end.
// Afterwards the settings use the registry store.
SettingsAtClose SaveSettingsAtClose(CSettings& settings, CZelConfig& registry,
                                    CZelXmlConfig* profile, std::wstring_view profilePath,
                                    bool saveProfile, bool keepSettings);
