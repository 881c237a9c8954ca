#pragma once

// The program's soft-key bars (the bars that dialogs name by id):
//   178 OK / Cancel / Help           180 Goto / Cancel / Details / Help
//   181 OK / Cancel / Delete / Help  183 Select / Cancel / Details / Help
//   196 OK / Cancel / Tools (popup) / Map    255 OK / Cancel / << / >> / Help
//   273 Close                        319 Goto / Cancel / Setup / Help
// Registers them once; later calls do nothing.
void RegisterProgramSoftKeyBars();
