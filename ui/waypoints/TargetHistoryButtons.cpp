/*
 * Copies up to three past targets out of the shared history and shows them on a dialog's buttons.
 * Fill comes first: it stores the copies with a flag for each slot, and Entry and ReachColour then
 * answer from those alone. ReachColour only works out a colour and Paint only puts one on a
 * button, so the caller joins the two.
 */
#include "ui/waypoints/TargetHistoryButtons.h"

#include "core/base/Globals.h"
#include "core/gui/FontHelpers.h"
#include "core/types/Unknown.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetData.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/Dialog.h"
#include "ui/base/HoverButton.h"

#include <cstddef>

int CTargetHistoryButtons::SlotOf(int id) {
    for (std::size_t slot = 0; slot < kIds.size(); ++slot) {
        if (kIds[slot] == id) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

QWidget* CTargetHistoryButtons::MakeControl(const plat::DlgControl& row, QWidget* parent) {
    return SlotOf(row.id) >= 0 ? CHoverButton::MakeControl(row, parent) : nullptr;
}

// Null for a slot out of range, and also when the control is missing or is no CHoverButton, so
// Fill and Paint test the result.
CHoverButton* CTargetHistoryButtons::Button(const plat::Dialog& dialog, int slot) const {
    if (slot < 0 || slot >= static_cast<int>(kIds.size())) {
        return nullptr;
    }
    return dynamic_cast<CHoverButton*>(dialog.GetDlgItem(kIds[static_cast<std::size_t>(slot)]));
}

const CTargetHistPoint* CTargetHistoryButtons::Entry(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(kIds.size()) ||
        !m_has[static_cast<std::size_t>(slot)]) {
        return nullptr;
    }
    return &m_entries[static_cast<std::size_t>(slot)];
}

void CTargetHistoryButtons::Fill(const plat::Dialog& dialog, bool fit) {
    const auto* history = FindGlobal<CTargetContainer>(L"TargetContainer");
    const int count = history != nullptr ? history->GetCount() : 0;
    for (std::size_t slot = 0; slot < kIds.size(); ++slot) {
        // With 5 entries the slots read 3, 2 and 1; with a single one they ask for -1, -2 and -3.
        // The range is left to GetEntry, and a null from it marks the slot as empty.
        const int index = count - 2 - static_cast<int>(slot);
        const CTargetHistPoint* entry = history != nullptr ? history->GetEntry(index) : nullptr;
        m_has[slot] = entry != nullptr;
        static const CTargetHistPoint kNone;
        // An empty slot is overwritten as well, so nothing of an earlier fill stays behind its
        // cleared flag.
        m_entries[slot].CopyFrom(entry != nullptr ? *entry : kNone);
        if (CHoverButton* button = Button(dialog, static_cast<int>(slot))) {
            const std::wstring name = entry != nullptr ? entry->name : std::wstring();
            if (fit) {
                FitTextWithEllipsis(button, name);
            } else {
                button->setText(plat::ToQString(name));
            }
            button->setEnabled(entry != nullptr);
        }
    }
}

bool CTargetHistoryButtons::ReachColour(int slot, const TargetFix& fix, bool orLevel,
                                        Color fallback, Color& colour) const {
    const CTargetHistPoint* entry = Entry(slot);
    if (entry == nullptr) {
        return false;
    }
    CTargetData target;
    target.SetFrom(*entry, /*addToHistory=*/false);
    target.Compute(fix, /*windByAltitude=*/true, /*full=*/false);
    const auto reached = [orLevel](double arrival) {
        return IsKnown(arrival) && (arrival > 0.0 || (orLevel && arrival == 0.0));
    };
    // The first test wins: an arrival height of -50 with 120 at MacCready 0 gives kReachMc0Color.
    // An unknown height counts as not reached, so two unknown ones give the fallback.
    colour = reached(target.arrAlt)      ? kReachColor
             : reached(target.arrAltMc0) ? kReachMc0Color
                                         : fallback;
    return true;
}

void CTargetHistoryButtons::Paint(const plat::Dialog& dialog, int slot, Color color) const {
    CHoverButton* button = Button(dialog, slot);
    if (button == nullptr) {
        return;
    }
    for (const int index : {CHoverButton::kBackgroundHovered, CHoverButton::kBackgroundNormal,
                            CHoverButton::kBackgroundFocused}) {
        button->SetColor(index, color, false);
    }
    button->update();
}
