#pragma once

#include "navdata/igc/Declaration.h"

#include <string>

class CSettings;
class CTask;

// What the declaration upload writes into a flight recorder.

// The pilot, glider and competition data of a declaration: PLT the first entry of the pilot
// history, GTY the name of the glider polar in use, GID, CID and CCL the first entries of the
// registration, competition id and class histories; the other fields empty. All empty without
// settings.
CDeclaration MakeUploadDeclaration(const CSettings* settings);

// The IGC declaration text of a task with that record, with the zone lines "OZ" and the
// options line "TSK" that recorders take; empty without a task.
std::wstring UploadDeclarationText(const CTask* task, const CDeclaration& declaration);
