#include <QApplication>
#include <memory>

// GUI test programs run headless with one QApplication for the whole program.
extern "C" void zel_test_setup(int* argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    static std::unique_ptr<QApplication> app = std::make_unique<QApplication>(*argc, argv);
}
