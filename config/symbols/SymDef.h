#pragma once

#include "core/base/ZelBase.h"
#include "core/base/ZelTypedList.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One point of a shape, in definition units: x to the right, y forward (up on the screen
// when not rotated). Stored as two signed 16-bit little-endian values.
struct SymPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    friend bool operator==(const SymPoint&, const SymPoint&) = default;
};

// The shape of a polygon symbol (aircraft, orientation arrow, wind arrow, final-glide bar):
// a named polygon with a size factor. The object name is the definition's name ("Glider 1").
//
// The definition keeps its own copy of the points. The owned flag says whether the set that
// holds the definition owns the object: shapes read from the registry are owned and deleted
// when their set is emptied; the built-in shapes are program-wide objects that a set only
// refers to.
class CSymDef : public CZelBase {
public:
    // displayText is the English text of the display name (the name itself when empty).
    CSymDef(std::wstring name, int displayNameId, bool owned, double factorBase,
            std::span<const SymPoint> points, std::wstring displayText = {});
    ~CSymDef() override = default;

    // String id of the name shown in lists (0 for shapes read from the registry).
    int GetDisplayNameId() const { return m_displayNameId; }
    // The name shown in lists: the text of the string id, else its English text.
    std::wstring GetDisplayName() const;
    bool IsOwned() const { return m_owned; }
    // Pixels per definition unit at symbol size 1.0 on the 240 x 320 reference screen.
    double GetFactorBase() const { return m_factorBase; }
    int GetNumPoints() const { return static_cast<int>(m_points.size()); }
    std::span<const SymPoint> GetPoints() const { return m_points; }

private:
    int m_displayNameId;
    std::wstring m_displayText;
    bool m_owned;
    double m_factorBase;
    std::vector<SymPoint> m_points;
};

// A set of shape definitions: built-in ones and loaded ones (owned flag set) side by side.
using CSymDefSet = CZelTypedList<CSymDef>;

// Deletes every definition of the set whose owned flag is set (the others are only removed)
// and empties the set.
void DeleteSymDefs(CSymDefSet& set);

// The first definition of the set whose name equals name, ignoring case; when none matches,
// none if noFallback is set or the set is empty, otherwise the set's first definition.
CSymDef* FindSymDef(const CSymDefSet& set, std::wstring_view name, bool noFallback);

// The program-wide look-up of a definition by name in every definition set (the symbol
// sets install it at start-up); polygon symbols use it when they load their shape by name.
// Without one installed, or for an unknown name, the answer is none.
using SymDefFinder = const CSymDef* (*)(std::wstring_view name);
void SetSymDefFinder(SymDefFinder finder);
const CSymDef* FindAnySymDef(std::wstring_view name);
