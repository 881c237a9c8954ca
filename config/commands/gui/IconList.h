#pragma once

#include "platform/gui/draw/Color.h"

#include <QImage>
#include <vector>

namespace plat {
class DC;
}

// A list of square images of one size, each with its mask (transparent pixels), found by
// index: the command, key and waypoint-style icons. Images of another size are scaled to the
// list's size when added.
class CIconList {
public:
    explicit CIconList(int size = 16) : m_size(size) {}

    int Size() const { return m_size; }
    int Count() const { return static_cast<int>(m_images.size()); }
    // Adds the image; the index of the new image, -1 for an empty image.
    int Add(const QImage& image);
    // Adds every `Size()`-wide image of a strip side by side, with `transparent` as the colour
    // of the masked pixels; the number added.
    int AddStrip(const QImage& strip, Color transparent);
    // The image at the index; a null image for an index outside the list.
    QImage Image(int index) const;
    // Draws the image with its top left corner at (x, y); nothing for an index outside.
    void Draw(plat::DC& dc, int index, int x, int y) const;
    void Clear() { m_images.clear(); }

private:
    int m_size;
    std::vector<QImage> m_images;
};
