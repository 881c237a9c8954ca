#include "config/xml/ZelXmlFastReader.h"

#include "core/io/FileHelpers.h"
#include "core/io/WidePath.h"
#include "platform/os/File.h"

#include <string_view>

CZelXmlFastReader::CZelXmlFastReader(std::wstring name) : CZelXmlReader(std::move(name)) {}

CZelXmlFastReader::~CZelXmlFastReader() = default;

bool CZelXmlFastReader::ReadRootTag(const std::wstring& path, std::wstring& text) {
    text.clear();
    if (!m_buffer) {
        m_buffer = std::make_unique<std::uint8_t[]>(kBufferSize);
    }
    // Regular files only: a pipe or device named in a profile folder could block or never end.
    plat::File file;
    if (!FileExists(path) || !file.Open(WidePath(path), plat::File::Mode::Read)) {
        return false;
    }
    std::uint8_t* const buffer = m_buffer.get();
    // p: where the next collected byte of a tag goes; 0 while outside a tag. The tag's text is
    // collected at the start of the buffer, in place, and each piece is read in behind it.
    std::size_t p = 0;
    for (;;) {
        const std::size_t room = kBufferSize - p;
        if (room == 0) {
            return false;
        }
        const std::int64_t got = file.Read(buffer + p, room);
        if (got <= 0) {
            return false;
        }
        const std::size_t end = p + static_cast<std::size_t>(got);
        for (std::size_t i = p; i < end; ++i) {
            const std::uint8_t b = buffer[i];
            if (b == '<') {
                if (p == 0) {
                    p = 1;
                }
            } else if (b == '>') {
                if (p < 2 || buffer[1] == '?' || buffer[1] == '!') {
                    p = 0; // an empty tag, a declaration, instruction or comment
                } else {
                    const std::string_view tag(reinterpret_cast<const char*>(buffer + 1), p - 1);
                    return m_cvt.Utf8ToWide(tag, text);
                }
            } else if (p > 0) {
                buffer[p++] = b;
            }
        }
        // Outside a tag (p == 0) the next piece may use the whole buffer again.
    }
}
