/*
 * Supplies pictures by drawing them or reading them from files. LoadIcon draws key icons through
 * DrawKeyIcon, which picks an arrow, the Enter sign or a labelled face by id. LoadBitmap turns an
 * id into a style and a size, and DrawStyleStrip draws that style once per runway direction, side
 * by side. ExtractFileIcon reads one image of a picture file and scales it. Each returns an empty
 * optional when it has no picture, and no state is kept between calls.
 */
#include "config/commands/gui/IconResources.h"

#include "config/commands/CommandRow.h"
#include "core/io/WidePath.h"
#include "core/types/Color.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/gui/WaypointStyleImages.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Font.h"

#include <QImageReader>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace {

constexpr Color kInk = 0x00000000;
constexpr Color kKeyFace = 0x00E0E0E0;    // RGB E0E0E0
constexpr Color kButtonFace = 0x00C08040; // RGB 4080C0
constexpr Color kWhite = 0x00FFFFFF;

// A transparent square to draw an icon on.
QImage Blank(int size) {
    // The pixels of a new QImage are uninitialised, so the fill is needed before anything is
    // drawn.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// An arrow across the square pointing in direction (dx, dy), one of the four axes.
void DrawArrow(plat::DC& dc, int size, int dx, int dy) {
    const int c = size / 2;
    const int r = size / 2 - 1;
    // At least 2 pixels, so the shaft stays visible in small icons.
    const int w = std::max(2, size / 4);
    // Tip, the two barbs and the shaft's end, for an arrow pointing right, then turned.
    const auto at = [&](int along, int across) {
        return ScreenPoint{c + along * dx - across * dy, c + along * dy + across * dx};
    };
    // At size 16, c is 8 and r is 7. Pointing right, the tip is (15, 8) and the barbs are (8, 15)
    // and (8, 1); pointing up, the tip turns to (8, 1).
    const ScreenPoint head[] = {at(r, 0), at(0, r), at(0, -r)};
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kInk});
    dc.SelectBrush(plat::Brush::Solid(kInk));
    dc.Polygon(head, 3);
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, w, kInk});
    // The shaft ends at the centre, where the base of the head lies. At size 16 it runs from (2,
    // 8) to (8, 8) for an arrow pointing right.
    const ScreenPoint from = at(-r + 1, 0);
    const ScreenPoint to = at(0, 0);
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
}

// Draws a line down the right side and then left, ending in a filled head. At size 16 the line
// goes from (13, 2) to (13, 10) and on to (5, 10), and the head has its tip at (1, 10).
void DrawEnter(plat::DC& dc, int size) {
    const int r = size / 4;
    const int right = size - 3;
    const int y = size * 2 / 3;
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, std::max(2, size / 8), kInk});
    dc.MoveTo(right, 2);
    dc.LineTo(right, y);
    dc.LineTo(r + 1, y);
    const ScreenPoint head[] = {{1, y}, {r + 1, y - r}, {r + 1, y + r}};
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kInk});
    dc.SelectBrush(plat::Brush::Solid(kInk));
    dc.Polygon(head, 3);
}

// A button face (round for hardware buttons, square for tool buttons) with its number or
// letter.
void DrawFace(plat::DC& dc, int size, bool round, Color face, const std::wstring& label) {
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, kInk});
    dc.SelectBrush(plat::Brush::Solid(face));
    const ScreenRect box{0, 0, size, size};
    if (round) {
        dc.Ellipse(box);
    } else {
        dc.RoundRect(box, size / 3, size / 3);
    }
    plat::FontDesc font;
    // Five eighths of the face, so the height is -10 at size 16 and -20 at size 32.
    font.height = -(size * 5 / 8);
    font.weight = 700;
    dc.SelectFont(plat::Font(font));
    // Without this the text background would cover part of the face.
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.SetTextColor(round ? kWhite : kInk);
    ScreenRect text = box;
    dc.DrawText(label, text, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

// Empty for a size that is not positive and for an id outside the known slots.
std::optional<QImage> DrawKeyIcon(int id, int size) {
    if (size <= 0) {
        return std::nullopt;
    }
    QImage image = Blank(size);
    {
        // The DC lives in its own block, so it is gone before the image is returned.
        plat::DC dc(image);
        switch (id) {
        // The four arrow slots have consecutive ids in the order up, down, left, right.
        case kSlotUp:
            DrawArrow(dc, size, 0, -1);
            break;
        case kSlotUp + 1:
            DrawArrow(dc, size, 0, 1);
            break;
        case kSlotUp + 2:
            DrawArrow(dc, size, -1, 0);
            break;
        case kSlotUp + 3:
            DrawArrow(dc, size, 1, 0);
            break;
        case kSlotEnter:
            DrawEnter(dc, size);
            break;
        case kSlotKeyboardKey:
            DrawFace(dc, size, false, kKeyFace, L"A");
            break;
        default:
            // Buttons are labelled from 1, so the first id of each range shows "1".
            if (id >= kSlotFirstHardwareButton && id <= kSlotLastHardwareButton) {
                DrawFace(dc, size, true, kButtonFace,
                         std::to_wstring(id - kSlotFirstHardwareButton + 1));
            } else if (id >= kSlotFirstToolButton && id <= kSlotLastToolButton) {
                DrawFace(dc, size, false, kKeyFace, std::to_wstring(id - kSlotFirstToolButton + 1));
            } else {
                return std::nullopt;
            }
        }
    }
    return image;
}

// The styles drawn with a direction. Their strips hold kRunwayImages images and the others hold
// one, so this also decides the length of the lists cut from them.
bool HasRunway(int style) {
    return style == kWpStyleGrassAirfield || style == kWpStyleOutlanding ||
           style == kWpStyleGliderSite || style == kWpStyleSolidAirfield;
}

// The strip of a waypoint style: its images side by side on the transparent colour, drawn as
// the waypoint drawing's own fall-back draws a style.
std::optional<QImage> DrawStyleStrip(int style, int size) {
    if (style < 0 || style >= kWpStyleCount) {
        return std::nullopt;
    }
    const int count = HasRunway(style) ? IconResources::kRunwayImages : 1;
    // A runway style at size 16 gives a strip of 128 x 16. The format has no alpha, so the
    // background colour marks the transparent pixels, and CIconList::AddStrip turns them into a
    // mask.
    QImage strip(size * count, size, QImage::Format_RGB32);
    strip.fill(plat::ColorToQColor(IconResources::kStripTransparent));
    plat::DC dc(strip);
    // Uses the plain class and not the installed object. That one may be CStyleImageLists, which
    // draws from the very lists these strips fill.
    WaypointStyleImages plain;
    for (int i = 0; i < count; ++i) {
        ScreenRect cell{i * size, 0, (i + 1) * size, size};
        // Clipping keeps a drawing that is wider than its cell out of the neighbouring images.
        dc.SetClipRect(&cell);
        // The images cover half a turn, since a runway line looks the same from both ends. With 8
        // images, image 2 is turned by pi / 4, or 45 degrees.
        const double direction = count > 1 ? i * std::numbers::pi / count : 0.0;
        plain.Draw(dc, style, direction, i * size + size / 2, size / 2);
    }
    dc.SetClipRect(nullptr);
    return strip;
}

} // namespace

std::optional<QImage> IconResources::LoadIcon(int id, int size) {
    return DrawKeyIcon(id, size);
}

std::optional<QImage> IconResources::LoadBitmap(int id) {
    // The two id ranges start 70 apart, so they stay separate as long as there are no more than 70
    // styles. Id 234 gives style 3 at 16 pixels, and id 304 the same style at 24.
    if (id >= kFirstStyleStrip16 && id < kFirstStyleStrip16 + kWpStyleCount) {
        return DrawStyleStrip(id - kFirstStyleStrip16, 16);
    }
    if (id >= kFirstStyleStrip24 && id < kFirstStyleStrip24 + kWpStyleCount) {
        return DrawStyleStrip(id - kFirstStyleStrip24, 24);
    }
    return std::nullopt;
}

std::optional<QImage> IconResources::ExtractFileIcon(const std::wstring& file, int index,
                                                     int size) {
    std::error_code ec;
    const std::filesystem::path path = WidePath(file);
    // The overload with an error code reports a failed file check as false instead of throwing.
    if (file.empty() || index < 0 || size <= 0 || !std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    QImageReader reader(QString::fromStdString(path.string()));
    // Image 0 is read without a jump, because jumpToImage returns false for formats that do not
    // support jumping.
    if (index > 0 && !reader.jumpToImage(index)) {
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // The aspect ratio is ignored, so a picture that is not square is stretched.
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
