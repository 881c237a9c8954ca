#include "core/gui/DibSurface.h"

#include "core/geo/DisplayMetrics.h"
#include "platform/gui/draw/Surface.h"

#include <vector>

namespace {

constexpr CDibMasks kMasks565{0xF800, 0x07E0, 0x001F};
constexpr CDibMasks kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr CDibMasks kMasks888{0x00FF0000, 0x0000FF00, 0x000000FF};

bool Same(const CDibMasks& a, const CDibMasks& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

CDibSurface::CDibSurface() = default;

CDibSurface::~CDibSurface() {
    Free();
}

void CDibSurface::Free() {
    m_surface.reset();
    m_bitCount = 0;
    m_masks = CDibMasks{};
}

void* CDibSurface::GetBits() {
    return m_surface ? m_surface->Bits() : nullptr;
}

int CDibSurface::Width() const {
    return m_surface ? m_surface->Width() : 0;
}
int CDibSurface::Height() const {
    return m_surface ? m_surface->Height() : 0;
}
int CDibSurface::Stride() const {
    return m_surface ? m_surface->Stride() : 0;
}

void* CDibSurface::Create(int width, int height, int bitsPerPixel, const CDibMasks* masks) {
    Free();
    if (width <= 0 || height <= 0 || bitsPerPixel < 1) {
        return nullptr;
    }

    plat::Surface::Format format = plat::Surface::Format::Rgb32;
    int bitCount = bitsPerPixel;
    CDibMasks used;
    std::vector<std::uint32_t> ramp;
    if (bitsPerPixel <= 14) {
        // Indexed: a grey ramp of 2^bpp levels, at most 256 (a depth above 8 is lowered to 8).
        const int levels = bitsPerPixel > 8 ? 256 : (1 << bitsPerPixel);
        const int step = 255 / (levels - 1);
        ramp.resize(static_cast<std::size_t>(levels));
        for (int i = 0; i < levels; ++i) {
            const std::uint32_t g = static_cast<std::uint8_t>(i * step);
            ramp[static_cast<std::size_t>(i)] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
        format = plat::Surface::Format::Indexed8;
        bitCount = 8;
    } else if (bitsPerPixel == 16) {
        if (masks == nullptr) {
            used = kMasks555; // 16 bits without masks are 5-5-5
        } else {
            used.red = masks->red != 0 ? masks->red : kMasks565.red;
            used.green = masks->green != 0 ? masks->green : kMasks565.green;
            used.blue = masks->blue != 0 ? masks->blue : kMasks565.blue;
        }
        if (Same(used, kMasks565)) {
            format = plat::Surface::Format::Rgb16;
        } else if (Same(used, kMasks555)) {
            format = plat::Surface::Format::Rgb555;
        } else {
            return nullptr;
        }
    } else if (bitsPerPixel == 24) {
        format = plat::Surface::Format::Bgr24;
    } else if (bitsPerPixel == 32) {
        // A display that reports no masks has the plain 8-8-8 layout; any other layout
        // cannot be drawn on.
        if (masks != nullptr && !Same(*masks, CDibMasks{}) && !Same(*masks, kMasks888)) {
            return nullptr;
        }
        used = kMasks888;
        format = plat::Surface::Format::Rgb32;
    } else {
        return nullptr;
    }

    auto surface = std::make_unique<plat::Surface>();
    if (!surface->Create(width, height, format)) {
        return nullptr;
    }
    if (!ramp.empty()) {
        surface->SetColorTable(ramp);
    }
    m_surface = std::move(surface);
    m_bitCount = bitCount;
    m_masks = used;
    return m_surface->Bits();
}

std::unique_ptr<CDibSurface> CDibSurface::CreateForDisplay(int width, int height) {
    const CDisplayMetrics& display = GetDisplayMetrics();
    const CDibMasks masks{display.redMask, display.greenMask, display.blueMask};
    auto surface = std::make_unique<CDibSurface>();
    if (surface->Create(width, height, display.bitsPerPixel, &masks) == nullptr) {
        return nullptr;
    }
    return surface;
}
