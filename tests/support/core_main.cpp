/*
 * Runs the GoogleTest cases with a QCoreApplication alive, QStandardPaths in test mode and the C
 * locale as default.
 */
#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
