#include "core/gui/FontHelpers.h"

#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/draw/DC.h"

#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace {

constexpr int kTrueTypeSizes[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36};
constexpr int kWindowTextMargin = 6;

// The shortening rule of ShortenTextToFit for any way of measuring.
void Shorten(std::wstring& text, int available, int width,
             const std::function<int(const std::wstring&)>& measure) {
    if (width <= available || text.empty()) {
        return;
    }
    std::wstring candidate;
    for (std::size_t n = text.size(); n >= 1; --n) {
        candidate.assign(text, 0, n);
        candidate += L"...";
        if (measure(candidate) < available) {
            text = candidate;
            return;
        }
    }
    text = candidate; // the first character and the dots
}

} // namespace

plat::Size GetTextSize(const plat::DC& dc, std::wstring_view text) {
    return dc.GetTextExtent(text.empty() ? std::wstring_view(L"H") : text);
}

void ShortenTextToFit(std::wstring& text, const plat::DC& dc, const ScreenRect& rect, int width,
                      int margin) {
    Shorten(text, rect.Width() - margin, width,
            [&dc](const std::wstring& t) { return dc.GetTextExtent(t).cx; });
}

QFont ScaleFont(const QFont& font, int num, int den) {
    QFont scaled(font);
    if (den <= 0 || num <= 0) {
        return scaled;
    }
    if (scaled.pixelSize() > 0) {
        scaled.setPixelSize(std::max(1, scaled.pixelSize() * num / den));
    } else if (scaled.pointSizeF() > 0.0) {
        scaled.setPointSizeF(scaled.pointSizeF() * num / den);
    }
    return scaled;
}

void FitTextWithEllipsis(QWidget* window, std::wstring_view text) {
    if (window == nullptr) {
        return;
    }
    const QFontMetrics metrics(window->font());
    const auto measure = [&metrics](const std::wstring& t) {
        return metrics.horizontalAdvance(plat::ToQString(t));
    };
    std::wstring fitted(text);
    Shorten(fitted, window->width() - kWindowTextMargin, measure(fitted), measure);
    plat::SetWidgetText(window, fitted);
}

void DrawCaption(plat::DC& dc, ScreenRect& rect, std::wstring_view text) {
    if (!Installed<AppLinks>::Get().SelectCaptionFont(dc)) {
        dc.SelectFont(plat::Font());
    }
    dc.SetBkMode(plat::BkMode::Transparent);
    if (!text.empty()) {
        const int lineHeight = dc.GetTextExtent(L"Hg").cy;
        ScreenRect box = rect;
        dc.DrawText(text, box, plat::DT_NOPREFIX | plat::DT_SINGLELINE);
        rect.top += lineHeight + 1;
    }
    const plat::Pen old = dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, 0x000000});
    dc.MoveTo(rect.left, rect.top);
    dc.LineTo(rect.right, rect.top);
    dc.SelectPen(old);
    rect.top += 3;
}

bool AddFontFace(plat::ComboBox combo, std::wstring_view face, int fontType) {
    if (!combo.IsValid()) {
        return false;
    }
    if (combo.FindStringExact(-1, face) >= 0) {
        return true;
    }
    return combo.AddString(face, fontType) >= 0;
}

void FillFontNameCombo(plat::ComboBox combo) {
    for (const QString& family : QFontDatabase::families()) {
        const int type = QFontDatabase::isSmoothlyScalable(family) ? kTrueTypeFontType : 0;
        if (!AddFontFace(combo, plat::FromQString(family), type)) {
            return;
        }
    }
}

void FillFontSizeCombo(plat::ComboBox fontCombo, int fontIndex, plat::ComboBox sizeCombo) {
    sizeCombo.ResetContent();
    if (fontIndex < 0 || fontIndex >= fontCombo.GetCount()) {
        return;
    }
    if (fontCombo.GetItemData(fontIndex) == kTrueTypeFontType) {
        for (int size : kTrueTypeSizes) {
            if (sizeCombo.AddString(StrPrintf(L"%d", size), size) < 0) {
                return;
            }
        }
        return;
    }
    // Qt gives the sizes of a face in points already.
    const QString face = plat::ToQString(fontCombo.GetLBText(fontIndex));
    for (int points : QFontDatabase::pointSizes(face)) {
        const std::wstring text = StrPrintf(L"%d", points);
        if (sizeCombo.FindStringExact(-1, text) >= 0) {
            continue;
        }
        int at = 0;
        while (at < sizeCombo.GetCount() && sizeCombo.GetItemData(at) <= points) {
            ++at;
        }
        const int index = sizeCombo.InsertString(at, text);
        if (index < 0) {
            return;
        }
        sizeCombo.SetItemData(index, points);
    }
}

bool DrawRect(plat::DC& dc, int left, int top, int right, int bottom) {
    if (!dc.IsValid()) {
        return false;
    }
    dc.Rectangle(ScreenRect{left, top, right, bottom});
    return true;
}

bool DrawCircle(plat::DC& dc, int x, int y, int r) {
    if (!dc.IsValid()) {
        return false;
    }
    dc.Ellipse(ScreenRect{x - r, y - r, x + r, y + r});
    return true;
}
