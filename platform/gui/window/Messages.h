#pragma once

#include <cstdint>

// Window messages of the program. The numbers are those the system's code was written against
// (its own messages start at WM_USER), so message tables and stored values keep their meaning.
namespace plat {

using WindowHandle = std::uint32_t; // 0 = no window
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

constexpr WindowHandle kNoWindow = 0;

constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_PAINT = 0x000F; // wParam: DC*, lParam: const ScreenRect* (to paint)
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014; // wParam: DC*; return non-zero when erased
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018; // wParam: 1 shown, 0 hidden
constexpr std::uint32_t WM_KEYDOWN = 0x0100;    // wParam: virtual key, lParam: repeat count...
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102; // wParam: the character (UTF-32)
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_TIMER = 0x0113; // wParam: timer id
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201; // wParam: MK_* flags, lParam: MakeLParam(x, y)
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_USER = 0x0400;

// wParam flags of the mouse messages.
constexpr WParam MK_LBUTTON = 0x0001;
constexpr WParam MK_SHIFT = 0x0004;
constexpr WParam MK_CONTROL = 0x0008;

// lParam of the key messages: repeat count in bits 0-15, bit 30 set when the key was already
// down (auto-repeat), bit 31 set on release.
constexpr LParam kKeyWasDown = LParam{1} << 30;
constexpr LParam kKeyReleased = LParam{1} << 31;

// Virtual key codes of the keys the program handles. Letters and digits are their upper-case
// ASCII codes.
constexpr unsigned VK_BACK = 0x08;
constexpr unsigned VK_TAB = 0x09;
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_SHIFT = 0x10;
constexpr unsigned VK_CONTROL = 0x11;
constexpr unsigned VK_MENU = 0x12;
constexpr unsigned VK_ESCAPE = 0x1B;
constexpr unsigned VK_SPACE = 0x20;
constexpr unsigned VK_PRIOR = 0x21;
constexpr unsigned VK_NEXT = 0x22;
constexpr unsigned VK_END = 0x23;
constexpr unsigned VK_HOME = 0x24;
constexpr unsigned VK_LEFT = 0x25;
constexpr unsigned VK_UP = 0x26;
constexpr unsigned VK_RIGHT = 0x27;
constexpr unsigned VK_DOWN = 0x28;
constexpr unsigned VK_INSERT = 0x2D;
constexpr unsigned VK_DELETE = 0x2E;
constexpr unsigned VK_F1 = 0x70; // F1..F24 follow in order

// Two signed 16-bit values packed into the low 32 bits of an lParam (x low, y high).
constexpr LParam MakeLParam(int low, int high) {
    return static_cast<LParam>(
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16));
}
constexpr int LowWordSigned(LParam value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}
constexpr int HighWordSigned(LParam value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((value >> 16) & 0xFFFF));
}
constexpr unsigned LowWord(std::uint64_t value) {
    return static_cast<unsigned>(value & 0xFFFF);
}
constexpr unsigned HighWord(std::uint64_t value) {
    return static_cast<unsigned>((value >> 16) & 0xFFFF);
}

// One queued message.
struct Message {
    WindowHandle window = kNoWindow;
    std::uint32_t msg = WM_NULL;
    WParam wParam = 0;
    LParam lParam = 0;
};

} // namespace plat
