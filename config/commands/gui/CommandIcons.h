#pragma once

#include "config/commands/gui/IconList.h"

#include <array>
#include <span>
#include <vector>

class CCommandTables;
namespace plat {
class Registry;
}

// The pictures that go with commands, keys and waypoint styles: the key-icon list with the
// index of the generic key icon, the command-icon list (32 x 32) with the icon id of each of
// its images, and the 18 waypoint-style lists with their icon size. The pictures come from
// the installed IconResources.
//
// The program-wide object is CommandIcons(). User-interface thread only.
class CCommandIcons {
public:
    static constexpr int kStyleCount = 18;
    static constexpr int kCommandIconSize = 32;

    // Key icons of 16 pixels, or 32 when both display factors are above 1.5. Every row of
    // the current key table gets the icon of its slot and the generic key icon (30290) is
    // loaded; then the device's hardware buttons give their rows names and icons
    // (CCommandTables::ReadHardwareButtons) and the program-wide hardware-key flags
    // (HardwareKeyFlags) are set from the buttons found.
    void LoadHardwareKeys(CCommandTables& tables, plat::Registry& localMachine, int bugMask);
    // As above with the registry's HKEY_LOCAL_MACHINE and the bug mask of the registry
    // store "RegConfig" (Flags/BugMask, all bits without it).
    void LoadHardwareKeys(CCommandTables& tables);

    // The command icons: for each icon id of the menu's actions (in the order of its action
    // table) the icon at 32 x 32 when there is one; the ids found are kept in image order.
    // Returns how many were found.
    int LoadCommandIcons(std::span<const int> iconIds);
    void FreeCommandIcons();
    // The image of an icon id in the command-icon list; -1 when it has none.
    int FindCommandIcon(int iconId) const;

    // The waypoint-style lists: icons of 16 pixels, or 24 when the horizontal display factor
    // is above 1.5, style s from bitmap 231 + s or 301 + s.
    void CreateWaypointStyleImages();
    // For a style 0..17: its list, the image for the runway direction (radians relative to
    // the map's up; see CCommandTables::RunwayImageIndex) and the icon size; for another
    // style the list is null and the image 0. Returns the image index.
    int GetWaypointStyleImage(const CIconList*& list, int& image, int& size, int style,
                              double direction) const;
    int StyleIconSize() const { return m_styleIconSize; }

    const CIconList& KeyIcons() const { return m_keyIcons; }
    const CIconList& CommandIconList() const { return m_commandIcons; }
    const std::vector<int>& CommandIconIds() const { return m_commandIconIds; }
    int CommandIconCount() const { return static_cast<int>(m_commandIconIds.size()); }

private:
    CIconList m_keyIcons;
    CIconList m_commandIcons{kCommandIconSize};
    std::vector<int> m_commandIconIds;
    std::array<CIconList, kStyleCount> m_styles;
    int m_styleIconSize = 16;
};

// The program-wide command icons.
CCommandIcons& CommandIcons();
