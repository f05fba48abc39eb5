// The program's own picture, a stick on its base: the tray icon and the installed icons.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

namespace stickwell {

// Drawn on a 32 x 32 grid and scaled, so every size is the same picture.
inline QImage StickPicture(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 48));
  p.drawRoundedRect(QRectF(3, 21, 26, 9), 4, 4);
  p.setBrush(QColor(90, 90, 100));
  p.drawRect(QRectF(14.5, 9, 3, 14));
  p.setBrush(QColor(220, 30, 30));
  p.drawEllipse(QRectF(9, 1, 14, 14));
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(QRectF(12, 4, 5, 5));
  return image;
}

}  // namespace stickwell
