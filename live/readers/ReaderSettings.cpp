#include "live/readers/ReaderSettings.h"

#include "config/settings/Settings.h"

ReaderSettings ReaderSettingsFrom(const CSettings& settings) {
    ReaderSettings out;
    out.reader = settings.system.reader;
    out.comParams = settings.serialReader.comParams;
    out.lastInBlock = settings.serialReader.lastInBlock;
    out.ignoreChecksum = settings.serialReader.ignoreChecksum;
    out.simLat = settings.simReader.lat;
    out.simLon = settings.simReader.lon;
    out.simAlt = settings.simReader.alt;
    out.simTrk = settings.simReader.trk;
    out.simSpeed = settings.simReader.speed;
    out.simDataRate = settings.simReader.dataRate;
    out.fileDataRate = settings.fileReader.dataRate;
    out.fileName = settings.fileReader.fileName;
    out.fileRepeat = settings.fileReader.repeat;
    return out;
}
