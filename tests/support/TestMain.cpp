#include <gtest/gtest.h>

// A test program that needs more than GoogleTest (a QApplication, say) defines this hook.
extern "C" void zel_test_setup(int* argc, char** argv) __attribute__((weak));

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (zel_test_setup) {
        zel_test_setup(&argc, argv);
    }
    return RUN_ALL_TESTS();
}
