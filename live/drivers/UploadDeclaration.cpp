/*
 * Fills a declaration record from the settings and has the task write the IGC text with it;
 * missing settings or a missing task give empty results.
 */
#include "live/drivers/UploadDeclaration.h"

#include "config/settings/Settings.h"
#include "navdata/task/Task.h"

CDeclaration MakeUploadDeclaration(const CSettings* settings) {
    CDeclaration declaration;
    // Runs before the null check, so the early return also hands back cleared fields.
    declaration.Clear();
    if (!settings) {
        return declaration;
    }
    declaration.plt = settings->loger.pilot.GetSafe(0);
    declaration.gty = settings->system.polar.name;
    declaration.gid = settings->loger.regNum.GetSafe(0);
    declaration.cid = settings->loger.cid.GetSafe(0);
    declaration.ccl = settings->loger.ccl.GetSafe(0);
    return declaration;
}

std::wstring UploadDeclarationText(const CTask* task, const CDeclaration& declaration) {
    if (!task) {
        return std::wstring();
    }
    return task->WriteIgcDeclaration(&declaration, L"OZ", L"TSK");
}
