#include "app/AppParts.h"

#include "app/StandInFrame.h"
#include "config/store/ZelRegConfig.h"
#include "core/base/Fallbacks.h"
#include "core/base/Globals.h"
#include "platform/os/Folders.h"

#include <filesystem>

std::unique_ptr<plat::Window> AppParts::CreateMainFrame() {
    ZEL_FALLBACK_REACHED();
    auto frame = std::make_unique<CStandInFrame>();
    if (!frame->CreateFrame()) {
        return nullptr;
    }
    return frame;
}

plat::Window* AppParts::MapWindow(plat::Window& /*frame*/) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

int AppParts::LocateProfile(plat::Window* /*parent*/, std::wstring& folder, std::wstring& file) {
    ZEL_FALLBACK_REACHED();
    folder.clear();
    file.clear();
    if (auto* reg = FindGlobal<CZelConfig>(L"RegConfig")) {
        folder = reg->GetString(L"Config", L"ConfigFolder", L"");
        file = reg->GetString(L"Config", L"ConfigFile", L"");
    }
    if (folder.empty()) {
        folder = plat::DocumentsFolder().wstring();
    }
    // The caller can join folder and file directly: /data/zel becomes /data/zel/. An empty folder
    // stays empty, since a lone slash would mean the root.
    if (!folder.empty() && folder.back() != L'/') {
        folder += L'/';
    }
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing. Default.xml is not itself
    // checked, so the caller may get a path with no file.
    if (file.empty() || !std::filesystem::exists(std::filesystem::path(folder + file), ec)) {
        file = L"Default.xml";
    }
    return 1;
}

std::wstring AppParts::LoadLanguage(std::wstring& /*helpFile*/) {
    ZEL_FALLBACK_REACHED();
    return {};
}

bool AppParts::GiveMapThreads(plat::Window* /*map*/, CZelTargetThread* /*target*/,
                              CZelDrawThread* /*draw*/) {
    ZEL_FALLBACK_REACHED();
    return false;
}
