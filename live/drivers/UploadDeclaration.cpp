#include "live/drivers/UploadDeclaration.h"

#include "config/settings/Settings.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"

CDeclaration MakeUploadDeclaration(const CSettings* settings) {
    CDeclaration declaration;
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

// Until the task writes its own IGC declaration, the upload sends the pilot and glider H
// lines and one C record per task point.
std::wstring UploadDeclarationText(const CTask* task, const CDeclaration& declaration) {
    if (!task) {
        return std::wstring();
    }
    std::wstring text;
    text += L"HFPLTPILOT:" + declaration.plt + L"\r\n";
    text += L"HFGTYGLIDERTYPE:" + declaration.gty + L"\r\n";
    text += L"HFGIDGLIDERID:" + declaration.gid + L"\r\n";
    text += L"HFCIDCOMPETITIONID:" + declaration.cid + L"\r\n";
    text += L"HFCCLCOMPETITIONCLASS:" + declaration.ccl + L"\r\n";
    for (int i = 0; i < task->GetCount(); ++i) {
        if (const CTaskPoint* point = task->GetPoint(i)) {
            text += point->FormatIgcC() + L"\r\n";
        }
    }
    return text;
}
