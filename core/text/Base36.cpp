#include "core/text/Base36.h"

#include "core/types/Unknown.h"

namespace {
constexpr wchar_t kDigits[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kNoDigit = UnknownInt;
} // namespace

int Base36Value(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9') {
        return ch - L'0';
    }
    if (ch >= L'A' && ch <= L'Z') {
        return ch - L'A' + 10;
    }
    return kNoDigit;
}

wchar_t Base36Digit(int value) {
    return value >= 0 && value < 36 ? kDigits[value] : L'_';
}
