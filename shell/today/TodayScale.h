#pragma once

// The item's own display scaling: the layout was drawn for a 240 x 320 screen and grows with
// the short and the long side separately, so a landscape screen keeps the proportions of its
// portrait twin.
class TodayScale {
public:
    // Base layout the numbers passed to X and Y were drawn for.
    static constexpr int kBaseShort = 240;
    static constexpr int kBaseLong = 320;
    static constexpr int kDefaultPixelsPerInch = 96;

    TodayScale() { Init(kBaseShort, kBaseLong, kDefaultPixelsPerInch); }

    // A size or resolution that is not positive (or absurdly large) counts as the base layout,
    // so a broken host table cannot give a zero or negative item.
    void Init(int width, int height, int pixelsPerInch);

    int X(int n) const; // along the short side
    int Y(int n) const; // along the long side

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int PixelsPerInch() const { return m_pixelsPerInch; }
    bool Landscape() const { return m_width > m_height; }
    double ShortFactor() const { return m_shortFactor; }
    double LongFactor() const { return m_longFactor; }

private:
    int m_width = kBaseShort;
    int m_height = kBaseLong;
    int m_pixelsPerInch = kDefaultPixelsPerInch;
    double m_shortFactor = 1.0;
    double m_longFactor = 1.0;
};
