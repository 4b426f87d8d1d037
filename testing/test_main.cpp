#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets a QApplication, so widget tests and event-loop code run alike.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // CTest names the source folder the fixtures are read from; a program started by hand finds
    // them in the tree it was built from.
    if (qEnvironmentVariableIsEmpty("PELTO_TEST_SOURCE_DIR"))
        qputenv("PELTO_TEST_SOURCE_DIR", PELTO_BUILT_FROM_SOURCE_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
