#include "app/LogerNoticeReader.h"

#include "core/base/Globals.h"
#include "navdata/igc/Loger.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/InstalledMessageBoxes.h"

void CLogerNoticeReader::Poll() {
    if (m_showing) {
        return;
    }
    const CLoger* loger = FindGlobal<CLoger>(L"Loger");
    if (loger == nullptr) {
        return;
    }
    const LogerNotice notice = loger->GetNotice();
    if (notice.serial == m_shown || notice.id == 0) {
        return;
    }
    // Seen before the box opens: the box's own loop runs the timer again.
    m_shown = notice.serial;
    m_showing = true;
    (void)plat::ShowMessageBox(notice.text, kCaption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    m_showing = false;
}
