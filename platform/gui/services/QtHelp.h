#pragma once

#include "platform/gui/services/HelpService.h"

#include <QUrl>
#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// Help as the program shows it: the local help file beside the program (by default
// "mZelmar.htm", from the help reference "file:mZelmar.htm") opened in the desktop's viewer
// through QDesktopServices with "#" and the topic, never through a shell.
//
// Only a regular file inside the program folder is opened, after every link in its path is
// resolved (so neither "..", an absolute path elsewhere nor a link leading out of the folder gets
// through), and only topics of letters, digits, '_', '-' and '.' are passed on. Anything else is
// refused and nothing is opened.
class QtHelpService : public HelpService {
public:
    // The help reference: a file name relative to the program folder (or an absolute path),
    // optionally written "file:<name>" (any case).
    explicit QtHelpService(std::wstring reference = L"file:mZelmar.htm")
        : m_reference(std::move(reference)) {}

    void SetReference(std::wstring reference) { m_reference = std::move(reference); }
    const std::wstring& Reference() const { return m_reference; }

    bool Show(const std::wstring& topic) override;

    // The URL Show would open for a reference and topic with the given program folder; an empty
    // (invalid) URL when refused.
    static QUrl HelpUrl(std::wstring_view reference, std::wstring_view topic,
                        const std::filesystem::path& programFolder);
    // True when `file` (relative to the program folder unless absolute) resolves to a regular
    // file inside the program folder.
    static bool IsHelpFileAllowed(const std::filesystem::path& file,
                                  const std::filesystem::path& programFolder);
    static bool IsTopicAllowed(std::wstring_view topic);

private:
    std::wstring m_reference;
};

} // namespace plat
