#pragma once

#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"

namespace test {

// A plain window of the size of a dialog page holding one list control, for the list tests:
// each test program registers its own template (title, id) over these controls.
inline constexpr int kHostedListId = 1061;
inline constexpr plat::DlgControl kListHostControls[] = {
    {plat::ControlKind::ListView, kHostedListId, 0, nullptr, plat::DlgRect(2, 2, 156, 141), 0},
};

class ListHost : public plat::Dialog {
public:
    explicit ListHost(int templateId) : plat::Dialog(templateId, nullptr) { SetFullScreen(false); }
    ~ListHost() override { Destroy(); }
};

} // namespace test
