#pragma once

#include "core/codec/LittleEndian.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The point stream of a mapped airspace file: where it lies and how its entries are cut.
struct AirspaceStream {
    const std::uint8_t* begin = nullptr; // first byte of the stream
    const std::uint8_t* end = nullptr;   // one past its last byte
    std::uint32_t entrySize = 0;         // every entry is this long, whatever its command
    std::uint32_t maxPoints = 0;         // most outline points one record may have
};

// Walks the point entries of one record: outline points (command 0x01), origin moves (0x81)
// and, at the end, the name entry (0x40-0x7F, the low six bits the length of the name that
// follows the entry). Other commands are skipped. The walk never reads outside the stream: it
// ends at the name entry, at the stream end, or before an outline point beyond the stream's
// largest point count; only the first ends it with a name (HasName).
class CAirspacePointWalk {
public:
    enum class Step { Point, Move, End };
    static constexpr std::uint32_t kMinEntrySize = 5;

    // pointOffset from the start of the stream; an offset outside it gives an empty walk.
    CAirspacePointWalk(const AirspaceStream& stream, std::uint32_t pointOffset)
        : m_end(stream.end), m_entrySize(stream.entrySize), m_pointsLeft(stream.maxPoints) {
        const auto length = static_cast<std::size_t>(stream.end - stream.begin);
        // An entry carries a command and two 16-bit offsets: shorter entries cannot be read.
        const bool usable = stream.begin != nullptr && m_entrySize >= kMinEntrySize;
        m_pos = usable && pointOffset < length ? stream.begin + pointOffset : nullptr;
    }

    // The next point or move with its two offsets in units; End when the record is over.
    Step Next(std::int32_t& dx, std::int32_t& dy) {
        while (m_pos != nullptr && static_cast<std::size_t>(m_end - m_pos) >= m_entrySize &&
               m_entries < m_entryLimit) {
            const std::uint8_t* entry = m_pos;
            const std::uint8_t command = entry[0];
            ++m_entries;
            if (command == 0x01 || command == 0x81) {
                if (command == 0x01) {
                    if (m_pointsLeft == 0) {
                        break; // more points than the file promises: the record ends here
                    }
                    --m_pointsLeft;
                }
                dx = codec::GetLe<std::int16_t>(entry + 1);
                dy = codec::GetLe<std::int16_t>(entry + 3);
                m_pos += m_entrySize;
                return command == 0x01 ? Step::Point : Step::Move;
            }
            if ((command & 0xC0) == 0x40) {
                const std::uint8_t* name = entry + m_entrySize;
                const auto room = static_cast<std::size_t>(m_end - name);
                const std::size_t length = command & 0x3F;
                m_name =
                    std::string_view(reinterpret_cast<const char*>(name), std::min(length, room));
                m_hasName = length <= room;
                break;
            }
            m_pos += m_entrySize;
        }
        m_pos = nullptr;
        return Step::End;
    }

    // Ends the walk (without a name) once this many entries have been read.
    void SetEntryLimit(std::size_t limit) { m_entryLimit = limit; }

    // After End: true when the record ended at its name entry with the whole name inside the
    // stream. The name itself (8-bit characters, cut at the stream end when it runs past).
    bool HasName() const { return m_hasName; }
    std::string_view Name() const { return m_name; }
    // Entries read so far, of every kind.
    std::size_t Entries() const { return m_entries; }

private:
    const std::uint8_t* m_pos = nullptr;
    const std::uint8_t* m_end;
    std::uint32_t m_entrySize;
    std::uint32_t m_pointsLeft;
    std::size_t m_entries = 0;
    std::size_t m_entryLimit = SIZE_MAX;
    std::string_view m_name;
    bool m_hasName = false;
};
