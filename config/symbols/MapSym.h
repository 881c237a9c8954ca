#pragma once

#include "core/base/ZelBase.h"
#include "core/types/ScreenRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CMapProfile;
class CTargetData;
class CZelConfig;
struct TargetFix;
namespace plat {
class DC;
}

// Base of everything drawn over the map in screen coordinates: the aircraft, the arrows, the
// final-glide bar, the scale, the task button, the warning bar, the speed-to-fly bar, the
// replay-speed box, the simulator arrow, the drag frame and the navigation boxes. A symbol
// owns its screen rectangle and keeps it attached to one corner of the map window, so that it
// follows size and orientation changes of the screen, and stores its placement and flags in
// the configuration store. The object name is the symbol's name.
//
// The symbols of a map profile are data of the settings: they are loaded, saved, copied,
// laid out, updated and hit-tested here without any drawing layer. What needs one (drawing,
// measuring text) goes through the installed MapSymDrawing, whose implementation lives in the
// gui/ half that only the program links, so the Qt-free builds keep every virtual resolved.
//
// Geometry rules: a rectangle of all zeros is a symbol that has not been placed yet.
// Rectangles and anchor offsets read from a store are accepted only within +-kMaxCoord
// pixels (and not inverted), so that no later sum of coordinates can overflow; anything else
// keeps the current value.
class CMapSym : public CZelBase {
public:
    // Corners a symbol is attached to.
    static constexpr int kAnchorTopLeft = 0;
    static constexpr int kAnchorTopRight = 1;
    static constexpr int kAnchorBottomLeft = 2;
    static constexpr int kAnchorBottomRight = 3;

    static constexpr int kMaxCoord = 32767;
    // Pixels a hit test with the grow flag adds on every side.
    static constexpr int kHitGrow = 3;

    // Symbol kinds (ids).
    static constexpr int kIdNone = -1;
    static constexpr int kIdSimArrow = 1;
    static constexpr int kIdDrag = 2;
    static constexpr int kIdAirplane = 10;
    static constexpr int kIdFile = 11;
    static constexpr int kIdOrientation = 12;
    static constexpr int kIdWind = 13;
    static constexpr int kIdFinalGlide = 14;
    static constexpr int kIdTask = 15;
    static constexpr int kIdZoom = 16;
    static constexpr int kIdStf = 17;
    static constexpr int kIdWarn = 18;
    static constexpr int kIdNavBoxFirst = 20;
    static constexpr int kIdNavBoxLast = 60;

    CMapSym() : CMapSym(std::wstring(), kIdNone) {}
    CMapSym(std::wstring name, int id);
    ~CMapSym() override = default;

    // Symbols are copied only through CopyFrom (into an object of the same class).
    CMapSym(const CMapSym&) = delete;
    CMapSym& operator=(const CMapSym&) = delete;

    // A new object of the same class with that class's defaults (the run-time creation used
    // to copy a profile); none for a class that cannot be made so.
    virtual std::unique_ptr<CMapSym> CreateInstance() const;
    // CreateInstance followed by CopyFrom(*this); none when the class cannot be made.
    std::unique_ptr<CMapSym> Clone() const;

    // ---- virtual operations -------------------------------------------------------------
    // Centre of the rectangle (integer halves).
    virtual void GetCenter(ScreenPoint& center) const;
    // Draws the symbol over the map; the base draws nothing.
    virtual void Draw(plat::DC& dc, const CMapProfile& profile);
    // Sizes and places the symbol in a w x h map window (dc measures texts). The base
    // re-attaches the rectangle to its corner (AttachToAnchor); subclasses first compute their
    // size and, while unplaced, their default place and anchor, then call it.
    virtual void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h);
    // Whether a settings change (its mask) makes the symbol of profile `profileIndex` need a
    // new layout even though it compares equal to its snapshot; the base: false.
    virtual bool NeedsReset(std::uint32_t mask, const CMapProfile& profile, int profileIndex) const;
    // Takes the newest aircraft values, the current target and the map angle (radians, the
    // rotation of the map, 0 for north up); the base takes nothing.
    virtual void Update(const TargetFix& plane, const CTargetData& target, double mapAngle);
    // Only a visible, clickable symbol is hit: its rectangle (grown by kHitGrow on every side
    // with grow) must hold the point, right and bottom edges excluded.
    virtual bool HitTest(const ScreenPoint& point, bool grow);
    virtual void SetVisible(bool visible) { m_visible = visible; }
    // Moves the rectangle's left-top to (x, y) keeping its size, then back inside the
    // w x h window: a negative left becomes 0, a right edge beyond w moves it left, a negative
    // top becomes 0, a bottom beyond h moves it up (a symbol larger than the window ends
    // with its right and bottom on the window's edges). Last the anchor offsets.
    virtual void MoveTo(int x, int y, int w, int h);
    // With AutoAnchor the anchor becomes the quarter of the window that holds the
    // rectangle's centre placed at (x, y); then the anchor offsets for (x, y).
    virtual void SetAnchorFromPosition(int x, int y, int w, int h);
    // The symbol's values in its record "MapSym%03d" (by id) of the section; nothing when the
    // symbol is not persistent. The name read back is not used: a symbol keeps the name it
    // was made with.
    virtual void Load(CZelConfig& store, std::wstring_view section);
    // False when the symbol is persistent and a value could not be written.
    [[nodiscard]] virtual bool Save(CZelConfig& store, std::wstring_view section) const;
    // Name, id, rectangle, anchor, AutoAnchor, the offsets and the five flags; subclasses
    // add their own fields only when the other object is of their class.
    virtual void CopyFrom(const CMapSym& other);
    // False for none; else the same id and the same Transparent, AllowDrag, Clickable and
    // Visible.
    virtual bool IsEqual(const CMapSym* other) const;

    // ---- plain operations ---------------------------------------------------------------
    // Re-attaches the rectangle to its corner in a w x h window (anchors 1 to 3 measure from
    // the right and/or bottom edge), keeping its size, then MoveTo. The common last step of
    // every symbol's layout.
    void AttachToAnchor(int w, int h);
    // Anchor 0: offsets x, y; 1: w - x, y; 2: x, h - y; 3: w - x, h - y; other anchors
    // change nothing.
    void UpdateAnchorOffsets(int x, int y, int w, int h);

    int GetId() const { return m_id; }
    // The record key: "MapSym%03d" with the id.
    std::wstring GetSectionName() const;

    const ScreenRect& GetRect() const { return m_rect; }
    void SetRect(const ScreenRect& rect) { m_rect = rect; }
    void GetSize(int& width, int& height) const;
    int GetWidth() const { return m_rect.right - m_rect.left; }
    int GetHeight() const { return m_rect.bottom - m_rect.top; }
    // False while the rectangle is all zero.
    bool IsPlaced() const;
    // False only when the symbol is placed and an anchor offset is negative.
    bool IsAnchorValid() const;

    int GetAnchor() const { return m_anchor; }
    void SetAnchor(int anchor) { m_anchor = anchor; }
    bool IsAutoAnchor() const { return m_autoAnchor; }
    void SetAutoAnchor(bool autoAnchor) { m_autoAnchor = autoAnchor; }
    int GetAnchorX() const { return m_anchorX; }
    int GetAnchorY() const { return m_anchorY; }

    bool IsVisible() const { return m_visible; }
    bool IsTransparent() const { return m_transparent; }
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    bool IsClickable() const { return m_clickable; }
    void SetClickable(bool clickable) { m_clickable = clickable; }
    bool IsAllowDrag() const { return m_allowDrag; }
    void SetAllowDrag(bool allowDrag) { m_allowDrag = allowDrag; }
    bool IsPersistent() const { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }

    // Whether a rectangle read from a store may be used (see the class comment).
    static bool IsStorableRect(const ScreenRect& rect);

protected:
    // The record's values, read and written while the record is the store's context. A
    // subclass reads and writes its own values after its base's.
    virtual void LoadRecord(CZelConfig& store);
    [[nodiscard]] virtual bool SaveRecord(CZelConfig& store) const;

    int m_id;
    int m_anchor = kAnchorTopLeft;
    bool m_autoAnchor = true;
    int m_anchorX = -1;
    int m_anchorY = -1;
    ScreenRect m_rect;
    bool m_visible = true;
    bool m_allowDrag = true;
    bool m_transparent = true;
    bool m_clickable = true;
    bool m_persistent = true;
};
