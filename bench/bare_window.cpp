// The yardstick for the program's start-up: a Qt window of the same kind, 600 x 440, with the
// same menus, a tab control with the same visible tabs, a label on the first and a status bar.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Bare window"));
  w.setFixedSize(600, 440);
  QMenu* menu = w.menuBar()->addMenu(QStringLiteral("Menu"));
  menu->addAction(QStringLiteral("Assitant"));
  menu->addSeparator();
  menu->addAction(QStringLiteral("Quitter"));
  QMenu* tools = w.menuBar()->addMenu(QStringLiteral("Outils"));
  tools->addMenu(QStringLiteral("Général"))->addAction(QStringLiteral("ID des joysticks"));
  tools->addSeparator();
  tools->addMenu(QStringLiteral("M.A.M.E"))->addAction(QStringLiteral("Nettoyer les fichiers cfg"));
  auto* tabs = new QTabWidget(&w);
  w.setCentralWidget(tabs);
  auto* first = new QWidget(tabs);
  new QLabel(QStringLiteral("Frontend"), first);
  tabs->addTab(first, QStringLiteral("Frontend"));
  for (const char* name : {"RetroArch", "M.A.M.E.", "Credits"})
    tabs->addTab(new QWidget(tabs), QString::fromUtf8(name));
  w.statusBar()->addWidget(new QLabel(&w), 1);
  w.show();
  return app.exec();
}
