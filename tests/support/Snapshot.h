#pragma once

#include <QDir>
#include <QImage>
#include <QString>

#include <string>

namespace test {

// Writes a drawn image as a PNG into build-test/snapshots/ for a person to look at; the file
// is named after the test. True when it was written.
inline bool WriteSnapshot(const QImage& image, const std::string& name) {
    const QString folder = QStringLiteral(ZEL_SNAPSHOT_DIR);
    if (!QDir().mkpath(folder)) {
        return false;
    }
    return image.save(folder + "/" + QString::fromStdString(name) + ".png", "PNG");
}

} // namespace test
