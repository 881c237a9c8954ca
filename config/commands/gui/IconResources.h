#pragma once

#include <QImage>
#include <optional>
#include <string>

// Where the command, key and waypoint-style pictures come from: the program's icon and bitmap
// resources by id, and icons in files named by the device's description of its buttons. An
// upward interface (core/base/Installed.h): a program with pictures of its own installs them;
// the fall-back draws the pictures this program has always shown for its keys and waypoint
// styles and reads icon files with the image readers of the platform.
class IconResources {
public:
    // Ids of the waypoint-style strips: style s is bitmap 231 + s with 16-pixel images and
    // 301 + s with 24-pixel ones.
    static constexpr int kFirstStyleStrip16 = 231;
    static constexpr int kFirstStyleStrip24 = 301;
    // Images in the strips of airfield and outlanding styles, a runway direction each (the
    // image i shows a runway turned by i x pi / count from the map's up).
    static constexpr int kRunwayImages = 8;
    // Masked pixels of the strips: RGB 008080.
    static constexpr unsigned kStripTransparent = 0x00808000;

    virtual ~IconResources() = default;

    // The icon of that id drawn at size x size; none when there is none. Fall-back: the key
    // icons 30200-30224 (cursor keys, Enter, hardware and tool buttons) and the generic key
    // icon 30290.
    virtual std::optional<QImage> LoadIcon(int id, int size);
    // The bitmap of that id. Fall-back: the waypoint-style strips.
    virtual std::optional<QImage> LoadBitmap(int id);
    // The icon with the index in a picture file, at size x size; none when the file is not a
    // readable picture or has no such image. Fall-back: any format the platform reads, the
    // index choosing the image of a file with several.
    virtual std::optional<QImage> ExtractFileIcon(const std::wstring& file, int index, int size);
};
