#pragma once

#include "config/glide/GliderPolar.h"
#include "platform/gui/dialog/PropertySheet.h"

#include <array>
#include <string>
#include <vector>

// The settings page of the glider polar: the polar the flight computer uses (System/Polar) is
// chosen from the built-in polars and the pilot's own ones; the figures can be edited, kept as
// a user polar under a name and applied. Page form throughout (x = km/h / 100); System/Polar
// holds the SI form.
class CPagePolar : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 145;
    static constexpr int kChangeBit = 0x800;
    static constexpr std::size_t kMaxNameLength = 14;

    // Control ids.
    static constexpr int kPolarListId = 1023;
    static constexpr int kRevertId = 1091;
    static constexpr int kDeleteId = 1092;
    static constexpr int kKindLabelId = 1098;
    static constexpr int kNameId = 1089;
    static constexpr int kMinLoadId = 1090;
    static constexpr int kStallId = 1085;
    static constexpr int kCoefAId = 1070;
    static constexpr int kCoefBId = 1071;
    static constexpr int kCoefCId = 1072;
    static constexpr int kUserOnlyId = 1075;
    static constexpr int kBestGlideId = 1093;
    static constexpr int kMinSinkId = 1094;
    static constexpr int kSample1Id = 1095;
    static constexpr int kSample2Id = 1096;
    static constexpr int kSample3Id = 1097;

    // Polar record flags as the page uses them.
    static constexpr std::uint8_t kFlagUser = CGliderPolar::kFlagUser;
    static constexpr std::uint8_t kFlagDeleted = 0x80;

    CPagePolar();
    ~CPagePolar() override;

    // The page's user polars (deleted ones still in place, flagged), for tests.
    const std::vector<CGliderPolar>& GetUserPolars() const { return m_userPolars; }
    // The three sample speeds (m/s) chosen for the speed unit.
    const std::array<double, 3>& GetSampleSpeeds() const { return m_sampleSpeeds; }
    // The sample speeds for a speed-unit name ("m/s", "kts", "mph", anything else km/h).
    static std::array<double, 3> SampleSpeedsFor(const std::wstring& speedUnit);

protected:
    bool OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    bool OnCommand(int id, unsigned code) override;

private:
    static int RegisterTemplate();

    // The edited figures as read from the fields; `bad` the first field that does not read
    // or lies outside its limits (0 when all read).
    struct Edited {
        std::wstring name;  // trimmed and cut to kMaxNameLength
        CGliderPolar polar; // page form
        int bad = 0;
    };

    // Item data of the list: n > 0 user polar n (1-based), n < 0 built-in row -n - 1.
    void FillList();
    void ShowSelection();
    void ShowPolar(const CGliderPolar& polar);
    void UpdateInfo();
    // A field's number: unchanged text gives the value shown in it, so that figures shown
    // rounded are not changed by merely passing through the page.
    bool ReadCoefficient(int id, double shown, double& value) const;
    Edited ReadFields() const;
    // Keeps the edited figures as the chosen polar (a built-in row, or a user polar made or
    // updated) and, with `apply`, copies it into System/Polar. False when the figures were
    // refused: the message is shown, the bad field has the focus and nothing changed.
    bool StoreFigures(bool apply);
    void Refuse(int id);
    void OnDelete();
    void OnNameKillFocus();
    void OnListDropDown();
    // The list entry whose name equals `name` (blanks at the ends and case ignored), -1.
    int FindEntry(const std::wstring& name) const;
    // Whether the fields differ from what ShowSelection put there.
    bool IsEdited() const;
    // The page's user polars into the live settings (Cancel restores the snapshot).
    void PublishUserPolars() const;
    void Apply(const CGliderPolar& pagePolar) const;

    std::vector<CGliderPolar> m_userPolars; // page form; kFlagDeleted marks deleted ones
    int m_selected = -1;
    std::array<double, 3> m_sampleSpeeds{};
    // What ShowSelection put into the fields, text and value.
    CGliderPolar m_shown;
    std::wstring m_shownName, m_shownLoad, m_shownStall, m_shownA, m_shownB, m_shownC;
    bool m_initialised = false;
    bool m_busy = false; // a store (and its message box) is running
};
