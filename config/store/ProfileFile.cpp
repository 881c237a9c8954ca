#include "config/store/ProfileFile.h"

#include "config/store/ZelXmlConfig.h"
#include "config/xml/UrlStream.h"
#include "core/codec/Unicode.h"
#include "core/io/WidePath.h"
#include "platform/os/File.h"
#include "platform/os/KeptCopies.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) {
    std::wstring out;
    if (!codec::Utf8ToWide(text, out)) {
        out.assign(text.begin(), text.end());
    }
    return out;
}

std::wstring ErrorText(int error) {
    return Wide(std::error_code(error, std::generic_category()).message()) + L" (" +
           std::to_wstring(error) + L")";
}

// The file's bytes (no more than a profile may hold): 0, or the errno of the failure (EFBIG
// for a file too large to be a profile).
int ReadProfileBytes(const fs::path& file, std::string& bytes) {
    plat::File probe;
    if (!probe.Open(file, plat::File::Mode::Read)) {
        return probe.LastError() != 0 ? probe.LastError() : EIO;
    }
    if (plat::ReadWholeFile(file, bytes, CUrlStream::kMaxDocumentBytes)) {
        return 0;
    }
    const std::int64_t size = probe.Size();
    return size >= 0 && static_cast<std::uint64_t>(size) > CUrlStream::kMaxDocumentBytes ? EFBIG
                                                                                         : EIO;
}

// The newest copy's name of a kept file, as text.
std::wstring CopyName(const plat::KeptCopies& copies) {
    return Wide(copies.Path(0).string());
}

} // namespace

CProfileFile CProfileFile::Open(CZelXmlConfig& store, const std::wstring& path) {
    CProfileFile file;
    file.m_path = path;
    if (store.Open(path) != 0) {
        file.m_state = State::Read;
        return file;
    }
    file.Examine(store.OpenErrorText());
    return file;
}

CProfileFile CProfileFile::Inspect(const std::wstring& path) {
    CZelXmlConfig probe(L"PassedProfile");
    return Open(probe, path);
}

void CProfileFile::Examine(const std::wstring& parseText) {
    const fs::path disk = WidePath(m_path);
    struct stat link {};
    if (::lstat(disk.c_str(), &link) != 0) {
        if (errno == ENOENT) {
            m_state = State::Missing;
            return;
        }
        m_state = State::Damaged;
        m_reason = ErrorText(errno);
        return;
    }
    m_state = State::Damaged;
    // Only what stat says, never an open: a pipe opened for reading would wait for a writer.
    struct stat target {};
    if (::stat(disk.c_str(), &target) != 0) {
        m_reason = errno == ENOENT ? std::wstring(L"it is a link to a file that is not there")
                                   : ErrorText(errno);
        return;
    }
    if (S_ISDIR(target.st_mode)) {
        m_reason = L"it is a folder, not a file";
        return;
    }
    if (!S_ISREG(target.st_mode)) {
        m_reason = L"it is not a regular file (a pipe, a device or a socket)";
        return;
    }
    std::string bytes;
    if (const int error = ReadProfileBytes(disk, bytes); error != 0) {
        m_reason =
            error == EFBIG ? std::wstring(L"it is larger than a profile can be") : ErrorText(error);
        m_copyError = error;
        return;
    }
    if (bytes.empty()) {
        m_reason = L"it is empty";
        return;
    }
    m_reason = L"it is no settings profile";
    if (!parseText.empty()) {
        m_reason += L" (" + parseText + L")";
    }
    const plat::KeptCopies copies(disk, kBadSuffix);
    m_copyError = copies.Keep(bytes);
    if (m_copyError == 0) {
        m_copy = CopyName(copies);
    }
}

bool CProfileFile::KeepBeforeReset(const std::wstring& path, std::wstring& copy, int& error) {
    copy.clear();
    error = 0;
    const fs::path disk = WidePath(path);
    struct stat link {};
    if (::lstat(disk.c_str(), &link) != 0 && errno == ENOENT) {
        return true;
    }
    std::string bytes;
    error = ReadProfileBytes(disk, bytes);
    if (error != 0) {
        return false;
    }
    const plat::KeptCopies copies(disk, kResetSuffix);
    error = copies.Keep(bytes);
    if (error != 0) {
        return false;
    }
    copy = CopyName(copies);
    return true;
}

std::wstring CProfileFile::Message(const std::wstring& usedInstead) const {
    if (m_state != State::Damaged) {
        return {};
    }
    std::wstring text =
        L"The settings profile \"" + m_path + L"\" cannot be read: " + m_reason + L".\n\n";
    if (usedInstead.empty()) {
        text += L"The program starts with the default settings and does not write over that "
                L"file";
    } else {
        text += L"The program uses the profile \"" + usedInstead +
                L"\" instead and does not write over that file";
    }
    if (!m_copy.empty()) {
        text += L"; a copy of it is kept as \"" + m_copy + L"\"";
    } else if (m_copyError != 0) {
        text += L"; a copy of it could not be made: " + ErrorText(m_copyError);
    }
    text += L".";
    if (usedInstead.empty()) {
        text += L" Settings changed in this run are kept in the program's own store.";
    }
    return text;
}
