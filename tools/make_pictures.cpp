// Draws the controller pictures of data/StickwellSettings/img from the profiles themselves, so
// that every label sits on the button it names. Run after changing a profile:
//   build/bin/make_pictures data/StickwellSettings
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/files.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/target_profile.h"

using namespace stickwell;

namespace {

enum class Style { Panel, Pad };

struct Part {
  QRectF rect;
  std::string name;    // short name of the function
  int direction = -1;  // 0 up, 1 down, 2 left, 3 right
};

std::string After(const std::string& s, char c) {
  size_t at = s.rfind(c);
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The short name and direction of a function name, whatever the target.
Part Describe(const std::string& fn) {
  Part p;
  std::string up = AnsiUpperCase(fn);
  std::string tail = After(fn, '|');
  static const std::map<std::string, int> dirs = {{"Up", 0},
                                                  {"Down", 1},
                                                  {"SkipUp", 2},
                                                  {"SkipDown", 3},
                                                  {"Navigation_Up_Key", 0},
                                                  {"Navigation_Down_Key", 1},
                                                  {"Navigation_Left_Key", 2},
                                                  {"Navigation_Right_Key", 3}};
  if (dirs.count(tail)) {
    p.direction = dirs.at(tail);
    return p;
  }
  for (auto [suffix, d] : {std::pair{"_UP", 0}, {"_DOWN", 1}, {"_LEFT", 2}, {"_RIGHT", 3}})
    if (up.size() > std::string(suffix).size() &&
        up.compare(up.size() - std::string(suffix).size(), std::string::npos, suffix) == 0)
      p.direction = d;
  if (p.direction >= 0) return p;
  static const std::map<std::string, std::string> names = {{"Exit", "Quitter"},
                                                           {"Start", "Valider"},
                                                           {"SkipUpNumber", "Lettre -"},
                                                           {"SkipDownNumber", "Lettre +"},
                                                           {"HyperSpin", "HyperSpin"},
                                                           {"Genre", "Genre"},
                                                           {"Favorites", "Favoris"},
                                                           {"Exit_Emulator_Key", "Quitter jeu"},
                                                           {"Pause_Key", "Pause"},
                                                           {"Pause_Back_to_Menu_Bar_Key", "Menu"},
                                                           {"Pause_Zoom_In_Key", "Zoom +"},
                                                           {"Pause_Zoom_Out_Key", "Zoom -"},
                                                           {"Pause_Screenshot_Key", "Capture"},
                                                           {"Navigation_Select_Key", "Valider"}};
  if (names.count(tail)) {
    p.name = names.at(tail);
  } else if (up.rfind("INPUT_PLAYER", 0) == 0) {
    std::string n = After(fn, '_');
    p.name = n == "select" ? "Select" : n == "start" ? "Start" : AnsiUpperCase(n);
  } else if (up.find("_BUTTON") != std::string::npos) {
    p.name = "Bouton " + up.substr(up.find("_BUTTON") + 7);
  } else if (up.rfind("START", 0) == 0) {
    p.name = "Start";
  } else if (up.rfind("COIN", 0) == 0) {
    p.name =
        "Cr\xE9"
        "dit";
  } else {
    p.name = tail;
  }
  return p;
}

QString Q(const std::string& ansi) {
  return QString::fromUtf8(Cp1252ToUtf8(ansi).c_str());
}

void DrawBody(QPainter& g, Style style) {
  g.setRenderHint(QPainter::Antialiasing);
  if (style == Style::Panel) {
    QLinearGradient grad(0, 0, 0, 300);
    grad.setColorAt(0, QColor(52, 58, 78));
    grad.setColorAt(1, QColor(24, 27, 38));
    g.setBrush(grad);
    g.setPen(QPen(QColor(12, 12, 16), 3));
    g.drawRoundedRect(QRectF(6, 6, 564, 288), 18, 18);
    g.setPen(QPen(QColor(200, 160, 40), 2));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(QRectF(14, 14, 548, 272), 12, 12);
  } else {
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    body.addRoundedRect(QRectF(40, 62, 496, 178), 60, 60);
    body.addEllipse(QRectF(14, 90, 200, 200));
    body.addEllipse(QRectF(362, 90, 200, 200));
    QLinearGradient grad(0, 60, 0, 300);
    grad.setColorAt(0, QColor(226, 226, 232));
    grad.setColorAt(1, QColor(168, 168, 178));
    g.setBrush(grad);
    g.setPen(QPen(QColor(90, 90, 100), 3));
    g.drawPath(body.simplified());
  }
}

void DrawStick(QPainter& g, Style style, QPointF c, double reach) {
  if (style == Style::Panel) {
    g.setPen(QPen(QColor(10, 10, 10), 2));
    g.setBrush(QColor(40, 40, 40));
    g.drawEllipse(c, reach * 0.7, reach * 0.7);
    g.setPen(QPen(QColor(170, 170, 170), 8, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(c, c + QPointF(0, -8));
    QRadialGradient ball(c + QPointF(-7, -16), 26);
    ball.setColorAt(0, QColor(255, 120, 120));
    ball.setColorAt(1, QColor(180, 0, 0));
    g.setPen(QPen(QColor(90, 0, 0), 2));
    g.setBrush(ball);
    g.drawEllipse(c + QPointF(0, -10), 22, 22);
  } else {
    double arm = 16, len = reach * 0.75;
    QPainterPath cross;
    cross.setFillRule(Qt::WindingFill);
    cross.addRoundedRect(QRectF(c.x() - arm, c.y() - len, 2 * arm, 2 * len), 5, 5);
    cross.addRoundedRect(QRectF(c.x() - len, c.y() - arm, 2 * len, 2 * arm), 5, 5);
    g.setPen(QPen(QColor(20, 20, 20), 2));
    g.setBrush(QColor(55, 55, 60));
    g.drawPath(cross.simplified());
  }
  // Arrows towards the four labels.
  g.setPen(QPen(style == Style::Panel ? QColor(230, 230, 230) : QColor(20, 20, 20), 2));
  for (int d = 0; d < 4; ++d) {
    QPointF dir = d == 0   ? QPointF(0, -1)
                  : d == 1 ? QPointF(0, 1)
                  : d == 2 ? QPointF(-1, 0)
                           : QPointF(1, 0);
    QPointF tip = c + dir * (reach * 0.62);
    QPointF side(dir.y(), -dir.x());
    QPolygonF arrow({tip, tip - dir * 9 + side * 6, tip - dir * 9 - side * 6});
    g.setBrush(g.pen().color());
    g.drawPolygon(arrow);
  }
}

const QColor kColors[] = {QColor(220, 40, 40), QColor(40, 90, 220),   QColor(240, 200, 30),
                          QColor(40, 170, 70), QColor(240, 240, 240), QColor(150, 60, 190)};

void DrawButton(QPainter& g, Style style, const Part& p, int n) {
  QPointF c = p.rect.center();
  bool small = style == Style::Pad && (p.name == "Select" || p.name == "Start");
  QColor col = kColors[n % 6];
  g.setPen(QPen(col.darker(170), 2));
  QRadialGradient grad(c + QPointF(-6, -6), 28);
  grad.setColorAt(0, col.lighter(140));
  grad.setColorAt(1, col);
  g.setBrush(grad);
  bool shoulder = style == Style::Pad && p.rect.top() < 60;
  if (shoulder) {
    g.setBrush(QColor(95, 95, 105));
    g.setPen(QPen(QColor(40, 40, 45), 2));
    g.drawRoundedRect(QRectF(c.x() - 55, c.y() - 14, 110, 30), 12, 12);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setBold(true);
    g.setFont(f);
    g.setPen(QColor(240, 240, 240));
    g.drawText(QRectF(c.x() - 55, c.y() + 9, 110, 12), Qt::AlignCenter, Q(p.name));
    return;
  }
  if (small && style == Style::Pad) {
    g.setBrush(QColor(70, 70, 75));
    g.drawRoundedRect(QRectF(c.x() - 26, c.y() - 12, 52, 24), 12, 12);
  } else {
    g.drawEllipse(c, 25, 25);
  }
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  f.setBold(true);
  g.setFont(f);
  g.setPen(style == Style::Panel ? QColor(235, 235, 235) : QColor(30, 30, 30));
  g.drawText(QRectF(c.x() - 45, c.y() + (small ? 13 : 26), 90, 14), Qt::AlignCenter, Q(p.name));
}

bool Draw(TargetProfile& profile, const std::string& section, Style style, const QString& out) {
  int n = profile.ButtonCount(section);
  std::vector<Part> parts;
  for (int k = 1; k <= n; ++k) {
    Part p = Describe(PutPlayer(profile.MapBtn(section, k), 1));
    LabelRect r = ParseLabelRect(profile.PosBtn(section, k));
    p.rect = QRectF(r.left, r.top, r.width, r.height);
    parts.push_back(p);
  }
  QImage img(576, 300, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  DrawBody(g, style);
  QPointF sum;
  int dirs = 0;
  for (const Part& p : parts)
    if (p.direction >= 0) sum += p.rect.center(), ++dirs;
  if (dirs) {
    QPointF c = sum / dirs;
    double reach = 0;
    for (const Part& p : parts)
      if (p.direction >= 0)
        reach =
            std::max(reach, std::hypot(p.rect.center().x() - c.x(), p.rect.center().y() - c.y()));
    DrawStick(g, style, c, reach);
  }
  int b = 0;
  for (const Part& p : parts)
    if (p.direction < 0) DrawButton(g, style, p, b++);
  g.end();
  return img.save(out);
}

void Credits(const QString& dir) {
  for (int which = 0; which < 2; ++which) {
    QImage img(360, 110, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient grad(0, 0, 0, 110);
    grad.setColorAt(0, which ? QColor(60, 30, 90) : QColor(30, 60, 110));
    grad.setColorAt(1, which ? QColor(25, 10, 40) : QColor(10, 25, 50));
    g.setBrush(grad);
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(2, 2, 356, 106), 14, 14);
    g.setBrush(QColor(210, 30, 30));
    g.drawEllipse(QPointF(55, 45), 16, 16);
    g.setPen(QPen(QColor(200, 200, 200), 6, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(55, 60), QPointF(55, 80));
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(40, 40, 40));
    g.drawRoundedRect(QRectF(30, 78, 50, 14), 6, 6);
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    f.setPixelSize(which ? 26 : 40);
    g.setFont(f);
    g.setPen(QColor(250, 250, 250));
    g.drawText(QRectF(95, 10, 255, 60), Qt::AlignVCenter | Qt::AlignLeft,
               which ? QStringLiteral("Bornes Novo") : QStringLiteral("Stickwell"));
    f.setPixelSize(13);
    f.setBold(false);
    g.setFont(f);
    g.setPen(QColor(220, 200, 120));
    g.drawText(
        QRectF(95, 66, 255, 30), Qt::AlignVCenter | Qt::AlignLeft,
        which ? QStringLiteral("DEVUDED · RIVIVAVUV") : QStringLiteral("l'équipe Stickwell"));
    g.end();
    img.save(dir + (which ? "/credits_pour.png" : "/credits_par.png"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <StickwellSettings folder>\n");
    return 2;
  }
  QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(dir + "/img");
  std::string win = IncludeTrailingBackslash(WindowsPath(dir.toStdString()));
  int failures = 0;
  for (auto [file, style] : {std::pair{"HyperSpin.ini", Style::Panel},
                             {"RetroArch.ini", Style::Pad},
                             {"Mame.ini", Style::Panel}}) {
    TargetProfile profile(win + file);
    for (const SystemEntry& s : ReadSystemList(profile)) {
      QString out = dir + "/img/" + QString::fromStdString(profile.ImageFile(s.section));
      if (!Draw(profile, s.section, style, out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        ++failures;
      }
    }
  }
  Credits(dir + "/img");
  return failures ? 1 : 0;
}
