#include <gtest/gtest.h>

#include <QCoreApplication>

// The main of the tests of the layers without widgets: no QApplication, so a
// widget reached from them fails at once.
int main(int argc, char** argv) {
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("VEYRA_DATA_DIR", VEYRA_TEST_DATA_DIR);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Veyra");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
