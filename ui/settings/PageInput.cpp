/*
 * Fills the input page from the settings, moves the ticked source along as its controls are used,
 * and stores the page on OK. OnInitDialog keeps the source and simulator start it found, and OnOK
 * compares with them to decide whether the reader must be made anew. The field texts go through
 * ReadFieldsQuiet twice: when the page is left, where a failure is reported, and on OK, where it
 * stores nothing. While the page is being filled, m_initialising keeps OnCommand from taking the
 * controls' own notices for the pilot's actions; a posted message ticks the stored source
 * afterwards.
 */
#include "ui/settings/PageInput.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/gui/AppLinks.h"
#include "core/gui/ControlHelpers.h"
#include "core/io/FileHelpers.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/target/TargetData.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/base/CoordinateText.h"
#include "ui/files/DlgFileOpen.h"
#include "ui/serial/DlgComOptions.h"
#include "ui/settings/PageFields.h"
#include "ui/waypoints/DlgGoto.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cmath>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageInput;

constexpr int kLabelX = 10;
// The rate's arrows are placed from this too: the field is 26 wide, so they start at 52 + 26 = 78,
// flush with its right edge.
constexpr int kFieldX = 52;

// The three radio buttons come first so that they form one group wherever they stand.
constexpr DlgControl kControls[] = {
    {ControlKind::Radio, P::kSerialId, 0, L"Serial", DlgRect(2, 1, 70, 11), plat::kCtlGroup},
    {ControlKind::Radio, P::kSimulatorId, 0, L"Simulator", DlgRect(2, 44, 70, 11), 0},
    {ControlKind::Radio, P::kFileId, 0, L"File", DlgRect(2, 100, 70, 11), 0},

    {ControlKind::Static, plat::IDC_STATIC, 0, L"Last sentence", DlgRect(kLabelX, 15, 54, 9), 0},
    {ControlKind::ComboDropList, P::kLastSentenceId, 0, nullptr, DlgRect(66, 13, 64, 90), 0},
    {ControlKind::Check, P::kIgnoreChecksumId, 0, L"Ignore checksum", DlgRect(kLabelX, 29, 84, 11),
     0},
    {ControlKind::Button, P::kPortSettingsId, 0, L"Port Settings...", DlgRect(96, 27, 62, 13), 0},

    {ControlKind::Static, plat::IDC_STATIC, 0, L"Latitude", DlgRect(kLabelX, 58, 40, 9), 0},
    {ControlKind::Edit, P::kLatitudeId, 0, nullptr, DlgRect(kFieldX, 56, 80, 12), 0},
    {ControlKind::Button, P::kPickPositionId, 0, L"...", DlgRect(136, 56, 22, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Longitude", DlgRect(kLabelX, 72, 40, 9), 0},
    {ControlKind::Edit, P::kLongitudeId, 0, nullptr, DlgRect(kFieldX, 70, 80, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Alt.", DlgRect(kLabelX, 86, 40, 9), 0},
    {ControlKind::Edit, P::kAltitudeId, 0, nullptr, DlgRect(kFieldX, 84, 40, 12), 0},
    {ControlKind::Button, P::kCenterOnMapId, 0, L"Center on map", DlgRect(96, 84, 62, 12), 0},

    {ControlKind::Static, plat::IDC_STATIC, 0, L"Filename", DlgRect(kLabelX, 114, 40, 9), 0},
    {ControlKind::Edit, P::kFileNameId, 0, nullptr, DlgRect(kFieldX, 112, 80, 12),
     plat::kCtlReadOnly},
    {ControlKind::Button, P::kBrowseFileId, 0, L"...", DlgRect(136, 112, 22, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Rate", DlgRect(kLabelX, 128, 40, 9), 0},
    {ControlKind::Edit, P::kRateId, 0, nullptr, DlgRect(kFieldX, 126, 26, 12), 0},
    {ControlKind::Spin, P::kRateSpinId, 0, nullptr, DlgRect(kFieldX + 26, 126, 10, 12), 0},
    {ControlKind::Check, P::kRepeatId, 0, L"Repeat", DlgRect(96, 127, 60, 11), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Input", 160, 142, kControls};

// The rows of "Last sentence" in list order: the sentence kind ending a block, its text.
struct SentenceRow {
    int kind;
    const wchar_t* text;
};
// The row number is not the kind: $PZAN2 stands in row 23 with kind 24 and $PGRMZ in row 24 with
// kind 23. Filling and storing therefore both go through the item data.
constexpr SentenceRow kSentences[] = {
    {0, L"Auto"},    {1, L"$GPGGA"},  {2, L"$GPGLL"},  {3, L"$GPGSA"},  {4, L"$GPGSV"},
    {5, L"$GPRMC"},  {6, L"$GPVTG"},  {7, L"$PFSRA"},  {8, L"$GPWIN"},  {9, L"$LXWP0"},
    {10, L"$LXWP1"}, {11, L"$LXWP2"}, {12, L"$LXWP3"}, {13, L"$LXWP4"}, {14, L"$LXWP5"},
    {15, L"$PCAIB"}, {16, L"$PCAIC"}, {17, L"$PCAID"}, {18, L"$W"},     {19, L"$PBB50"},
    {20, L"$PBSER"}, {21, L"$PGCS"},  {22, L"$PZAN1"}, {24, L"$PZAN2"}, {23, L"$PGRMZ"},
    {25, L"$VMVABD"}};

// Below the lowest airfield and above what any glider reaches: a simulator start beyond is
// a typing slip.
constexpr double kMinAltitude = -1000.0;
// Both limits are in metres and are compared after conversion, whatever unit the field shows.
constexpr double kMaxAltitude = 30000.0;
// A stored start that moved by less is taken as unchanged (radians, metres).
constexpr double kMinMove = 0.0001;

constexpr const wchar_t* kFileFilter = L"IGC Files (*.igc)|*.igc|All Files (*.*)|*.*||";

// Written as a negated "less than" so that a NaN difference counts as moved; a plain "greater or
// equal" would call it unchanged. For a latitude, 0.0001 rad is about 640 m on the ground; for the
// altitude the same number means 0.1 mm.
bool Moved(double now, double before) {
    return !(std::fabs(now - before) < kMinMove);
}

// The radio button of a System/Reader value, and back.
int RadioOfSource(int reader) {
    // Besides 0 and 1, a value outside the known sources also lands on the serial button, so one
    // button is always chosen.
    switch (reader) {
    case 2:
        return P::kSimulatorId;
    case 3:
        return P::kFileId;
    default:
        return P::kSerialId;
    }
}

// Not an exact inverse of RadioOfSource: a stored 0 ticks the serial button and comes back as 1. 0
// comes back only when none of the three is ticked.
int SourceOfRadio(int radio) {
    switch (radio) {
    case P::kSerialId:
        return 1;
    case P::kSimulatorId:
        return 2;
    case P::kFileId:
        return 3;
    default:
        return 0;
    }
}

// 0 and 1 are both the serial reader.
int ReaderKindOf(int source) {
    // Lets OnOK compare sources without a false change: 0 at the start and 1 from the button are
    // both kind 1, so no restart follows.
    return source == 0 ? 1 : source;
}

// A coordinate field: radians, or UnknownValue for the format's placeholder.
bool ReadCoordinateField(std::wstring_view text, bool latitude, double& radians) {
    bool err = false;
    const double value = latitude ? ParseLatitude(text, err) : ParseLongitude(text, err);
    // The placeholder is a valid entry and is let through before the finite and shape checks,
    // which are meant for real coordinates.
    if (!err && IsUnknown(value)) {
        radians = UnknownValue;
        return true;
    }
    // The parser's word alone is not enough: the text must also look like a coordinate of the
    // right axis. On failure radians is left untouched.
    if (err || !std::isfinite(value) || !LooksLikeCoordinate(text, latitude)) {
        return false;
    }
    radians = value;
    return true;
}

} // namespace

int CPageInput::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageInput::CPageInput() : plat::PropertyPage(RegisterTemplate()) {}

// Destroy runs while the object is still a CPageInput, so virtual calls made during the teardown
// reach this class.
CPageInput::~CPageInput() {
    Destroy();
}

bool CPageInput::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    // Filling the controls can raise the same notices as using them; without the flag OnCommand
    // would tick sources and rewrite the rate field.
    m_initialising = true;
    m_portChanged = false;
    if (auto* spin = GetItem<QSpinBox>(kRateSpinId)) {
        // The range must be set before the value: a QSpinBox starts with 0 to 99 and clips what it
        // is given, so a stored rate of 100 would become 99.
        spin->setRange(kMinRate, kMaxRate);
        // Only the arrows: the rate shows in the field beside them.
        if (QLineEdit* own = GetSpinBuddy(spin)) {
            own->hide();
        }
    }
    plat::ComboBox sentences = GetCombo(kLastSentenceId);
    for (const SentenceRow& row : kSentences) {
        sentences.AddString(row.text, row.kind);
    }
    // "Auto" stays selected when there are no settings or the stored kind matches no row.
    sentences.SetCurSel(0);

    const CSettings* settings = GetAppSettings();
    if (settings != nullptr) {
        // Kept as stored, 0 included; OnOK evens out 0 and 1 through ReaderKindOf.
        m_sourceAtStart = settings->system.reader;
        for (int i = 0; i < sentences.GetCount(); ++i) {
            if (sentences.GetItemData(i) == settings->serialReader.lastInBlock) {
                sentences.SetCurSel(i);
                break;
            }
        }
        SetCheck(kIgnoreChecksumId, settings->serialReader.ignoreChecksum ? 1 : 0);
        // These copies are what OnOK measures a move against, so they must be the stored numbers
        // and not what the fields' text reads back as.
        m_latAtStart = settings->simReader.lat;
        m_lonAtStart = settings->simReader.lon;
        m_altAtStart = settings->simReader.alt;
        ShowPosition(m_latAtStart, m_lonAtStart);
        SetItemText(kAltitudeId, FormatAltitude(L"%1.0f", m_altAtStart, true));
        const int rate = settings->fileReader.dataRate;
        if (auto* spin = GetItem<QSpinBox>(kRateSpinId)) {
            spin->setValue(rate);
        }
        SetItemText(kRateId, StrPrintf(L"%d", rate));
        // The full path lives only in m_filePath. The field shows the bare file name, so OnOK must
        // not take the path from the field.
        m_filePath = settings->fileReader.fileName;
        SetItemText(kFileNameId, ExtractFileName(m_filePath));
        SetCheck(kRepeatId, settings->fileReader.repeat ? 1 : 0);
    }
    m_initialising = false;
    // The source's button once the page shows: the controls' own notices at the start must not
    // leave another one ticked.
    Post(kMsgSelectSource);
    return true;
}

plat::LResult CPageInput::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    if (msg == kMsgSelectSource) {
        TickSource(RadioOfSource(m_sourceAtStart));
        return 0;
    }
    return plat::PropertyPage::OnMessage(msg, wParam, lParam);
}

// The range from kSerialId to kFileId works because the three ids are consecutive, 1044 to 1046; a
// new source needs an id that keeps them so.
void CPageInput::TickSource(int radioId) {
    CheckRadioButton(kSerialId, kFileId, radioId);
}

int CPageInput::TickedSource() const {
    return SourceOfRadio(GetCheckedRadioButton(kSerialId, kFileId));
}

void CPageInput::ShowPosition(double latitude, double longitude) {
    SetItemText(kLatitudeId, FormatLatitude(latitude));
    SetItemText(kLongitudeId, FormatLongitude(longitude));
}

bool CPageInput::OnCommand(int id, unsigned code) {
    if (m_initialising) {
        return plat::PropertyPage::OnCommand(id, code);
    }
    switch (id) {
    case kLastSentenceId:
        // Entering the list is enough to tick the serial source, even when no other row is then
        // chosen.
        if (code == plat::CBN_SETFOCUS) {
            TickSource(kSerialId);
        }
        return true;
    case kIgnoreChecksumId:
        if (code == plat::BN_CLICKED) {
            TickSource(kSerialId);
        }
        return true;
    case kPortSettingsId:
        // The source is not ticked here but in EditPort, and only when the port settings were
        // really changed.
        if (code == plat::BN_CLICKED) {
            EditPort();
        }
        return true;
    case kLatitudeId:
    case kLongitudeId:
        if (code == plat::EN_SETFOCUS) {
            TickSource(kSimulatorId);
        }
        return true;
    case kPickPositionId:
        if (code == plat::BN_CLICKED) {
            PickPosition();
        }
        return true;
    case kCenterOnMapId:
        if (code == plat::BN_CLICKED) {
            CenterOnMap();
        }
        return true;
    case kRateId:
        if (code == plat::EN_SETFOCUS) {
            TickSource(kFileId);
        } else if (code == plat::EN_KILLFOCUS) {
            // The arrows go on from a rate typed into the field.
            std::int32_t typed = 0;
            auto* spin = GetItem<QSpinBox>(kRateSpinId);
            // Text that is no whole number, or lies outside 1 to 100, leaves the arrows where they
            // were; ReadFieldsQuiet deals with it when the page is left.
            if (spin != nullptr && ReadWholeNumber(GetItemText(kRateId), typed) &&
                typed >= kMinRate && typed <= kMaxRate) {
                // Without the blocker the new value would be announced as if an arrow had been
                // used, and the file source would be ticked. The field may be losing the focus
                // precisely because the pilot went to another source.
                const QSignalBlocker quiet(spin);
                spin->setValue(typed);
            }
        }
        return true;
    case kRateSpinId:
        if (code == plat::EN_CHANGE) {
            if (const auto* spin = GetItem<QSpinBox>(kRateSpinId)) {
                // The field is what gets read on OK, so each step of the arrows has to be written
                // into it. After 40 is typed and the field left, the up arrow gives 41.
                SetItemText(kRateId, StrPrintf(L"%d", spin->value()));
            }
            TickSource(kFileId);
        }
        return true;
    case kBrowseFileId:
        if (code == plat::BN_CLICKED) {
            BrowseFile();
        }
        return true;
    default:
        return plat::PropertyPage::OnCommand(id, code);
    }
}

void CPageInput::EditPort() {
    // A dialog left without a change neither clears the flag from an earlier one nor moves the
    // ticked source.
    if (CDlgComOptions::EditComParams(this, /*tellProblem=*/true)) {
        m_portChanged = true;
        TickSource(kSerialId);
    }
}

void CPageInput::PickPosition() {
    // Ticked before the picker opens, so the simulator stays the source even when the picker is
    // cancelled.
    TickSource(kSimulatorId);
    CTargetData target;
    bool chosen = false;
    {
        CDlgGoto picker(this, CDlgGoto::kPick);
        if (picker.DoModal() == plat::IDOK) {
            // IDOK may come without a point. The point is read while the picker still exists,
            // because the pointer comes from it; target is declared outside the block to outlast
            // it.
            if (const CTargetPoint* point = picker.GetSelectedPoint()) {
                point->FillTargetData(target);
                chosen = true;
            }
        }
    }
    if (chosen) {
        // Only latitude and longitude are taken over; the altitude field keeps its text.
        ShowPosition(target.lat, target.lon);
    }
}

void CPageInput::CenterOnMap() {
    const auto* terrain = FindGlobal<CTerrainContainer>(L"TerrainContainer");
    double lon = 0.0;
    double lat = 0.0;
    // GetCenter fills longitude first, while ShowPosition takes latitude first. Without a terrain
    // container or a centre the fields keep their text.
    if (terrain != nullptr && terrain->GetCenter(lon, lat)) {
        ShowPosition(lat, lon);
    }
}

void CPageInput::BrowseFile() {
    std::wstring chosen;
    {
        // The browser starts from the file the page holds now, which may be an earlier choice not
        // yet stored.
        CDlgFileOpen browser(this, m_filePath, LoadStr(kFileFilterId, kFileFilter), L"igc",
                             /*folderMode=*/false, /*saveMode=*/false);
        if (browser.DoModal() == plat::IDOK) {
            chosen = browser.GetPath();
        }
    }
    // Ticked whether or not a file was chosen; a cancelled dialog leaves only the path as it was.
    TickSource(kFileId);
    if (!chosen.empty()) {
        m_filePath = chosen;
        SetItemText(kFileNameId, ExtractFileName(m_filePath));
    }
}

// Shows nothing and moves no focus, so OnOK can use it too. After a failure the values before the
// failing field are already filled in, so the caller must not use them; failedId is set only then.
bool CPageInput::ReadFieldsQuiet(Values& values, int& failedId) {
    // In the order of the page, so that the first field that does not read gets the focus.
    if (!ReadCoordinateField(GetItemText(kLatitudeId), true, values.latitude)) {
        failedId = kLatitudeId;
        return false;
    }
    if (!ReadCoordinateField(GetItemText(kLongitudeId), false, values.longitude)) {
        failedId = kLongitudeId;
        return false;
    }
    const std::wstring altitude = GetItemText(kAltitudeId);
    // A text without a digit, such as an empty field, starts out as an error.
    bool err = !codec::HasDigit(altitude);
    values.altitude = ParseLength(altitude, err, Units()->altitude.factor);
    // The finite check is needed beside the limits: a NaN compares false with both of them and
    // would pass.
    if (err || !std::isfinite(values.altitude) || values.altitude < kMinAltitude ||
        values.altitude > kMaxAltitude) {
        failedId = kAltitudeId;
        return false;
    }
    // The limits are inclusive: 1 and 100 are accepted, 0 and 101 are not.
    if (!ReadWholeNumber(GetItemText(kRateId), values.rate) || values.rate < kMinRate ||
        values.rate > kMaxRate) {
        failedId = kRateId;
        return false;
    }
    return true;
}

bool CPageInput::ReadFields(Values& values) {
    int failedId = 0;
    if (ReadFieldsQuiet(values, failedId)) {
        return true;
    }
    plat::ShowMessageBox(LoadStr(kInvalidEntryId, L"Invalid entry on page [Input]!"),
                         std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
    // The focus moves only after the message box has been closed.
    GotoDlgCtrl(failedId);
    return false;
}

// Returning false keeps the page active. The values read here are thrown away; OnOK reads the
// fields again.
bool CPageInput::OnKillActive() {
    Values values;
    if (!ReadFields(values)) {
        return false;
    }
    return plat::PropertyPage::OnKillActive();
}

// Stores the page's values one by one and gathers in restart whether a change touches the source
// now ticked. A changed option of another source is stored without a restart.
void CPageInput::OnOK() {
    CSettings* settings = GetAppSettings();
    Values values;
    int failedId = 0;
    // The sheet had the page let go before OK: fields that do not read now store nothing.
    if (settings == nullptr || !ReadFieldsQuiet(values, failedId)) {
        return;
    }
    bool restart = false;
    const int reader = TickedSource();
    settings->system.reader = reader;
    // Compared with the source found when the page opened, since the setting itself has just been
    // overwritten.
    if (ReaderKindOf(reader) != ReaderKindOf(m_sourceAtStart)) {
        restart = true;
    }
    const bool serial = reader == 0 || reader == 1;

    CSettings::SerialReaderGroup& s = settings->serialReader;
    plat::ComboBox sentences = GetCombo(kLastSentenceId);
    // Without a selected row the stored kind stays.
    if (const int row = sentences.GetCurSel(); row >= 0) {
        const auto kind = static_cast<std::int32_t>(sentences.GetItemData(row));
        if (kind != s.lastInBlock) {
            s.lastInBlock = kind;
            // With the simulator ticked, for example, a new sentence kind is saved but the running
            // reader is left alone.
            restart = restart || serial;
        }
    }
    if (const bool ignore = GetCheck(kIgnoreChecksumId) == 1; ignore != s.ignoreChecksum) {
        s.ignoreChecksum = ignore;
        restart = restart || serial;
    }

    CSettings::SimReaderGroup& sim = settings->simReader;
    // Leaves the stored number untouched when the field was not really edited, so reading back the
    // displayed text does not wear away its precision. A latitude that differs by 0.00005 rad is
    // ignored; one that differs by 0.0002 is stored, and restarts the reader if the simulator is
    // ticked.
    const auto storeMoved = [&](double now, double atStart, double& stored) {
        if (Moved(now, atStart)) {
            stored = now;
            restart = restart || reader == 2;
        }
    };
    storeMoved(values.latitude, m_latAtStart, sim.lat);
    storeMoved(values.longitude, m_lonAtStart, sim.lon);
    storeMoved(values.altitude, m_altAtStart, sim.alt);

    CSettings::FileReaderGroup& file = settings->fileReader;
    // A path that differs only in upper and lower case counts as the same file, so it is neither
    // stored nor a reason to restart.
    if (!CStrList::EqualNoCase(m_filePath, file.fileName)) {
        file.fileName = m_filePath;
        restart = restart || reader == 3;
    }
    // A port change matters only if the serial source is ticked at OK; the pilot may have gone on
    // to another source after editing the port.
    if (m_portChanged && serial) {
        restart = true;
    }
    // A running replay takes its speed and repeat flag as they change: no restart for them.
    const bool tellReplay = reader == 3 && !restart;
    if (values.rate != file.dataRate) {
        file.dataRate = values.rate;
        // With the same file replaying, going from 20 to 40 stores 40 and sends "Rate=40". If
        // another file was chosen as well, the rate is only stored and the restart follows.
        if (tellReplay) {
            SendReaderCommand(StrPrintf(L"Rate=%d", values.rate));
        }
    }
    if (const bool repeat = GetCheck(kRepeatId) == 1; repeat != file.repeat) {
        file.repeat = repeat;
        if (tellReplay) {
            SendReaderCommand(StrPrintf(L"Repeat=%d", repeat ? 1 : 0));
        }
    }
    // Marked once at the end, so several changes together ask for a single restart.
    if (restart) {
        MarkSettingsChanged(SettingsChange::kInput);
    }
}
