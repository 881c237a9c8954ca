#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace plat {

// One key of a soft-key bar: the command it sends, or kSoftKeyPopup for a key that opens a
// popup menu of its dialog's own making.
struct SoftKey {
    int command = 0;
    unsigned stringId = 0;         // caption from the string table, 0 = none
    const wchar_t* text = nullptr; // default caption
};
constexpr int kSoftKeyPopup = 0;

// A soft-key bar as a resource: its id and its keys from left to right.
struct SoftKeyBarDef {
    int id = 0;
    std::vector<SoftKey> keys;
};

// The program's soft-key bars by id (a bar registered again replaces the earlier one).
void RegisterSoftKeyBar(SoftKeyBarDef bar);
std::optional<SoftKeyBarDef> FindSoftKeyBar(int id);

// The soft-key bar of a dialog: a row of buttons along its bottom edge, one per key. A pressed
// key calls the handler with its index and command. The keys never take the focus, so they do
// not disturb the dialog's own keyboard handling.
//
// Captions are shown without the blanks that padded them to width on the handheld's bar; the
// row gives every key the same share of the width instead.
class SoftKeyBar : public QWidget {
public:
    using Handler = std::function<void(int index, int command)>;

    SoftKeyBar(const SoftKeyBarDef& bar, QWidget* parent, Handler handler);

    int BarId() const { return m_id; }
    int KeyCount() const { return static_cast<int>(m_buttons.size()); }
    QPushButton* KeyAt(int index) const;
    // The first key that sends this command, or null.
    QPushButton* KeyFor(int command) const;

    // The bar's height on the virtual screen (26 pixels at 96 dpi, as the handheld's).
    static int PreferredHeight();

private:
    int m_id;
    std::vector<int> m_commands;
    std::vector<QPushButton*> m_buttons;
};

} // namespace plat
