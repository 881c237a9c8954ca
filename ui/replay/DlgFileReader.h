#pragma once

#include "ui/TimeoutDialog.h"

namespace plat {
class DataExchange;
}

// Controls the replay of a recorded flight while the file reader is the position source
// (template 217): play or pause, the replay rate and the place in the file. It talks to the
// reader only through the reader's text commands ("Pause=", "Rate=", "Position="), sent when
// the dialog closes with OK; the play/pause button closes it at once with its new state.
//
// With another position source the dialog shows "Pause", an empty slider and the stored rate,
// and closing it sends nothing. Not full screen; the inactivity time-out closes it as OK.
class CDlgFileReader : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 217;
    static constexpr int kPlayId = 1083;
    static constexpr int kPositionId = 1068;
    static constexpr int kRateSpinId = 1199;
    static constexpr int kRateId = 1200;
    static constexpr unsigned kPlayTextId = 45207;
    static constexpr unsigned kPauseTextId = 45208;
    static constexpr int kRateMin = 1;
    static constexpr int kRateMax = 100;

    explicit CDlgFileReader(plat::Window* parent);
    ~CDlgFileReader() override;

    // Makes template 217 known (done by the constructor).
    static int RegisterTemplate();

    // Whether the file reader was the position source when the dialog opened.
    bool IsFileSource() const { return m_fileSource; }
    // The rate as last read from its field (the stored rate until OK).
    int GetRate() const { return m_rate; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    void DoDataExchange(plat::DataExchange& dx) override;

private:
    // The button reads "Play" (the replay is paused or will be).
    bool ShowsPlay() const;

    int m_rate = 0;
    int m_openRate = 0;
    int m_openPosition = 0;
    bool m_fileSource = false;
};
