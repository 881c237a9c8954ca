#pragma once

#include "navdata/igc/IgcText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lx {

// The text of a zero-terminated field at offset of a recorder record (RecorderFieldText),
// bounded by the field and by the record: the recorder does not always terminate a full
// field.
inline std::string FieldText(std::span<const std::uint8_t> record, std::size_t offset,
                             std::size_t size) {
    if (offset >= record.size()) {
        return {};
    }
    return RecorderFieldText(record.subspan(offset, std::min(size, record.size() - offset)));
}

// The lines of a text the driver interface hands over: split at CR LF, CR or LF, without the
// line ends. A text ending with a line end has no empty last line.
inline std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

} // namespace lx
