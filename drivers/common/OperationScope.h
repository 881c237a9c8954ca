#pragma once

#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverInterface.h"

namespace drv {

// Reports the start of an export with its operation id (none for 0) and, however it ends, its
// end. A driver whose exports must not be stopped by a cancel left from an earlier one has the
// scope clear it first.
class COperationScope {
public:
    enum class LeftCancel { kKept, kCleared };

    COperationScope(CDriverApp& app, int operation, LeftCancel leftCancel = LeftCancel::kKept)
        : m_app(app) {
        if (leftCancel == LeftCancel::kCleared) {
            m_app.ClearCancel();
        }
        if (operation != 0) {
            m_app.ReportProgress(0, operation);
        }
    }
    ~COperationScope() { m_app.ReportProgress(0, kProgressEnd); }
    COperationScope(const COperationScope&) = delete;
    COperationScope& operator=(const COperationScope&) = delete;

private:
    CDriverApp& m_app;
};

} // namespace drv
