#include <QApplication>
#include <QInputDevice>
#include <gtest/gtest.h>

namespace {

// The QApplication must go before Qt's own statics do, so it is deleted when the tests end
// rather than at process exit. Qt makes its default mouse and keyboard the first time an event
// needs them and hands them to the application, so they go with it; one made while no
// application existed has no owner and stays in Qt's device list, where the leak check would
// find it, so whatever is left there afterwards is deleted too.
class GuiEnvironment : public ::testing::Environment {
public:
    GuiEnvironment(int* argc, char** argv) : m_app(new QApplication(*argc, argv)) {}
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
        const QList<const QInputDevice*> devices = QInputDevice::devices();
        for (const QInputDevice* device : devices) {
            delete device;
        }
    }

private:
    QApplication* m_app;
};

} // namespace

// GUI test programs run headless with one QApplication for the whole program.
extern "C" void zel_test_setup(int* argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(argc, argv));
}
