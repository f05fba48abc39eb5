#include <QApplication>
#include <cstdio>

#include "app/startup.h"
#include "app/uconfig.h"
#include "common/files.h"
#include "common/program_settings.h"
#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_message_boxes.h"

using namespace stickwell;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpQtEnvironment(app);

  ProgramPaths paths = ProgramPaths::FromProgramFile(
      WindowsPath(QCoreApplication::applicationFilePath().toStdString()));
  QtMessageBoxes boxes;
  bool ok = EnsureSettings(paths, [&] {
    TFConfig dialog(paths, boxes);
    return dialog.exec() == QDialog::Accepted;
  });
  if (!ok) return 0;

  std::vector<std::string> args(argv + 1, argv + argc);
  switch (ChooseStartWindow(args)) {
    case StartWindow::Main:
      std::fputs("Stickwell: the configuration window is not part of this build yet.\n", stderr);
      break;
    case StartWindow::KeyMapper:
      std::fputs("Stickwell: the key mapper is not part of this build yet.\n", stderr);
      break;
  }
  return 0;
}
