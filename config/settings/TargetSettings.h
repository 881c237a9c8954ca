#pragma once

class CSettings;
class CTargetData;

// The navigation target kept in the settings, so that the next start flies on to it: group
// "Target" of the settings' store with the keys LaLoUnit, Source (the target's kind), Name,
// Code, Desc, Lat, Lon and Elev (metres). Lat and Lon are stored in degrees and marked
// LaLoUnit "deg"; files written before that key existed hold radians. User-interface thread.

// Reads group "Target" of the settings' current store into the target: the target is reset,
// then takes the stored values (its own, that is unknown, where a key is missing). A target
// whose longitude is not within -pi (excluded) to pi or whose latitude is not within -pi/2 to
// pi/2 is reset again rather than restored, and so is one with a coordinate that is not a
// number. Nothing without a store.
void ReadTarget(const CSettings& settings, CTargetData& target);
// Writes the target into group "Target" of the settings' current store. True when every
// write succeeded; false without a store.
bool WriteTarget(const CSettings& settings, const CTargetData& target);
