#include "drivers/filserlink/format/LxFlightRecord.h"

#include "core/codec/BigEndian.h"
#include "core/text/Base36.h"
#include "core/text/LocaleFreeFormat.h"
#include "drivers/lx/format/LxText.h"

#include <algorithm>
#include <string_view>

namespace lx {
namespace {

constexpr std::uint32_t kBankSize = 0x8000;
constexpr std::size_t kDateOffset = 9, kDateSize = 9;
constexpr std::size_t kMakerOffset = 59, kMakerSize = 32;
constexpr std::size_t kLengthTableSize = 32;
// A block and its CRC byte share the link's 65536-byte transfer buffer.
constexpr std::size_t kLargestBlock = 65535;

// The decimal number at offset of the date text, stopping at the next non-digit and at the
// end of the date field.
unsigned DateNumber(const LxFlightRecord& record, std::size_t offset) {
    unsigned value = 0;
    for (std::size_t i = offset; i < kDateOffset + kDateSize; ++i) {
        const std::uint8_t c = record.raw[i];
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// A digit of the file name: values beyond the alphabet are reduced into it, so the name only
// ever holds digits and capitals.
char NameDigit(unsigned value) {
    return static_cast<char>(Base36Digit(static_cast<int>(value % 36)));
}

bool MakerStartsWith(const LxFlightRecord& record, std::string_view prefix) {
    const auto* maker = record.raw.data() + kMakerOffset;
    return prefix.size() <= kMakerSize && std::equal(prefix.begin(), prefix.end(), maker);
}

// A text as a column of the list: the delimiter and the quote would split or join columns.
std::string ColumnText(std::string text) {
    std::replace(text.begin(), text.end(), ',', ' ');
    std::replace(text.begin(), text.end(), '"', ' ');
    return text;
}

} // namespace

bool ParseFlightRecord(std::span<const std::uint8_t> bytes, LxFlightRecord& record) {
    if (bytes.size() != kFlightRecordSize) {
        return false;
    }
    LxFlightRecord r;
    std::copy(bytes.begin(), bytes.end(), r.raw.begin());
    const std::uint8_t* p = r.raw.data();
    r.used = p[0] != 0;
    r.startAddress = codec::GetBe<std::uint16_t>(p + 1);
    r.startBank = codec::GetBe<std::uint16_t>(p + 3);
    r.endAddress = codec::GetBe<std::uint16_t>(p + 5);
    r.endBank = codec::GetBe<std::uint16_t>(p + 7);
    r.date = FieldText(bytes, kDateOffset, kDateSize);
    r.takeoff = FieldText(bytes, 18, 9);
    r.landing = FieldText(bytes, 27, 13);
    r.pilot = FieldText(bytes, 40, 19);
    r.maker = FieldText(bytes, kMakerOffset, kMakerSize);
    r.serial = codec::GetBe<std::uint16_t>(p + 91);
    r.flightOfDay = codec::GetBe<std::uint16_t>(p + 93);
    record = std::move(r);
    return true;
}

std::string LxFlightFileName(const LxFlightRecord& record) {
    char kind = 'F';
    const char* extension = "FIL";
    if (MakerStartsWith(record, "LXNAV")) {
        kind = 'L';
        extension = "LXN";
    } else if (MakerStartsWith(record, "SDI")) {
        kind = 'S';
        extension = "SDI";
    }
    const unsigned serial = record.serial;
    std::string name;
    name += NameDigit(DateNumber(record, 15) % 10);
    name += NameDigit(DateNumber(record, 12));
    name += NameDigit(DateNumber(record, 9));
    name += kind;
    name += NameDigit(serial / 1296);
    name += NameDigit((serial % 1296) / 36);
    name += NameDigit(serial % 36);
    name += NameDigit(record.flightOfDay);
    name += '.';
    name += extension;
    return name;
}

std::string LxFlightListLine(int index, const LxFlightRecord& record) {
    return StrPrintfA("%d,%s,%s,%s,%s,%s", index, LxFlightFileName(record), ColumnText(record.date),
                      ColumnText(record.takeoff), ColumnText(record.landing),
                      ColumnText(record.pilot));
}

bool ParseMemoryInfo(std::span<const std::uint8_t> bytes, LxMemoryInfo& info) {
    if (bytes.size() != 6) {
        return false;
    }
    LxMemoryInfo parsed;
    parsed.startAddress = codec::GetBe<std::uint16_t>(bytes.data());
    parsed.firstBank = bytes[2];
    parsed.endAddress = codec::GetBe<std::uint16_t>(bytes.data() + 3);
    parsed.lastBank = bytes[5];
    // A ring whose last bank comes before its first has no size to wrap by.
    if (parsed.firstBank > parsed.lastBank) {
        return false;
    }
    info = parsed;
    return true;
}

LxMemoryInfo FallbackMemoryInfo() {
    LxMemoryInfo info;
    info.firstBank = 8;
    return info;
}

bool FlightRange(const LxFlightRecord& r, const LxMemoryInfo& info, std::uint32_t& start,
                 std::uint32_t& end) {
    if (info.firstBank > info.lastBank) {
        return false;
    }
    const auto inMemory = [&](std::uint16_t bank) {
        return bank >= info.firstBank && bank <= info.lastBank;
    };
    // The end address may name the end of its bank; a flight never starts there.
    if (!inMemory(r.startBank) || !inMemory(r.endBank) || r.startAddress >= kBankSize ||
        r.endAddress > kBankSize) {
        return false;
    }
    const std::uint32_t banks = static_cast<std::uint32_t>(info.lastBank - info.firstBank) + 1;
    std::uint32_t from = r.startBank * kBankSize + r.startAddress;
    std::uint32_t to = r.endBank * kBankSize + r.endAddress;
    if (to < from) {
        to += banks * kBankSize;
    }
    start = from;
    end = to;
    return true;
}

std::array<std::uint8_t, 6> RangeRequest(std::uint32_t from, std::uint32_t to,
                                         const LxMemoryInfo& info) {
    const std::uint32_t banks = info.lastBank >= info.firstBank
                                    ? static_cast<std::uint32_t>(info.lastBank - info.firstBank) + 1
                                    : 0;
    const auto put = [&](std::uint8_t* out, std::uint32_t linear) {
        const std::uint32_t address = linear % kBankSize;
        std::uint32_t bank = linear / kBankSize;
        while (banks != 0 && bank > info.lastBank) {
            bank -= banks;
        }
        out[0] = static_cast<std::uint8_t>(address & 0xFF);
        out[1] = static_cast<std::uint8_t>(address >> 8);
        out[2] = static_cast<std::uint8_t>(bank);
    };
    std::array<std::uint8_t, 6> request{};
    put(request.data(), from);
    put(request.data() + 3, to);
    return request;
}

bool ParseBlockLengths(std::span<const std::uint8_t> bytes, std::size_t rangeLength,
                       std::array<std::uint16_t, 16>& lengths) {
    if (bytes.size() != kLengthTableSize) {
        return false;
    }
    std::array<std::uint16_t, 16> parsed{};
    std::size_t total = 0;
    for (std::size_t n = 0; n < parsed.size(); ++n) {
        const std::uint16_t length = codec::GetBe<std::uint16_t>(bytes.data() + 2 * n);
        if (length == 0) {
            break; // the entries after the end are not the range's
        }
        if (length > kLargestBlock) {
            return false;
        }
        total += length;
        if (total > rangeLength) {
            return false;
        }
        parsed[n] = length;
    }
    // A table without a block would leave a hole where the range's bytes belong.
    if (parsed[0] == 0 && rangeLength != 0) {
        return false;
    }
    lengths = parsed;
    return true;
}

} // namespace lx
