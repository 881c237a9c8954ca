#pragma once

#include <filesystem>
#include <string>

namespace drv {

// A folder of its own under the temporary folder (mkdtemp, readable by the user only), with one
// file in it made by mkstemp; both go when the object does. A driver's intermediate files live
// here, so no other user can place or read a file under their names.
class PrivateTempFile {
public:
    // prefix names the folder ("VolkLink" gives VolkLink-XXXXXX), fileStem the file.
    explicit PrivateTempFile(const std::string& prefix = "VolkLink",
                             const std::string& fileStem = "flight");
    ~PrivateTempFile();
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    // Empty when the folder or the file could not be made.
    const std::filesystem::path& File() const { return m_file; }
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

} // namespace drv
