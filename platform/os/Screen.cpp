#include "platform/os/Screen.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace plat {

namespace {

constexpr int kBaseDpi = 96;
constexpr int kBaseShortSide = 240;

struct State {
    ScreenInfo info;
    int fixedDpi = 0; // 0: follows the short side
};

std::mutex& StateMutex() {
    static std::mutex m;
    return m;
}

State& TheState() {
    static State s;
    return s;
}

int DefaultDpi(const ScreenInfo& info) {
    const int shortSide = std::min(info.width, info.height);
    // Rounded to the nearest whole dpi; 96 per 240 pixels of the short side.
    return std::max(1, (shortSide * kBaseDpi + kBaseShortSide / 2) / kBaseShortSide);
}

bool ParseInt(std::string_view text, int& value) {
    if (text.empty()) {
        return false;
    }
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

ScreenInfo Screen::Get() {
    std::lock_guard lock(StateMutex());
    ScreenInfo info = TheState().info;
    info.dpiY = TheState().fixedDpi > 0 ? TheState().fixedDpi : DefaultDpi(info);
    return info;
}

ScreenRect Screen::GetRect() {
    const ScreenInfo info = Get();
    return ScreenRect{0, 0, info.width, info.height};
}

bool Screen::SetSize(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        return false;
    }
    std::lock_guard lock(StateMutex());
    TheState().info.width = width;
    TheState().info.height = height;
    return true;
}

bool Screen::SetBitsPerPixel(int bitsPerPixel) {
    std::lock_guard lock(StateMutex());
    ScreenInfo& info = TheState().info;
    if (bitsPerPixel == 16) {
        info.bitsPerPixel = 16;
        info.redMask = 0xF800;
        info.greenMask = 0x07E0;
        info.blueMask = 0x001F;
        return true;
    }
    if (bitsPerPixel == 32) {
        info.bitsPerPixel = 32;
        info.redMask = 0x00FF0000;
        info.greenMask = 0x0000FF00;
        info.blueMask = 0x000000FF;
        return true;
    }
    return false;
}

void Screen::SetMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    std::lock_guard lock(StateMutex());
    ScreenInfo& info = TheState().info;
    info.redMask = red;
    info.greenMask = green;
    info.blueMask = blue;
}

bool Screen::SetDpi(int dpiY) {
    if (dpiY < 0 || dpiY > 2000) {
        return false;
    }
    std::lock_guard lock(StateMutex());
    TheState().fixedDpi = dpiY;
    return true;
}

void Screen::Reset() {
    std::lock_guard lock(StateMutex());
    TheState() = State{};
}

void Screen::Restore(const ScreenInfo& info, int fixedDpi) {
    std::lock_guard lock(StateMutex());
    TheState().info = info;
    TheState().fixedDpi = fixedDpi;
}

bool Screen::ParseSize(std::string_view text, int& width, int& height) {
    const auto sep = text.find_first_of("xX*");
    if (sep == std::string_view::npos) {
        return false;
    }
    int w = 0;
    int h = 0;
    if (!ParseInt(text.substr(0, sep), w) || !ParseInt(text.substr(sep + 1), h)) {
        return false;
    }
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

bool Screen::ApplyOption(std::string_view argument, std::string* problem) {
    constexpr std::string_view kScreen = "--screen=";
    constexpr std::string_view kBpp = "--bpp=";
    constexpr std::string_view kDpi = "--dpi=";
    const auto refuse = [&](std::string_view why) {
        if (problem != nullptr) {
            *problem = std::string(argument) + ": " + std::string(why);
        }
        return false;
    };
    if (argument.starts_with(kScreen)) {
        static const std::string kSizes = "the virtual screen is WxH pixels, at most " +
                                          std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide);
        int w = 0;
        int h = 0;
        return (ParseSize(argument.substr(kScreen.size()), w, h) && SetSize(w, h)) ||
               refuse(kSizes);
    }
    if (argument.starts_with(kBpp)) {
        int bpp = 0;
        return (ParseInt(argument.substr(kBpp.size()), bpp) && SetBitsPerPixel(bpp)) ||
               refuse("the pixel format is 16 or 32 bits per pixel");
    }
    if (argument.starts_with(kDpi)) {
        int dpi = 0;
        return (ParseInt(argument.substr(kDpi.size()), dpi) && dpi > 0 && SetDpi(dpi)) ||
               refuse("the resolution is 1 to 2000 dpi");
    }
    return false;
}

ScopedScreen::ScopedScreen() {
    std::lock_guard lock(StateMutex());
    m_saved = TheState().info;
    m_savedFixedDpi = TheState().fixedDpi;
}

ScopedScreen::~ScopedScreen() {
    Screen::Restore(m_saved, m_savedFixedDpi);
}

} // namespace plat
