#include "core/text/ProgramVersion.h"

#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"

std::wstring ProgramVersionLine() {
    return StrPrintf(LoadStr(kProgramVersionLineId, L"Zelmar Roroze (Ver %s)"), kProgramVersion);
}
