// Any bytes as the GPS-NAV's records: the configuration and its write command, the waypoint
// database behind a 'c' read's count, length and offset (the input's first four bytes), the
// task table and the waypoint text, the declaration and its text, and the log directory with
// the flight list. The recorder is outside input: nothing reads past the bytes, a database
// that announces more than arrived is refused, and every text keeps its lines: CR LF only at
// line ends, no other control character, file names of letters and digits only.
#include "drivers/camnavlink/format/CamLog.h"
#include "drivers/camnavlink/format/GpsNavRecords.h"
#include "support/FuzzInput.h"
#include "support/FuzzLines.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lines ended by CR LF with no other control character (the recorder's texts cannot break
// a line or a column).
void CheckLines(const std::string& text) {
    fuzz::ForEachCrLfLine(text, [](const std::string& line) {
        for (char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        }
    });
}

void CheckCommand(const std::string& command) {
    FUZZ_CHECK(!command.empty() && command.back() == '\r');
    for (std::size_t i = 0; i + 1 < command.size(); ++i) {
        const auto c = static_cast<unsigned char>(command[i]);
        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes, so that a read past them is a finding.
    const Bytes raw(data, data + size);
    const std::span<const std::uint8_t> bytes(raw);

    camnav::CGpsNavConfig config;
    if (camnav::ParseConfiguration(bytes, config)) {
        CheckCommand(camnav::PackConfigurationCommand(config));
        camnav::CGpsNavConfig again;
        FUZZ_CHECK(camnav::ParseConfiguration(camnav::PackConfiguration(config), again));
        FUZZ_CHECK(again.serial == config.serial);
    }

    camnav::CGpsNavDbInfo info;
    camnav::CGpsNavDatabase db;
    if (camnav::ParseDatabaseInfo(bytes, info)) {
        const auto table = bytes.subspan(4);
        const camnav::DbResult result = camnav::DecodeWaypointDatabase(table, info, db);
        if (result == camnav::DbResult::Ok) {
            FUZZ_CHECK(static_cast<int>(db.waypoints.size()) == info.count);
            FUZZ_CHECK(info.count == 0 ||
                       std::size_t(info.firstOffset) +
                               std::size_t(info.count) * std::size_t(info.recordLength) <=
                           table.size());
        } else {
            FUZZ_CHECK(db.waypoints.empty());
        }
        for (const auto& wp : db.waypoints) {
            CheckCommand(camnav::WaypointUploadCommand(wp));
        }
    }
    camnav::TaskTable tasks{};
    (void)camnav::ParseTaskTable(bytes, tasks);
    CheckLines(camnav::WaypointsReadText(db.waypoints, tasks));

    camnav::CGpsNavDeclaration decl;
    (void)camnav::ParseDeclaration(bytes, decl);
    CheckLines(camnav::DeclarationReadText(config, decl, db.waypoints));

    const auto entries = camnav::ParseLogDirectory(bytes);
    const std::string list = camnav::GpsNavFlightListText(
        entries, camnav::GpsNavSerialText(config.serial), config.pilot);
    CheckLines(list);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (const std::string& name :
             {camnav::GpsNavFileName(entries[i].start, "C0YA", camnav::FlightOfDay(entries, i)),
              camnav::GpsNavDownloadFileName(entries[i].start, "C0YA", 1)}) {
            for (char c : name) {
                FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || c == '.');
            }
        }
    }

    (void)camnav::GpsNavAnswerOk(bytes, camnav::CommandXor(fuzz::Bytes(data, size)));
    (void)camnav::GpsNavBlockSumOk(bytes);
    return 0;
}
