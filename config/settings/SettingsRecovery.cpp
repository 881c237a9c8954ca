#include "config/settings/SettingsRecovery.h"

#include "config/settings/RecoveryPath.h"
#include "config/settings/Settings.h"
#include "core/io/BinArchive.h"
#include "core/io/WidePath.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr std::wstring_view kFileName = L"mzm_settings.rcv";

// The file in the settings' recover folder; empty without settings or when they name none.
std::filesystem::path RecoveryFile(const CSettings* settings) {
    if (settings == nullptr || settings->system.recoverFolder.empty()) {
        return {};
    }
    return WidePath(settings->system.recoverFolder) / WidePath(kFileName);
}

CBinArchive& Archive(CSettings& settings) {
    std::unique_ptr<CBinArchive>& archive = settings.RecoveryArchive();
    if (!archive) {
        archive = std::make_unique<CBinArchive>();
    }
    return *archive;
}

} // namespace

std::wstring_view SettingsRecoveryFileName() {
    return kFileName;
}

bool SaveSettingsRecovery(CSettings* settings) {
    const std::filesystem::path path = RecoveryFile(settings);
    if (path.empty()) {
        return false;
    }
    CBinArchive& archive = Archive(*settings);
    if (!archive.Open(path, true) || !archive.IsOk()) {
        return false;
    }
    return archive.Close();
}

bool LoadSettingsRecovery(CSettings* settings) {
    const std::filesystem::path path = RecoveryFile(settings);
    if (path.empty()) {
        return false;
    }
    // The archive reads the whole file into memory: look at its size first.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxSettingsRecoveryBytes) {
        return false;
    }
    CBinArchive& archive = Archive(*settings);
    const bool ok = archive.Open(path, false) && archive.IsOk();
    archive.Reset();
    return ok;
}

int DeleteSettingsRecovery(CSettings* settings) {
    if (settings == nullptr) {
        return 1;
    }
    std::unique_ptr<CBinArchive>& archive = settings->RecoveryArchive();
    const std::filesystem::path written = archive ? archive->GetPath() : std::filesystem::path{};
    // Dropped, not closed: its destructor would write what it still holds.
    if (archive) {
        archive->Rewind();
        archive->Reset();
    }
    archive.reset();
    // The file the archive wrote, the one these settings name now and the one of the live
    // settings, where they differ.
    RemoveRecoveryFiles(written, kFileName);
    RemoveRecoveryFiles(RecoveryFile(settings), kFileName);
    return 1;
}
