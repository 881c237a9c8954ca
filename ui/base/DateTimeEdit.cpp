#include "ui/base/DateTimeEdit.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/Dialog.h"

#include <QLineEdit>
#include <cmath>

namespace {

// A run of ASCII digits at the front of the text, between minDigits and maxDigits long; the
// digits are taken off the text. The platform's digit classes are not asked: other scripts'
// digits are not part of the form.
std::optional<int> TakeNumber(std::wstring_view& text, std::size_t minDigits,
                              std::size_t maxDigits) {
    std::size_t n = 0;
    int value = 0;
    while (n < text.size() && n < maxDigits && text[n] >= L'0' && text[n] <= L'9') {
        value = value * 10 + static_cast<int>(text[n] - L'0');
        ++n;
    }
    if (n < minDigits) {
        return std::nullopt;
    }
    text.remove_prefix(n);
    return value;
}

bool TakeChar(std::wstring_view& text, wchar_t c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

// "YYYY-MM-DD" (a year of 1 to 4 digits, month and day of 1 or 2) as the whole text.
std::optional<double> ParseDate(std::wstring_view text) {
    const auto year = TakeNumber(text, 1, 4);
    if (!year || !TakeChar(text, L'-')) {
        return std::nullopt;
    }
    const auto month = TakeNumber(text, 1, 2);
    if (!month || !TakeChar(text, L'-')) {
        return std::nullopt;
    }
    const auto day = TakeNumber(text, 1, 2);
    double date = 0.0;
    if (!day || !text.empty() || !TryDateFromYmd(*year, *month, *day, date)) {
        return std::nullopt;
    }
    return date;
}

// "H:MM" or "H:MM:SS" (hours of 1 or 2 digits, 0 to 23) as the whole text; the fraction of a
// day.
std::optional<double> ParseTime(std::wstring_view text) {
    const auto hours = TakeNumber(text, 1, 2);
    if (!hours || !TakeChar(text, L':')) {
        return std::nullopt;
    }
    const auto minutes = TakeNumber(text, 2, 2);
    if (!minutes) {
        return std::nullopt;
    }
    std::optional<int> seconds = 0;
    if (TakeChar(text, L':')) {
        seconds = TakeNumber(text, 2, 2);
    }
    if (!seconds || !text.empty() || *hours > 23 || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return TimeFromHms(*hours, *minutes, *seconds, 0);
}

// A day and a time of day as one OLE date: before day 0 the time still counts forward from
// that day's midnight, so it is subtracted from the negative day number.
double Combine(double day, double time) {
    return day >= 0.0 ? day + time : day - time;
}

} // namespace

CDateTimeEdit::CDateTimeEdit() : m_value(NowLocal()) {}

CDateTimeEdit::~CDateTimeEdit() = default;

bool CDateTimeEdit::Attach(QLineEdit* edit) {
    m_edit = edit;
    Show();
    return edit != nullptr;
}

bool CDateTimeEdit::SubclassDlgItem(int id, const plat::Dialog& dialog) {
    return Attach(dialog.GetItem<QLineEdit>(id));
}

void CDateTimeEdit::SetValue(double date) {
    m_value = date;
    Show();
}

void CDateTimeEdit::SetMode(int mode) {
    m_mode = mode;
    Show();
}

void CDateTimeEdit::Show() {
    if (m_edit == nullptr) {
        return;
    }
    std::wstring text;
    switch (m_mode) {
    case kDateOnly:
        text = FormatDate(m_value);
        break;
    case kTimeOnly:
        text = FormatTime(m_value);
        break;
    default:
        text = FormatDateTime(m_value);
        break;
    }
    m_edit->setText(plat::ToQString(text));
}

std::optional<double> CDateTimeEdit::Parse(std::wstring_view text, int mode, double day) {
    text = codec::Trim(text, codec::Blanks::SpaceTab);
    switch (mode) {
    case kDateOnly:
        return ParseDate(text);
    case kTimeOnly: {
        const auto time = ParseTime(text);
        // The stored value must itself be a date the field could show.
        if (!time || FormatDate(day).empty()) {
            return std::nullopt;
        }
        return Combine(std::trunc(day), *time);
    }
    default: {
        const std::size_t blank = text.find_first_of(L" \t");
        const auto date = ParseDate(text.substr(0, blank));
        if (!date) {
            return std::nullopt;
        }
        if (blank == std::wstring_view::npos) {
            return date; // a date alone is its midnight
        }
        const auto time = ParseTime(codec::Trim(text.substr(blank), codec::Blanks::SpaceTab));
        if (!time) {
            return std::nullopt;
        }
        return Combine(*date, *time);
    }
    }
}

bool CDateTimeEdit::GetValue(double& out) const {
    if (m_edit == nullptr) {
        return false;
    }
    const auto parsed = Parse(plat::FromQString(m_edit->text()), m_mode, m_value);
    if (!parsed) {
        return false;
    }
    out = *parsed;
    return true;
}
