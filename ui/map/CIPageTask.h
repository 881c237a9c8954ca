#pragma once

#include "live/state/PlaneData.h"
#include "navdata/task/TaskPoint.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "ui/map/ObsZoneButton.h"

#include <cstdint>
#include <map>
#include <memory>

class CTask;
struct CursorInfoContext;

// The task page of the cursor-information sheet ("      Task     ", template 199): a mini map
// of one point of the flown task "Task" with the live task figures, where the pilot moves the
// target position inside an assigned area with the stylus or the arrow keys (1 pixel per key
// repeat for the first 10 repeats, then 10). "  <<  " and "  >>  " step to the previous or next
// area point. Every move recalculates the task at once; Cancel puts every moved point back.
//
// The sheet hands the page its arrow keys (PreTranslateMessage) while the page is shown.
class CCIPageTask : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 199;
    static constexpr int kMiniMapId = CObsZoneButton::kControlId; // 1083
    static constexpr int kPreviousCommand = 1213;                 // "  <<  "
    static constexpr int kNextCommand = 1214;                     // "  >>  "
    static constexpr std::uint32_t kMsgPointMoved = CObsZoneButton::kMsgPointMoved;
    static constexpr std::uint32_t kMsgNewData = plat::WM_USER + 113;
    // Key repeats moved 1 pixel each; the ones after them move kFastStep.
    static constexpr int kSlowRepeats = 10;
    static constexpr int kFastStep = 10;
    // The navigation boxes of the mini map, in this order: tDis, tReq.Sp, tRemain, tDelta, tETA.
    static constexpr int kNavBoxIds[] = {42, 56, 47, 46, 45};

    // The context must outlive the page (the sheet owns both). The page starts on the
    // context's task point.
    explicit CCIPageTask(const CursorInfoContext& context);
    ~CCIPageTask() override;

    // Makes template 199 known (done by the constructor).
    static int RegisterTemplate();

    // The point of "Task" the page shows (the cursor-point index); may lie outside the task.
    int GetPointIndex() const;
    CObsZoneButton& MiniMap() { return m_map; }
    // The page becomes the reader's newest notify window until it is destroyed.
    void RegisterNotify();

    // Arrow keys move the target position; true when the key was taken.
    bool PreTranslateMessage(const plat::Message& msg) override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    static CTask* Task();
    void Layout();
    bool IsTaskPoint(int index) const;
    void ShowCurrentPoint();
    void StepAreaPoint(int direction);
    void Recalculate();
    void OnNewData(plat::WParam wParam, plat::LParam lParam);
    bool MoveByKey(unsigned key, int repeats);

    const CursorInfoContext& m_context;
    CObsZoneButton m_map;
    int m_index = -1;
    bool m_started = false; // m_index taken from the context
    // The points as they were when first shown, by index: Cancel puts them back.
    std::map<int, std::unique_ptr<CTaskPoint>> m_snapshots;
    CPlaneData m_pd{L"pd"};
    bool m_hasPd = false;
    int m_keyRepeats = 0;
    bool m_registered = false;
};
