#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

// A recorded flight played to the program as a GPS receiver would have sent it: the B records of
// an IGC file, each as one NMEA block of a valid 3-D fix ($GPGGA with fix quality 1, then
// $GPRMC with status A, which ends the block), dated by the file's HFDTE record. Ground speed
// and track come from the fix sent before it. The same reader takes the B records of the logs
// the program writes.

namespace test {

struct IgcFix {
    std::string hhmmss;     // UTC time of the record
    int seconds = 0;        // the same as seconds of the day
    std::string lat;        // DDMMmmmN as the record holds it
    std::string lon;        // DDDMMmmmE
    double latitude = 0.0;  // degrees, north positive
    double longitude = 0.0; // degrees, east positive
    char validity = 'A';
    int pressureAltitude = 0; // metres
    int gpsAltitude = 0;      // metres
};

struct IgcTrack {
    int day = 0;
    int month = 0;
    int year = 0; // four digits
    std::vector<IgcFix> fixes;
    std::vector<std::string> lines; // every line, without its line end
};

namespace igcnmea {

inline bool AllDigits(std::string_view s) {
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !s.empty();
}

inline int Number(std::string_view s) {
    int n = 0;
    for (const char c : s) {
        n = n * 10 + (c - '0');
    }
    return n;
}

// "-0042" and "00049" alike.
inline int SignedNumber(std::string_view s) {
    return !s.empty() && s[0] == '-' ? -Number(s.substr(1)) : Number(s);
}

inline double DegreesOf(std::string_view digits, int degreeDigits, char hemisphere) {
    const double minutes = Number(digits.substr(static_cast<std::size_t>(degreeDigits))) / 1000.0;
    const double value =
        Number(digits.substr(0, static_cast<std::size_t>(degreeDigits))) + minutes / 60.0;
    return hemisphere == 'S' || hemisphere == 'W' ? -value : value;
}

inline std::string Checksummed(const std::string& body) {
    unsigned sum = 0;
    for (const char c : body) {
        sum ^= static_cast<unsigned char>(c);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

} // namespace igcnmea

// The date and B records of an IGC file; fixes empty when it cannot be read. Records that are
// too short or carry no digits where the format has them are skipped.
inline IgcTrack ReadIgcTrack(const std::filesystem::path& path) {
    IgcTrack track;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        track.lines.push_back(line);
        if (line.rfind("HFDTE", 0) == 0) {
            // "HFDTEDDMMYY" or "HFDTEDATE:DDMMYY,NN".
            std::string date = line.substr(5);
            if (const std::size_t colon = date.find(':'); colon != std::string::npos) {
                date = date.substr(colon + 1);
            }
            if (date.size() >= 6 && igcnmea::AllDigits(std::string_view(date).substr(0, 6))) {
                track.day = igcnmea::Number(std::string_view(date).substr(0, 2));
                track.month = igcnmea::Number(std::string_view(date).substr(2, 2));
                track.year = 2000 + igcnmea::Number(std::string_view(date).substr(4, 2));
            }
            continue;
        }
        if (line.size() < 35 || line[0] != 'B') {
            continue;
        }
        const std::string_view b(line);
        if (!igcnmea::AllDigits(b.substr(1, 6)) || !igcnmea::AllDigits(b.substr(7, 7)) ||
            !igcnmea::AllDigits(b.substr(15, 8))) {
            continue;
        }
        IgcFix fix;
        fix.hhmmss = line.substr(1, 6);
        fix.seconds = igcnmea::Number(b.substr(1, 2)) * 3600 +
                      igcnmea::Number(b.substr(3, 2)) * 60 + igcnmea::Number(b.substr(5, 2));
        fix.lat = line.substr(7, 8);
        fix.lon = line.substr(15, 9);
        fix.latitude = igcnmea::DegreesOf(b.substr(7, 7), 2, line[14]);
        fix.longitude = igcnmea::DegreesOf(b.substr(15, 8), 3, line[23]);
        fix.validity = line[24];
        fix.pressureAltitude = igcnmea::SignedNumber(b.substr(25, 5));
        fix.gpsAltitude = igcnmea::SignedNumber(b.substr(30, 5));
        track.fixes.push_back(fix);
    }
    return track;
}

// Great-circle distance in metres and initial bearing in degrees from a to b.
inline void DistanceBearing(const IgcFix& a, const IgcFix& b, double& metres, double& degrees) {
    constexpr double kRad = std::numbers::pi / 180.0;
    const double la1 = a.latitude * kRad;
    const double la2 = b.latitude * kRad;
    const double dla = la2 - la1;
    const double dlo = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dla / 2) * std::sin(dla / 2) +
                     std::cos(la1) * std::cos(la2) * std::sin(dlo / 2) * std::sin(dlo / 2);
    metres = 2.0 * 6371000.0 * std::asin(std::min(1.0, std::sqrt(h)));
    const double y = std::sin(dlo) * std::cos(la2);
    const double x = std::cos(la1) * std::sin(la2) - std::sin(la1) * std::cos(la2) * std::cos(dlo);
    degrees = std::fmod(std::atan2(y, x) / kRad + 360.0, 360.0);
}

// The NMEA block of one fix: $GPGGA, then $GPRMC, each with its checksum and CR LF. previous
// is the fix sent before it (null for the first), for speed and track.
inline std::string NmeaBlock(const IgcTrack& track, const IgcFix& fix, const IgcFix* previous) {
    double knots = 0.0;
    double course = 0.0;
    if (previous != nullptr && fix.seconds > previous->seconds) {
        double metres = 0.0;
        DistanceBearing(*previous, fix, metres, course);
        knots = metres / (fix.seconds - previous->seconds) / (1852.0 / 3600.0);
        if (metres < 1.0) {
            course = 0.0;
        }
    }
    // DDMMmmmN -> DDMM.mmm,N and DDDMMmmmE -> DDDMM.mmm,E.
    const std::string lat = fix.lat.substr(0, 4) + "." + fix.lat.substr(4, 3) + "," + fix.lat[7];
    const std::string lon = fix.lon.substr(0, 5) + "." + fix.lon.substr(5, 3) + "," + fix.lon[8];
    char gga[160];
    std::snprintf(gga, sizeof gga, "GPGGA,%s.00,%s,%s,1,08,0.9,%d.0,M,47.0,M,,", fix.hhmmss.c_str(),
                  lat.c_str(), lon.c_str(), fix.gpsAltitude);
    char rmc[160];
    std::snprintf(rmc, sizeof rmc, "GPRMC,%s.00,A,%s,%s,%.1f,%.1f,%02d%02d%02d,,,A",
                  fix.hhmmss.c_str(), lat.c_str(), lon.c_str(), knots, course, track.day,
                  track.month, track.year % 100);
    return igcnmea::Checksummed(gga) + igcnmea::Checksummed(rmc);
}

} // namespace test
