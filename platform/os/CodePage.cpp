#include "platform/os/CodePage.h"

#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {

namespace {

// iconv's name for the in-memory wide text: wchar_t in the machine's byte order (UTF-32).
constexpr const char* kWideName = "WCHAR_T";

// Function-local, so that a static initialiser elsewhere may already set it.
struct SystemCodePageSlot {
    std::mutex mutex;
    std::string name = "WINDOWS-1252";
};

SystemCodePageSlot& SystemSlot() {
    static SystemCodePageSlot slot;
    return slot;
}

// Converters shared by the whole process: each conversion borrows a descriptor for its pair
// of code pages and gives it back (descriptors carry conversion state, so one is never used by
// two threads at once), and opening one per call would load the converter tables every time.
// Not thread_local: a thread-local object with a destructor pins the shared library it lives
// in, and the driver plug-ins carry this code; they must unload when the host lets them go.
class IconvPool {
public:
    using Key = std::pair<std::string, std::string>;

    IconvPool() = default;
    IconvPool(const IconvPool&) = delete;
    IconvPool& operator=(const IconvPool&) = delete;
    ~IconvPool() {
        std::lock_guard lock(m_mutex);
        for (auto& entry : m_free) {
            for (iconv_t cd : entry.second) {
                iconv_close(cd);
            }
        }
        m_free.clear();
        Gone() = true;
    }

    // A descriptor for to <- from in its initial shift state, or invalid() when iconv does not
    // know the pair. Give it back with Give.
    iconv_t Take(const Key& key) {
        {
            std::lock_guard lock(m_mutex);
            auto it = m_free.find(key);
            if (it != m_free.end() && !it->second.empty()) {
                iconv_t cd = it->second.back();
                it->second.pop_back();
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                return cd;
            }
        }
        return iconv_open(key.first.c_str(), key.second.c_str());
    }

    void Give(const Key& key, iconv_t cd) {
        if (cd == invalid()) {
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            // Bounded: a caller looping over made-up names must not grow the pool for ever.
            auto it = m_free.find(key);
            if (it == m_free.end() && m_free.size() < 64) {
                it = m_free.emplace(key, std::vector<iconv_t>{}).first;
            }
            if (it != m_free.end() && it->second.size() < 8) {
                it->second.push_back(cd);
                return;
            }
        }
        iconv_close(cd);
    }

    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    // True once the pool has been destroyed at exit (or at a plug-in's unload): conversions
    // that still run from other destructors then open and close their own descriptor.
    static bool& Gone() {
        static bool gone = false;
        return gone;
    }

private:
    std::mutex m_mutex;
    std::map<Key, std::vector<iconv_t>> m_free;
};

IconvPool& Pool() {
    static IconvPool pool;
    return pool;
}

// One conversion's descriptor, given back when the conversion ends.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : m_key(to, from) {
        // An empty name would make iconv use the process locale's code page.
        if (to.empty() || from.empty()) {
            return;
        }
        if (IconvPool::Gone()) {
            m_cd = iconv_open(to.c_str(), from.c_str());
            m_own = true;
        } else {
            m_cd = Pool().Take(m_key);
        }
    }
    ~Converter() {
        if (m_cd == IconvPool::invalid()) {
            return;
        }
        if (m_own) {
            iconv_close(m_cd);
        } else {
            Pool().Give(m_key, m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t Get() const { return m_cd; }

private:
    IconvPool::Key m_key;
    iconv_t m_cd = IconvPool::invalid();
    bool m_own = false;
};

// Runs the whole input through cd. Input that cannot be converted (invalid or unmappable
// sequences, a sequence cut off at the end) is skipped by `unit` bytes and `replacement` is
// appended in its place. Returns false when anything was replaced.
bool Convert(iconv_t cd, const char* in, std::size_t inLeft, std::size_t unit,
             const std::string& replacement, std::string& out) {
    bool clean = true;
    std::string buf(inLeft * 4 + 16, '\0');
    std::size_t used = 0;
    char* src = const_cast<char*>(in);
    auto grow = [&buf](std::size_t extra) { buf.resize(buf.size() * 2 + extra + 16); };
    while (inLeft > 0) {
        char* dst = buf.data() + used;
        std::size_t dstLeft = buf.size() - used;
        std::size_t r = iconv(cd, &src, &inLeft, &dst, &dstLeft);
        used = buf.size() - dstLeft;
        if (r != static_cast<std::size_t>(-1)) {
            continue;
        }
        if (errno == E2BIG) {
            grow(0);
            continue;
        }
        // EILSEQ (not convertible) or EINVAL (cut off at the end): replace one unit.
        clean = false;
        std::size_t skip = unit < inLeft ? unit : inLeft;
        src += skip;
        inLeft -= skip;
        if (buf.size() - used < replacement.size()) {
            grow(replacement.size());
        }
        std::memcpy(buf.data() + used, replacement.data(), replacement.size());
        used += replacement.size();
    }
    // A stateful code page may still owe a shift sequence back to its initial state.
    for (;;) {
        char* dst = buf.data() + used;
        std::size_t dstLeft = buf.size() - used;
        std::size_t r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        used = buf.size() - dstLeft;
        if (r == static_cast<std::size_t>(-1) && errno == E2BIG) {
            grow(0);
            continue;
        }
        break;
    }
    buf.resize(used);
    out = std::move(buf);
    return clean;
}

// Bytes per code unit of a code page, so that a bad unit is skipped whole.
std::size_t UnitOf(const std::string& codePage) {
    const std::string upper = codec::AsciiUpper(codePage);
    if (upper.find("UTF-32") != std::string::npos || upper.find("UTF32") != std::string::npos ||
        upper.find("UCS-4") != std::string::npos || upper.find("UCS4") != std::string::npos ||
        upper == "WCHAR_T") {
        return 4;
    }
    if (upper.find("UTF-16") != std::string::npos || upper.find("UTF16") != std::string::npos ||
        upper.find("UCS-2") != std::string::npos || upper.find("UCS2") != std::string::npos) {
        return 2;
    }
    return 1;
}

} // namespace

bool ToWide(std::string_view bytes, const std::string& codePage, std::wstring& out) {
    out.clear();
    const Converter converter(kWideName, codePage);
    iconv_t cd = converter.Get();
    if (cd == IconvPool::invalid()) {
        return false;
    }
    std::wstring q = L"?";
    std::string replacement(reinterpret_cast<const char*>(q.data()), sizeof(wchar_t));
    std::string raw;
    bool clean = Convert(cd, bytes.data(), bytes.size(), UnitOf(codePage), replacement, raw);
    out.assign(raw.size() / sizeof(wchar_t), L'\0');
    if (!out.empty()) {
        std::memcpy(out.data(), raw.data(), out.size() * sizeof(wchar_t));
    }
    return clean;
}

bool FromWide(std::wstring_view text, const std::string& codePage, std::string& out) {
    out.clear();
    const Converter converter(codePage, kWideName);
    iconv_t cd = converter.Get();
    if (cd == IconvPool::invalid()) {
        return false;
    }
    // '?' as the target code page writes it (two bytes in UTF-16, for example).
    std::string replacement;
    {
        static const wchar_t q = L'?';
        if (!Convert(cd, reinterpret_cast<const char*>(&q), sizeof q, sizeof q, "?", replacement) ||
            replacement.empty()) {
            replacement.assign(1, '?');
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // iconv would encode values that are no characters (beyond U+10FFFF) into bytes no
    // reader accepts, so those are replaced here; each run of real characters is converted.
    auto isCharacter = [](wchar_t c) { return codec::IsScalarValue(codec::CodeOf(c)); };
    bool clean = true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && isCharacter(text[j])) {
            ++j;
        }
        if (j > i) {
            std::string part;
            if (!Convert(cd, reinterpret_cast<const char*>(text.data() + i),
                         (j - i) * sizeof(wchar_t), sizeof(wchar_t), replacement, part)) {
                clean = false;
            }
            out += part;
        }
        if (j < text.size()) {
            out += replacement;
            clean = false;
            ++j;
        }
        i = j;
    }
    return clean;
}

std::string SystemCodePage() {
    SystemCodePageSlot& slot = SystemSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.name;
}

void SetSystemCodePage(const std::string& codePage) {
    SystemCodePageSlot& slot = SystemSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.name = codePage.empty() ? std::string("WINDOWS-1252") : codePage;
}

std::wstring AnsiToWide(std::string_view bytes) {
    std::wstring out;
    ToWide(bytes, SystemCodePage(), out);
    return out;
}

std::string WideToAnsi(std::wstring_view text) {
    std::string out;
    FromWide(text, SystemCodePage(), out);
    return out;
}

} // namespace plat
