// Writes the program's picture as the hicolor theme's PNG icons, for the Linux install:
//   make_icons <folder>   ->  <folder>/<n>x<n>/apps/stickwell.png
#include <QDir>
#include <QImage>
#include <cstdio>

#include "forms/mapper/stick_picture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <icons folder>\n");
    return 2;
  }
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QString dir = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    QString file = dir + "/stickwell.png";
    if (!QDir().mkpath(dir) || !stickwell::StickPicture(size).save(file, "PNG")) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
