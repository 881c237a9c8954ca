#include "platform/gui/services/QtHelp.h"

#include "core/codec/TextBasics.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/os/Folders.h"

#include <QDesktopServices>
#include <algorithm>
#include <system_error>

namespace plat {

namespace {

namespace fs = std::filesystem;

// The file name of a help reference: "file:" (any case) is dropped.
std::wstring_view StripFilePrefix(std::wstring_view reference) {
    constexpr std::wstring_view prefix = L"file:";
    if (codec::EqualsNoCaseAscii(reference.substr(0, prefix.size()), prefix)) {
        reference.remove_prefix(prefix.size());
    }
    return reference;
}

// The resolved path (every link followed) of an existing file or folder; empty otherwise.
fs::path Resolve(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? fs::path() : resolved;
}

bool IsInside(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty()) {
            continue; // a trailing separator
        }
        if (f == file.end() || *f != *d) {
            return false;
        }
    }
    return f != file.end(); // something below the folder, not the folder itself
}

} // namespace

bool QtHelpService::IsTopicAllowed(std::wstring_view topic) {
    return topic.size() <= 200 && std::all_of(topic.begin(), topic.end(), [](wchar_t c) {
               return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                      (c >= L'0' && c <= L'9') || c == L'_' || c == L'-' || c == L'.';
           });
}

bool QtHelpService::IsHelpFileAllowed(const fs::path& file, const fs::path& programFolder) {
    if (file.empty() || programFolder.empty()) {
        return false;
    }
    const fs::path folder = Resolve(programFolder);
    if (folder.empty()) {
        return false;
    }
    const fs::path target = Resolve(file.is_absolute() ? file : programFolder / file);
    if (target.empty() || !IsInside(target, folder)) {
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(target, ec) && !ec;
}

QUrl QtHelpService::HelpUrl(std::wstring_view reference, std::wstring_view topic,
                            const fs::path& programFolder) {
    const std::wstring_view name = StripFilePrefix(reference);
    if (name.empty() || !IsTopicAllowed(topic)) {
        return QUrl();
    }
    const fs::path file{ToQString(name).toStdString()};
    if (!IsHelpFileAllowed(file, programFolder)) {
        return QUrl();
    }
    const fs::path resolved = Resolve(file.is_absolute() ? file : programFolder / file);
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(resolved.string()));
    if (!topic.empty()) {
        url.setFragment(ToQString(topic));
    }
    return url;
}

bool QtHelpService::Show(const std::wstring& topic) {
    const QUrl url = HelpUrl(m_reference, topic, ProgramFolder());
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace plat
