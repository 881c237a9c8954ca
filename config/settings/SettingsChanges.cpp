#include "config/settings/SettingsChanges.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsApplyLinks.h"
#include "config/settings/SettingsRecovery.h"
#include "core/base/ZelTime.h"
#include "platform/os/Clock.h"

#include <atomic>
#include <string>

namespace {

std::atomic<std::uint32_t> g_pending{0};

constexpr std::uint32_t kReaderStepMs = 100;
constexpr std::uint32_t kFixStepMs = 10;
constexpr std::uint32_t kDrawStepMs = 100;
// The fix status of a usable fix starts above this (2 is a bad fix).
constexpr int kLastUnusableFix = 2;
constexpr int kSerialReaderSetting = 0;

SettingsApplyLinks& Links() {
    return Installed<SettingsApplyLinks>::Get();
}

// Step 1 of ApplySettings: the reader made anew, with the waits for it and for a fix.
void RestartReader(SettingsApplyLinks& links, const CSettings* settings) {
    const bool ownSplash = !links.SplashShown() && links.ShowSplash();
    links.RestartReader(settings != nullptr ? settings->system.reader : kSerialReaderSetting);
    links.SetSplashText(kStrCreatingReader, L"Creating GPS reader...");
    WaitForReader();
    links.SetSplashText(kStrConnectingReader, L"Connecting to GPS reader...");
    WaitForFix();
    if (ownSplash) {
        links.CloseSplash();
    }
}

} // namespace

void ClearSettingsChanges() {
    g_pending.store(0, std::memory_order_relaxed);
}

std::uint32_t MarkSettingsChanged(std::uint32_t bits) {
    return g_pending.fetch_or(bits, std::memory_order_relaxed) | bits;
}

std::uint32_t GetSettingsChanges() {
    return g_pending.load(std::memory_order_relaxed);
}

void ApplyPendingSettings() {
    const std::uint32_t mask = GetSettingsChanges();
    if (mask != 0) {
        ApplySettings(mask);
    }
    ClearSettingsChanges();
}

void ApplySettings(std::uint32_t mask) {
    SettingsApplyLinks& links = Links();
    if (!links.ApplicationExists() || !links.MapWindowExists()) {
        return;
    }
    CSettings* settings = GetAppSettings();
    if ((mask & SettingsChange::kInput) != 0 && links.ReaderThreadExists()) {
        RestartReader(links, settings);
    }
    if ((mask & SettingsChange::kPolar) != 0) {
        if (settings != nullptr) {
            settings->UpdatePolar();
        }
        if (links.ReaderThreadExists()) {
            links.RequestReaderRefresh();
        }
    }
    links.RelayoutSymbols(mask);
    if (links.DrawThreadExists()) {
        links.RequestRedraw(mask);
    }
    if ((mask & SettingsChange::kCommandBar) != 0) {
        links.UpdateCommandBar();
    }
    if (settings != nullptr) {
        for (int index = 0; index < 2; ++index) {
            if (settings->GetProfile(index).autoPlaceNavBoxes != 0) {
                links.LayoutNavBoxes(index);
            }
        }
    }
    (void)SaveSettingsRecovery(settings);
}

std::uint32_t GetRedrawRequest() {
    SettingsApplyLinks& links = Links();
    return links.DrawThreadExists() ? links.PendingRedraw() : 0;
}

void WaitForReader() {
    SettingsApplyLinks& links = Links();
    if (!links.ApplicationExists() || !links.ReaderThreadExists()) {
        return;
    }
    std::wstring text;
    int percent = 0;
    links.GetReaderStatus(text, percent);
    if (percent <= 0) {
        return; // nothing under way that could become ready
    }
    const std::uint32_t start = plat::TickCount();
    while (percent < static_cast<int>(kReaderReadyPercent)) {
        if (MsSince(start) > kReaderWaitMs) {
            return;
        }
        links.GetReaderStatus(text, percent);
        plat::SleepMs(kReaderStepMs);
    }
}

void WaitForFix() {
    SettingsApplyLinks& links = Links();
    if (!links.ApplicationExists() || !links.MapWindowExists() || !links.MapWindowAlive()) {
        return;
    }
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr || settings->system.reader != kSerialReaderSetting) {
        return; // only the plain serial reader is waited for
    }
    const std::uint32_t start = plat::TickCount();
    while (MsSince(start) < kFixWaitMs) {
        links.ResumeThreads();
        int status = 0;
        if (links.PeekFixNotice(status) && status > kLastUnusableFix) {
            return;
        }
        plat::SleepMs(kFixStepMs);
    }
    links.PostMapCommand(kCmdNoPositionData);
}

void WaitForDrawThread() {
    SettingsApplyLinks& links = Links();
    if (!links.ApplicationExists() || !links.DrawThreadExists()) {
        return;
    }
    const std::uint32_t start = plat::TickCount();
    for (;;) {
        links.ResumeThreads();
        const bool drawn = links.IsMapDrawn();
        plat::SleepMs(kDrawStepMs);
        if (drawn || MsSince(start) >= kDrawWaitMs) {
            return;
        }
    }
}
