#pragma once

#include "live/state/PlaneData.h"
#include "ui/TimeoutDialog.h"
#include "ui/base/TimerButton.h"

#include <QObject>
#include <array>
#include <memory>
#include <optional>

class CWindGraph;
class CWindListCtrl;
class QWidget;

// The wind by altitude layer, on "EditWindContainer" (template 200, help key "wind"): the
// caller copies the live wind store in before and back after OK. On the left the used layers,
// highest first; on the right the direction and speed of the row last tapped, the altitude
// range of the selection and a square on which a drag in the direction the wind blows sets
// direction and speed. Four auto-repeat buttons step the field that last had the focus (the
// Up and Down keys give the small steps while an edit has the focus), and "Apply" writes
// direction and speed into every selected layer; a text that does not read as a finite wind
// is refused ("Invalid wind entry!") and changes nothing. OK applies as "Apply" does and
// stays open after a refusal, for the pilot to correct the entry or cancel; with no layer
// selected, fields that do not read are no error and OK just closes.
//
// The live "WindContainer" gives only the base altitudes of the range text.
class CDlgWind : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 200;
    static constexpr int kSpeedLabelId = 1249;
    static constexpr int kBigMinusId = 1150;
    static constexpr int kSmallMinusId = 1149;
    static constexpr int kApplyId = 1148;
    static constexpr int kBigPlusId = 1146;
    static constexpr int kSmallPlusId = 1147;
    static constexpr int kGraphId = 1153;
    static constexpr int kSpeedEditId = 1073;
    static constexpr int kDirectionEditId = 1072;
    static constexpr int kListId = 1061;
    static constexpr int kRangeId = 1201;
    static constexpr int kSelectAllId = 1083;
    // What the step buttons act on (the focused item).
    static constexpr int kFocusDirection = 1151;
    static constexpr int kFocusSpeed = 1152;
    // The list's report of the selected layers: wParam the lowest, lParam one above the highest
    // (-1, -1: none).
    static constexpr std::uint32_t kMsgLayerRange = plat::WM_USER + 117;
    static constexpr unsigned kInvalidWindId = 45153;
    // Step kinds.
    static constexpr int kSmallMinus = 0;
    static constexpr int kSmallPlus = 1;
    static constexpr int kBigMinus = 2;
    static constexpr int kBigPlus = 3;

    // plane: the map window's aircraft state (null: no map window); it preselects the layer of
    // its altitude and dates the layers Apply writes.
    CDlgWind(plat::Window* parent, const CPlaneData* plane);
    ~CDlgWind() override;

    static int RegisterTemplate();

    int GetFocusedItem() const { return m_focusedItem; }
    // The list (valid while the window exists).
    CWindListCtrl* List() const { return m_list.get(); }
    CWindGraph* Graph() const { return m_graph.get(); }

    // Shows the layer of a list row in the edits.
    void ShowLayer(int row);
    // One step of the focused item (control id kFocusDirection or kFocusSpeed, kind above).
    void Step(int id, int kind);
    // Writes direction and speed into the selected layers; false when the texts were refused.
    bool Apply();

    bool PreTranslateMessage(const plat::Message& msg) override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // The altitudes from the base of layer `first` to the base of layer `end` (the top of the
    // highest used layer when `end` is the used count); empty for (-1, -1).
    void ShowRange(int first, int end);
    void RepaintGraph();
    void TrackFocus(QWidget* now);

    std::optional<CPlaneData> m_plane;
    std::array<CTimerButton, 4> m_stepButtons;
    std::unique_ptr<CWindGraph> m_graph;
    std::unique_ptr<CWindListCtrl> m_list;
    int m_focusedItem = kListId;
    std::unique_ptr<QObject> m_focusWatch; // the focus connection, for the window's life
};
