#include "platform/os/SerialDevices.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace plat {

namespace {

namespace fs = std::filesystem;

// The kinds of serial device, in the order they are listed. Only the first three are taken
// from the device folder alone when the kernel's view is missing: a ttyS node proves nothing.
constexpr std::array<std::string_view, 4> kKinds = {"ttyUSB", "ttyACM", "rfcomm", "ttyS"};
constexpr std::size_t kUart = 3;
// Numbers beyond this are no device the kernel makes.
constexpr std::size_t kMaxDigits = 6;

struct TtyName {
    std::size_t kind = 0;
    unsigned number = 0;
};

// The kind and number of a device name such as "ttyUSB0"; none for other names.
std::optional<TtyName> ParseTtyName(std::string_view name) {
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        if (!name.starts_with(kKinds[k])) {
            continue;
        }
        const std::string_view digits = name.substr(kKinds[k].size());
        if (digits.empty() || digits.size() > kMaxDigits ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        TtyName tty{k, 0};
        std::from_chars(digits.data(), digits.data() + digits.size(), tty.number);
        return tty;
    }
    return std::nullopt;
}

// A UART port of the kernel has a UART behind it: its "type" is not 0 (unknown). An attribute
// that cannot be read says nothing, and the port is left out.
bool HasUart(const fs::path& ttyEntry) {
    std::ifstream in(ttyEntry / "type");
    char text[16] = {};
    if (!in.read(text, sizeof text - 1) && in.gcount() <= 0) {
        return false;
    }
    const char* end = text + in.gcount();
    int type = 0;
    const auto [at, ec] = std::from_chars(text, end, type);
    return ec == std::errc() && at != text && type != 0;
}

// Whether a tty the kernel lists is a serial device that is there to use.
bool KernelTtyCounts(const fs::path& ttyEntry, const TtyName& tty) {
    return tty.kind != kUart || HasUart(ttyEntry);
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace

std::vector<std::string> FindSerialDevices(const SerialDeviceFolders& folders) {
    std::vector<std::pair<TtyName, std::string>> found;
    std::error_code ec;
    fs::directory_iterator kernel(folders.sysTty, ec);
    const bool haveKernelView = !ec;
    fs::directory_iterator nodes;
    if (haveKernelView) {
        nodes = std::move(kernel);
    } else {
        nodes = fs::directory_iterator(folders.dev, ec);
        if (ec) {
            return {};
        }
    }
    for (; nodes != fs::directory_iterator(); nodes.increment(ec)) {
        if (ec) {
            break;
        }
        const std::string name = nodes->path().filename().string();
        const std::optional<TtyName> tty = ParseTtyName(name);
        if (!tty) {
            continue;
        }
        if (haveKernelView ? !KernelTtyCounts(nodes->path(), *tty) : tty->kind == kUart) {
            continue;
        }
        const fs::path node = folders.dev / name;
        if (Exists(node)) {
            found.emplace_back(*tty, node.string());
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.kind, a.first.number) < std::pair(b.first.kind, b.first.number);
    });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& [tty, path] : found) {
        paths.push_back(std::move(path));
    }
    return paths;
}

bool IsSerialDevicePresent(std::string_view path, const SerialDeviceFolders& folders) {
    const std::string text(path);
    struct stat st {};
    if (text.empty() || ::stat(text.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    std::error_code ec;
    const fs::path devFolder = fs::canonical(folders.dev, ec);
    // A name in the device folder that the kernel lists as a tty of its own must pass its
    // rules, under the name given and under the name a link leads to.
    const auto passes = [&](const fs::path& p) {
        const fs::path parent = p.parent_path();
        if (parent != folders.dev && (devFolder.empty() || parent != devFolder)) {
            return true;
        }
        const std::string name = p.filename().string();
        const std::optional<TtyName> tty = ParseTtyName(name);
        const fs::path entry = folders.sysTty / name;
        return !tty || !Exists(entry) || KernelTtyCounts(entry, *tty);
    };
    const fs::path given = fs::path(text).lexically_normal();
    const fs::path resolved = fs::canonical(given, ec);
    return passes(given) && (ec || passes(resolved));
}

} // namespace plat
