#pragma once

namespace plat {
class Dialog;
}

// A whole-number field of a settings page with its spin arrows beside it (the handheld's
// up-down control with a buddy edit): the arrows write their position into the field, and a
// number typed into the field moves the arrows and is shown clamped into their range once the
// field loses the focus. A text that is no whole number stays as typed, so that leaving the
// page can refuse it. User-interface thread only.
class CSpinField {
public:
    constexpr CSpinField(int editId, int spinId, int low, int high)
        : m_edit(editId), m_spin(spinId), m_low(low), m_high(high) {}

    int EditId() const { return m_edit; }

    // At the page's initialisation: the range, only the arrows shown, and `value` (clamped)
    // as their position and the field's text.
    void Init(plat::Dialog& page, int value) const;
    // The page's command handling for the two controls; true when it was one of theirs.
    bool OnCommand(plat::Dialog& page, int id, unsigned code) const;
    // The field's number, clamped into the range, read without the process locale; false,
    // with the focus on the field, when it holds no whole number.
    bool Read(plat::Dialog& page, int& value) const;
    // Shows the field's number clamped (nothing for a text that is no whole number).
    void Clamp(plat::Dialog& page) const;

private:
    int m_edit;
    int m_spin;
    int m_low;
    int m_high;
};
