/*
 * Makes the folder first and the file inside it, setting each member only once its call has
 * succeeded.
 */
#include "drivers/common/PrivateTempFile.h"

#include "platform/os/Folders.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace drv {

PrivateTempFile::PrivateTempFile(const std::string& prefix, const std::string& fileStem) {
    std::string folder = (plat::TempFolder() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(folder.data())) {
        return;
    }
    // Set before the file is tried, so a failing mkstemp still leaves the destructor a folder to
    // remove.
    m_folder = folder;
    std::string file = (m_folder / (fileStem + "-XXXXXX")).string();
    const int fd = ::mkstemp(file.data());
    if (fd < 0) {
        return;
    }
    ::close(fd);
    m_file = file;
}

PrivateTempFile::~PrivateTempFile() {
    if (!m_folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

} // namespace drv
