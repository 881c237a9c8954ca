#include "drivers/volklink/format/VolkRecordReader.h"

namespace {

constexpr std::size_t kTimedTagHeader = 4; // class, length, time step, tag
constexpr std::size_t kTagHeader = 3;      // class, length, tag
constexpr std::size_t kSummaryLength = 7;
constexpr std::size_t kDateTimeLength = 8;
constexpr std::size_t kFullFixLength[2] = {11, 12};
// Format version 0 has no differential fixes: its length there is 0, which is no record.
constexpr std::size_t kDiffFixLength[2] = {0, 9};

} // namespace

CVolkRecordReader::CVolkRecordReader(std::span<const std::uint8_t> bytes, Stream stream)
    : m_bytes(bytes), m_stream(stream) {}

bool CVolkRecordReader::Fail() {
    m_malformed = true;
    m_done = true;
    return false;
}

bool CVolkRecordReader::Next(VolkRecord& record) {
    if (m_done || m_pos >= m_bytes.size()) {
        m_done = true;
        return false;
    }
    const std::size_t left = m_bytes.size() - m_pos;
    const std::uint8_t* p = m_bytes.data() + m_pos;
    const unsigned version = m_version >= 1 ? 1 : 0;
    record = VolkRecord{};
    record.offset = m_pos;
    std::size_t length = 0;
    switch (p[0] & 0xE0) {
    case 0x00:
    case 0x20: {
        const bool timed = (p[0] & 0xE0) == 0x00;
        const std::size_t header = timed ? kTimedTagHeader : kTagHeader;
        if (left < header) {
            return Fail();
        }
        length = p[1];
        // A length that does not even cover the record's own header (0 above all) would
        // stall the walk or read the next record's bytes as this one's.
        if (length < header) {
            return Fail();
        }
        record.kind = timed ? VolkRecordKind::TimedTag : VolkRecordKind::Tag;
        record.timeStep = timed ? p[2] : 0;
        record.tag = p[header - 1];
        break;
    }
    case 0x40:
        length = 1;
        record.kind = VolkRecordKind::FlightStart;
        record.version = p[0] & 0x1F;
        m_version = record.version;
        break;
    case 0x60:
        record.kind = VolkRecordKind::End;
        if (m_stream == Stream::Flight) {
            // The signature follows: the record stream ends here.
            record.raw = m_bytes.subspan(m_pos, 1);
            m_done = true;
            return true;
        }
        length = kSummaryLength;
        break;
    case 0x80:
    case 0xE0: {
        if (left < 3) {
            return Fail();
        }
        const bool full = (p[0] & 0xE0) == 0x80;
        if (!full && (p[2] & 0x80)) {
            record.kind = VolkRecordKind::StreamEnd;
            record.raw = m_bytes.subspan(m_pos, 3);
            m_done = true;
            return true;
        }
        length = full ? kFullFixLength[version] : kDiffFixLength[version];
        if (length == 0) {
            return Fail();
        }
        record.kind = full ? VolkRecordKind::FullFix : VolkRecordKind::DiffFix;
        // Bit 7 of the time step marks the end of the data: no step to add then.
        record.endOfData = (p[2] & 0x80) != 0;
        record.timeStep = record.endOfData ? 0 : p[2];
        break;
    }
    case 0xA0:
        length = kDateTimeLength;
        record.kind = VolkRecordKind::DateTime;
        if (left >= 2) {
            record.timeStep = p[1];
        }
        break;
    default: // 0xC0
        length = 1;
        record.kind = VolkRecordKind::Skip;
        break;
    }
    if (length > left) {
        return Fail();
    }
    record.raw = m_bytes.subspan(m_pos, length);
    if (record.kind == VolkRecordKind::TimedTag) {
        record.data = record.raw.subspan(kTimedTagHeader);
    } else if (record.kind == VolkRecordKind::Tag) {
        record.data = record.raw.subspan(kTagHeader);
    }
    m_pos += length;
    return true;
}
