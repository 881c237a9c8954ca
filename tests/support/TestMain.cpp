#include <clocale>
#include <gtest/gtest.h>

// A test program that needs more than GoogleTest (a QApplication, say) defines this hook.
extern "C" void zel_test_setup(int* argc, char** argv) __attribute__((weak));

int main(int argc, char** argv) {
    // Take the locale from the environment as the program does (Qt sets it at start-up), so
    // the run under a German locale really has a decimal comma in the process.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    if (zel_test_setup) {
        zel_test_setup(&argc, argv);
    }
    return RUN_ALL_TESTS();
}
