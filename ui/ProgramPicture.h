#pragma once

namespace plat {
class Dialog;
}

// Shows the program's picture (the application's window icon) in a dialog's picture control
// and fits it to the control. Without an application icon the control keeps the picture its
// template gives it. Nothing when the dialog has no such control.
void ShowProgramPicture(plat::Dialog& dialog, int controlId);
