#include "config/xml/InternetStream.h"

#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"
#include "core/text/LocaleFreeFormat.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// A host name is at most 253 characters; the handheld kept 256.
constexpr std::size_t kMaxHostChars = 256;
// Nothing in a document fetch should wait longer than this for the other side.
constexpr long kConnectTimeoutS = 30;
constexpr long kStallTimeoutS = 60;
constexpr long kMaxRedirects = 5;

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
    void operator()(char* p) const { curl_free(p); }
};
using CurlEasy = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlText = std::unique_ptr<char, CurlDeleter>;

bool CurlReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

// Secrets are overwritten before their memory goes back.
void Wipe(std::string& s) {
    if (!s.empty()) {
        explicit_bzero(s.data(), s.size());
    }
    s.clear();
}

// The address as UTF-8 for the URL parser, with blanks and non-ASCII bytes as %XX escapes
// (the parser takes neither as they stand).
std::string EscapedUtf8(std::wstring_view address) {
    std::string utf8;
    codec::AppendUtf8(utf8, address);
    std::string out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b >= 0x7F) {
            out += '%';
            out += codec::AsciiUpper(codec::HexDigitLower(b >> 4));
            out += codec::AsciiUpper(codec::HexDigitLower(b & 0xF));
        } else {
            out += ch;
        }
    }
    Wipe(utf8);
    return out;
}

// A user name, password or login option: overwritten when it goes.
struct Secret {
    std::string text;
    ~Secret() { Wipe(text); }
};

std::string GetPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, flags) != CURLUE_OK || !raw) {
        return {};
    }
    CurlText text(raw);
    std::string out(raw);
    explicit_bzero(raw, std::strlen(raw));
    return out;
}

std::wstring Widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The errno that stands for a libcurl failure.
int ErrnoOf(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return EHOSTUNREACH;
    case CURLE_COULDNT_CONNECT:
        return ECONNREFUSED;
    case CURLE_OPERATION_TIMEDOUT:
        return ETIMEDOUT;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return ENOENT;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return EACCES;
    case CURLE_FILESIZE_EXCEEDED:
        return EFBIG;
    case CURLE_OUT_OF_MEMORY:
        return ENOMEM;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return EINVAL;
    default:
        return EIO;
    }
}

int ErrnoOfHttpStatus(long status) {
    switch (status) {
    case 404:
    case 410:
        return ENOENT;
    case 401:
    case 403:
        return EACCES;
    default:
        return EIO;
    }
}

// What libcurl's write callback fills: the body, up to the limit.
struct Sink {
    std::string* body;
    std::size_t limit;
    bool tooLarge = false;
};

std::size_t WriteToSink(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (n > sink->limit - sink->body->size()) {
        sink->tooLarge = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, n);
    return n;
}

} // namespace

CInternetStream::CInternetStream(std::wstring name, Protocol protocol)
    : CUrlStream(std::move(name)), m_protocol(protocol) {}

CInternetStream::~CInternetStream() = default;

std::wstring CInternetStream::AddressForDisplay(std::wstring_view address) {
    // The authority starts after "scheme:" and an optional "//", and ends at the path, query
    // or fragment; a user name and password stand before its last "@".
    const std::size_t colon = address.find(L':');
    std::size_t start = colon == std::wstring_view::npos ? 0 : colon + 1;
    for (int k = 0; k < 2 && start < address.size() && address[start] == L'/'; ++k) {
        ++start;
    }
    std::size_t end = address.find_first_of(L"/?#", start);
    if (end == std::wstring_view::npos) {
        end = address.size();
    }
    const std::size_t at = address.substr(start, end - start).rfind(L'@');
    std::wstring shown(address.substr(0, start));
    shown += at == std::wstring_view::npos ? address.substr(start) : address.substr(start + at + 1);
    for (wchar_t& c : shown) {
        if (HasControlChars(std::wstring_view(&c, 1))) {
            c = L'?';
        }
    }
    return shown;
}

bool CInternetStream::Open(const std::wstring& address, bool read) {
    Close();
    ClearError();
    SetAddress(AddressForDisplay(address));
    if (!read) {
        return Fail(EROFS, L"Network addresses can only be read");
    }
    if (HasControlChars(address)) {
        return Fail(EINVAL, L"Control characters in the address");
    }
    if (address.size() > kMaxAddressChars) {
        return Fail(ENAMETOOLONG, L"The address is too long");
    }
    if (!CurlReady()) {
        return Fail(EIO, L"The network client could not be started");
    }

    const bool http = m_protocol == Protocol::Http;
    std::string escaped = EscapedUtf8(address);
    CurlUrl url(curl_url());
    const bool parsed =
        url && curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), 0) == CURLUE_OK;
    Wipe(escaped);
    if (!parsed) {
        return Fail(EINVAL, L"Invalid address");
    }
    if (GetPart(url.get(), CURLUPART_SCHEME) != (http ? "http" : "ftp")) {
        return Fail(EINVAL, L"Invalid address");
    }
    const std::string host = GetPart(url.get(), CURLUPART_HOST);
    if (host.empty() || host.size() > kMaxHostChars) {
        return Fail(host.empty() ? EINVAL : ENAMETOOLONG, L"Invalid host name");
    }
    // The login goes to libcurl apart from the address, so that the address kept has none.
    const Secret user{GetPart(url.get(), CURLUPART_USER, CURLU_URLDECODE)};
    const Secret password{GetPart(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE)};
    const Secret options{GetPart(url.get(), CURLUPART_OPTIONS, CURLU_URLDECODE)};
    curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_OPTIONS, nullptr, 0);
    const std::string clean = GetPart(url.get(), CURLUPART_URL);
    SetAddress(Widen(clean));

    CurlEasy curl(curl_easy_init());
    if (!curl || clean.empty()) {
        return Fail(ENOMEM);
    }
    CURL* h = curl.get();
    Sink sink{&m_body, GetReadLimit()};
    // What keeps the transfer to its protocol and its size must hold, or nothing is fetched.
    const bool bounded =
        curl_easy_setopt(h, CURLOPT_URL, clean.c_str()) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, http ? "http,https" : "ftp") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, http ? "http,https" : "ftp") == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.limit)) ==
            CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteToSink) == CURLE_OK &&
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!bounded) {
        return Fail(EIO, L"The network client refused its settings");
    }
    if (!user.text.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.text.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.text.c_str());
    }
    if (!options.text.empty()) {
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, options.text.c_str());
    }
    if (http) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    } else {
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, kStallTimeoutS);
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallTimeoutS);

    m_body.clear();
    m_pos = 0;
    const CURLcode result = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    bool ok = false;
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        Fail(EFBIG, StrPrintf(L"The document is larger than %zu bytes", sink.limit));
    } else if (http && result == CURLE_HTTP_RETURNED_ERROR) {
        Fail(ErrnoOfHttpStatus(status), StrPrintf(L"HTTP %ld", status));
    } else if (result != CURLE_OK) {
        Fail(ErrnoOf(result), Widen(curl_easy_strerror(result)));
    } else if (http && (status < 200 || status > 299)) {
        Fail(ErrnoOfHttpStatus(status), StrPrintf(L"HTTP %ld", status));
    } else {
        ok = true;
    }
    if (!ok) {
        m_body.clear();
        m_body.shrink_to_fit();
        return false;
    }
    m_open = true;
    return true;
}

bool CInternetStream::Close() {
    m_open = false;
    m_body.clear();
    m_body.shrink_to_fit();
    m_pos = 0;
    return true;
}

StreamResult CInternetStream::Read(void* buffer, std::size_t count, std::size_t& read) {
    read = 0;
    if (!m_open) {
        return StreamResult::Failed;
    }
    if (count == 0) {
        return StreamResult::Ok;
    }
    if (!buffer) {
        return StreamResult::Failed;
    }
    const std::size_t n = std::min(count, m_body.size() - m_pos);
    std::memcpy(buffer, m_body.data() + m_pos, n);
    m_pos += n;
    read = n;
    return StreamResult::Ok;
}

StreamResult CInternetStream::Write(const void*, std::size_t, std::size_t& written) {
    written = 0;
    return StreamResult::NotImplemented;
}
