#include "ui/SoftKeyBars.h"

#include "platform/gui/dialog/SoftKeyBar.h"

void RegisterProgramSoftKeyBars() {
    static const bool done = [] {
        using plat::SoftKey;
        constexpr int kHelp = 30299;
        constexpr int kDetails = 30298;
        plat::RegisterSoftKeyBar(
            {178,
             {SoftKey{1, 0, L"     OK     "}, SoftKey{2, 0, L"     Cancel     "},
              SoftKey{kHelp, 0, L"     Help     "}}});
        plat::RegisterSoftKeyBar(
            {180,
             {SoftKey{1, 0, L"  Goto  "}, SoftKey{2, 0, L"   Cancel   "},
              SoftKey{kDetails, 0, L" Details "}, SoftKey{kHelp, 0, L"   Help   "}}});
        plat::RegisterSoftKeyBar(
            {181,
             {SoftKey{1, 0, L"  OK  "}, SoftKey{2, 0, L"  Cancel  "},
              SoftKey{31004, 0, L"  Delete  "}, SoftKey{kHelp, 0, L"  Help  "}}});
        plat::RegisterSoftKeyBar(
            {183,
             {SoftKey{1, 0, L" Select "}, SoftKey{2, 0, L"   Cancel   "},
              SoftKey{kDetails, 0, L" Details "}, SoftKey{kHelp, 0, L"   Help   "}}});
        plat::RegisterSoftKeyBar(
            {196,
             {SoftKey{1, 0, L"   OK   "}, SoftKey{2, 0, L"  Cancel  "},
              SoftKey{plat::kSoftKeyPopup, 0, L"   Tools   "}, SoftKey{32011, 0, L"   Map   "}}});
        plat::RegisterSoftKeyBar(
            {255,
             {SoftKey{1, 0, L"  OK  "}, SoftKey{2, 0, L"  Cancel  "}, SoftKey{1213, 0, L"  <<  "},
              SoftKey{1214, 0, L"  >>  "}, SoftKey{kHelp, 0, L"  Help  "}}});
        plat::RegisterSoftKeyBar({273, {SoftKey{1, 0, L"  Close  "}}});
        plat::RegisterSoftKeyBar(
            {319,
             {SoftKey{1, 0, L"  Goto  "}, SoftKey{2, 0, L"  Cancel  "},
              SoftKey{32082, 0, L"  Setup  "}, SoftKey{kHelp, 0, L"  Help  "}}});
        return true;
    }();
    (void)done;
}
