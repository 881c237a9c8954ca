#include "config/xml/UrlStream.h"

#include "config/xml/Utf8Converter.h"
#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"

#include <cerrno>
#include <system_error>

bool CUrlStream::Fail(int error, std::wstring text) {
    m_error = error != 0 ? error : EIO;
    if (text.empty()) {
        // The system's text for the error, "No such file or directory" and the like, in the
        // language of the environment (UTF-8).
        CUtf8Converter().Utf8ToWide(std::generic_category().message(m_error), text,
                                    CUtf8Converter::Invalid::Replace);
    }
    m_errorText = std::move(text);
    return false;
}

void CUrlStream::ClearError() {
    m_error = 0;
    m_errorText.clear();
}

bool HasControlChars(std::wstring_view address) {
    for (wchar_t wc : address) {
        const std::uint32_t c = codec::CodeOf(wc);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || !codec::IsScalarValue(c)) {
            return true;
        }
    }
    return false;
}

bool HasAddressPrefix(std::wstring_view address, std::wstring_view prefix) {
    return address.size() >= prefix.size() &&
           codec::EqualsNoCaseAscii(address.substr(0, prefix.size()), prefix);
}
