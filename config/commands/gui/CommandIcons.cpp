/*
 * Fills image lists with pictures from the installed IconResources and turns slot ids, icon ids
 * and waypoint styles into indexes in those lists. Key icons are loaded in two passes, first by
 * slot and then from the files the device names for its buttons, so a button's own picture
 * replaces the slot's. Command icons keep a parallel vector of ids, where the position of an id is
 * the index of its image. Style lists are cut from one strip per style, and the runway direction
 * picks the image within a list.
 */
#include "config/commands/gui/CommandIcons.h"

#include "config/commands/CommandTables.h"
#include "config/commands/gui/IconResources.h"
#include "config/store/ZelConfig.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"
#include "core/gui/BitmapHelpers.h"
#include "core/gui/ShellHelpers.h"
#include "platform/os/Registry.h"

#include <QIcon>
#include <QPixmap>
#include <map>

namespace {

// Icons come at 16 x 16; a list of another size takes them drawn on the window background and
// scaled, or as they are when that fails.
constexpr int kSmallIcon = 16;
constexpr Color kWindowBackground = 0x00FFFFFF;

// Returns the index of the new image in the list. CIconList::Add would also scale, but with its
// fast method and without a background, so it does the scaling only when IconToBitmap gives
// nothing.
int AddSmallIcon(CIconList& list, const QImage& icon) {
    if (list.Size() != icon.width() || list.Size() != icon.height()) {
        std::optional<QImage> scaled =
            IconToBitmap(QIcon(QPixmap::fromImage(icon)), icon.width(), icon.height(), list.Size(),
                         list.Size(), kWindowBackground, nullptr);
        if (scaled) {
            return list.Add(*scaled);
        }
    }
    return list.Add(icon);
}

} // namespace

void CCommandIcons::LoadHardwareKeys(CCommandTables& tables, plat::Registry& localMachine,
                                     int bugMask) {
    const CDisplayMetrics& metrics = GetDisplayMetrics();
    // Both factors must exceed 1.5; a factor of exactly 1.5 still gives 16 pixels. The new list
    // replaces the old one, so indexes from an earlier load do not carry over.
    m_keyIcons = CIconList(metrics.xFactor > 1.5 && metrics.yFactor > 1.5 ? 32 : 16);
    IconResources& resources = Installed<IconResources>::Get();

    // One image per slot: the keyboard-key rows all share the generic icon.
    std::map<int, int> loaded;
    // Gives the image index for a slot and loads each slot id at most once. A failed load is
    // remembered as -1, so it is not tried again for the next row with that slot.
    const auto iconOf = [&](int slotId) {
        const auto found = loaded.find(slotId);
        if (found != loaded.end()) {
            return found->second;
        }
        int index = -1;
        if (std::optional<QImage> icon = resources.LoadIcon(slotId, kSmallIcon)) {
            index = AddSmallIcon(m_keyIcons, *icon);
        }
        loaded.emplace(slotId, index);
        return index;
    };
    for (CCommandRow& row : tables.CurrentTable()) {
        const int index = iconOf(row.slotId);
        // A row whose slot has no icon keeps the imageIndex it had.
        if (index >= 0) {
            row.imageIndex = index;
        }
    }
    // Goes through the same cache, so no second copy is added when a row has already loaded this
    // icon. The index is -1 when the icon is missing.
    tables.SetGenericKeyIcon(iconOf(kSlotKeyboardKey));

    // Must follow the slot pass, which would otherwise overwrite the buttons' own pictures. The
    // image is appended, not exchanged, because other rows may share the slot's image.
    for (const CCommandTables::ButtonIcon& button :
         tables.ReadHardwareButtons(localMachine, bugMask)) {
        CCommandRow* row = tables.FindCommand(button.slotId);
        std::optional<QImage> icon =
            resources.ExtractFileIcon(button.file, button.index, kSmallIcon);
        if (row != nullptr && icon) {
            row->imageIndex = AddSmallIcon(m_keyIcons, *icon);
        }
    }
    std::array<std::uint8_t, 256>& flags = HardwareKeyFlags();
    const std::array<std::uint8_t, 256>& available = tables.AvailableKeys();
    // Flags are only set here, never cleared, so those set earlier stay set. Both ends of the key
    // range are included.
    for (std::size_t key = kFirstAppKey; key <= kLastAppKey; ++key) {
        if (available[key] != 0) {
            flags[key] = 1;
        }
    }
}

void CCommandIcons::LoadHardwareKeys(CCommandTables& tables) {
    // -1 has all bits set; it stays in force without a store and is also the default handed to
    // GetInt.
    int bugMask = -1;
    if (CZelConfig* store = FindGlobal<CZelConfig>(L"RegConfig")) {
        bugMask = store->GetInt(L"Flags", L"BugMask", -1);
    }
    LoadHardwareKeys(tables, plat::Registry::Root(plat::RegRoot::LocalMachine), bugMask);
}

int CCommandIcons::LoadCommandIcons(std::span<const int> iconIds) {
    // Starting from empty lists keeps a repeated call from appending a second set.
    FreeCommandIcons();
    IconResources& resources = Installed<IconResources>::Get();
    for (const int id : iconIds) {
        if (std::optional<QImage> icon = resources.LoadIcon(id, kCommandIconSize)) {
            // The id is stored only once the image is in the list. This keeps ids and images in
            // step when an icon is missing: if the second of three ids has none, the third gets
            // index 1.
            if (m_commandIcons.Add(*icon) >= 0) {
                m_commandIconIds.push_back(id);
            }
        }
    }
    return CommandIconCount();
}

// Both must be emptied together, since an id's position is its image index.
void CCommandIcons::FreeCommandIcons() {
    m_commandIcons.Clear();
    m_commandIconIds.clear();
}

// With a duplicated id the first image is found.
int CCommandIcons::FindCommandIcon(int iconId) const {
    for (std::size_t i = 0; i < m_commandIconIds.size(); ++i) {
        if (m_commandIconIds[i] == iconId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CCommandIcons::CreateWaypointStyleImages() {
    m_styleIconSize = GetDisplayMetrics().xFactor > 1.5 ? 24 : 16;
    // Style 3, for example, is bitmap 304 at 24 pixels and 234 at 16.
    const int first = m_styleIconSize == 24 ? IconResources::kFirstStyleStrip24
                                            : IconResources::kFirstStyleStrip16;
    IconResources& resources = Installed<IconResources>::Get();
    for (int s = 0; s < kStyleCount; ++s) {
        CIconList& list = m_styles[static_cast<std::size_t>(s)];
        // The list is replaced even when its strip cannot be loaded. It is then empty, which
        // CStyleImageLists::Draw takes as the sign to draw the style itself.
        list = CIconList(m_styleIconSize);
        if (std::optional<QImage> strip = resources.LoadBitmap(first + s)) {
            list.AddStrip(*strip, IconResources::kStripTransparent);
        }
    }
}

int CCommandIcons::GetWaypointStyleImage(const CIconList*& list, int& image, int& size, int style,
                                         double direction) const {
    // Set before the style is checked, so the size is filled in for an unknown style too.
    size = m_styleIconSize;
    if (style < 0 || style >= kStyleCount) {
        list = nullptr;
        image = 0;
        return image;
    }
    // The pointer refers to a member of this object, and the caller does not own it. A later
    // CreateWaypointStyleImages changes the list behind it.
    list = &m_styles[static_cast<std::size_t>(style)];
    image = CCommandTables::RunwayImageIndex(list->Count(), direction);
    return image;
}

CCommandIcons& CommandIcons() {
    // Created on the first call and shared by all callers.
    static CCommandIcons icons;
    return icons;
}
