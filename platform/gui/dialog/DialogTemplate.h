#pragma once

#include "platform/os/Screen.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Dialog templates: what a dialog holds, as one constant table per dialog. Each row is one
// control: its kind, its id as the system numbers it, its caption (a string-table id with the
// English default), and its place in dialog units of the 240 x 320 reference screen, either as
// the exact rectangle where the system gives one or as a cell of the template's grid.
namespace plat {

enum class ControlKind : std::uint8_t {
    Static,        // a label (words wrap, like the system's static text)
    Edit,          // one line, or several with kCtlMultiLine
    Button,        // push button; kCtlDefault makes it the one Enter presses
    Check,         // check box; kCtl3State for three states
    Radio,         // radio button; consecutive radios form one group, kCtlGroup starts another
    ComboDropDown, // combo box with an edit field
    ComboDropList, // combo box without one
    ListBox,
    Spin,     // number field with up/down arrows
    Group,    // a frame with a title around other controls (they stay the dialog's)
    ListView, // an empty place for a list control the dialog puts there itself
    Icon,     // a picture: the question icon unless a kCtlIcon* flag says otherwise
    TrackBar, // horizontal slider with tick marks; range 0 .. 10 until set
};

// Control flags.
constexpr std::uint32_t kCtlDefault = 0x0001;   // Button: pressed by Enter
constexpr std::uint32_t kCtlMultiLine = 0x0002; // Edit: several lines (Enter stays in the field)
constexpr std::uint32_t kCtlReadOnly = 0x0004;  // Edit
constexpr std::uint32_t kCtlPassword = 0x0008;  // Edit
constexpr std::uint32_t kCtlNumber = 0x0010;    // Edit: digits only
constexpr std::uint32_t kCtlRight = 0x0020;     // Static, Edit: right aligned
constexpr std::uint32_t kCtlCenter = 0x0040;    // Static, Edit: centred
constexpr std::uint32_t kCtlHidden = 0x0080;
constexpr std::uint32_t kCtlDisabled = 0x0100;
constexpr std::uint32_t kCtlGroup = 0x0200;  // Radio: starts a new group
constexpr std::uint32_t kCtlSorted = 0x0400; // combo boxes, ListBox: entries kept in order
constexpr std::uint32_t kCtl3State = 0x0800; // Check
constexpr std::uint32_t kCtlIconStop = 0x1000;
constexpr std::uint32_t kCtlIconInfo = 0x2000;
constexpr std::uint32_t kCtlIconWarning = 0x4000;

// A place in dialog units: an exact rectangle (x, y, width, height) or a grid cell (row, column,
// column span, row span). Build them with DlgRect and DlgCell.
struct DlgPos {
    bool cell = false;
    int a = 0, b = 0, c = 0, d = 0;
};
constexpr DlgPos DlgRect(int x, int y, int width, int height) {
    return DlgPos{false, x, y, width, height};
}
constexpr DlgPos DlgCell(int row, int column, int columnSpan = 1, int rowSpan = 1) {
    return DlgPos{true, row, column, columnSpan, rowSpan};
}

struct DlgControl {
    ControlKind kind = ControlKind::Static;
    int id = -1;                   // IDC_STATIC (-1) for controls nobody addresses
    unsigned stringId = 0;         // 0: none; else the caption's string-table id
    const wchar_t* text = nullptr; // caption (default text); null: none
    DlgPos pos;
    std::uint32_t flags = 0;
};

struct DialogTemplate {
    int id = 0;
    unsigned captionId = 0;
    const wchar_t* caption = nullptr;
    int width = 160; // dialog units
    int height = 100;
    std::span<const DlgControl> controls;
    int gridColumns = 4; // columns of the grid that DlgCell places count in
};

// The grid of DlgCell: 4 units of margin, rows 14 units apart, 2 units between columns and rows.
constexpr int kGridMargin = 4;
constexpr int kGridRow = 14;
constexpr int kGridGap = 2;

// The rectangle in dialog units (left, top, right, bottom) of a place in a template.
ScreenRect CellToDialogUnits(const DialogTemplate& tmpl, const DlgPos& pos);

// Dialog units to pixels of the virtual screen. The reference screen is 160 units wide for its
// 240 pixels (6 pixels per 4 units across, 13 per 8 down, the system's dialog font at 96 dpi);
// a screen of another resolution scales with its dpi, so layouts keep their proportions.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
// Each edge converted on its own, so that adjoining rectangles still adjoin.
ScreenRect DialogUnitsToPixels(const ScreenRect& units);

// The program's dialog templates by id. A template registered again replaces the earlier one;
// the table must outlive its registration (they are constants). User-interface thread.
void RegisterDialogTemplate(const DialogTemplate& tmpl);
const DialogTemplate* FindDialogTemplate(int id);

// Captions and soft-key texts come from the program's string table: the program installs its
// lookup (the active language) here. Without one, or when the id gives no text, the default.
using TextLookup = std::function<std::wstring(unsigned id, const wchar_t* defaultText)>;
void SetTextLookup(TextLookup lookup);
std::wstring LookupText(unsigned id, const wchar_t* defaultText);

// A language may word a dialog's texts by template instead of by string id: the caption, a
// control by its id, or a control without an id (IDC_STATIC) by its row in the template. The
// program installs the active language's lookup here; it answers true with the text it has.
enum class DialogTextPlace : std::uint8_t { Caption, Control, Row };
using DialogTextLookup =
    std::function<bool(int templateId, DialogTextPlace place, int id, std::wstring& out)>;
void SetDialogTextLookup(DialogTextLookup lookup);
// The caption of a template: the language's text for it, else LookupText of its string id.
std::wstring LookupCaption(const DialogTemplate& tmpl);
// The text of the template's row `row`: the language's text for that control (by id, else by
// row), else LookupText of the row's string id and default.
std::wstring LookupControlText(const DialogTemplate& tmpl, std::size_t row);

} // namespace plat
