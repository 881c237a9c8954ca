#include "live/readers/BaseReader.h"

CBaseReader::CBaseReader(std::wstring name)
    : CZelBase(name), m_planeData(std::move(name) + L"PlaneData") {}

CBaseReader::~CBaseReader() = default;

void CBaseReader::Open() {
    Close();
    m_open = true;
    m_percent = kPercentOpen;
}

void CBaseReader::Close() {
    m_open = false;
    m_percent = kPercentClosed;
}

void CBaseReader::Read() {}

bool CBaseReader::IsFixReady() {
    return false;
}

bool CBaseReader::Write(const std::uint8_t* /*bytes*/, int /*length*/) {
    return false;
}

void CBaseReader::Command(const std::wstring& /*text*/) {}

void CBaseReader::GetStatus(std::wstring& text, int& percent) const {
    text = GetName();
    percent = m_percent;
}

std::wstring CBaseReader::GetPortError() const {
    return std::wstring();
}

int CBaseReader::GetReplayPosition(int& index, int& count, bool& paused) const {
    index = -1;
    count = -1;
    paused = false;
    return -1;
}

void CBaseReader::Pause() {
    m_paused = true;
}

void CBaseReader::Resume() {
    m_paused = false;
}

bool CBaseReader::PrepareWait() {
    return false;
}

void CBaseReader::WaitForInput(std::uint32_t /*ms*/) {}

bool CBaseReader::MarkFixTime(std::uint32_t tick) {
    if (IsUnknown(m_planeData.time) || IsUnknown(m_planeData.latitude) ||
        IsUnknown(m_planeData.longitude)) {
        return false;
    }
    m_lastFixTick = tick;
    return true;
}
