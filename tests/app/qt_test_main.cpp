// GoogleTest main for tests that need a QApplication (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_environment.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  stickwell::SetUpQtEnvironment(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
