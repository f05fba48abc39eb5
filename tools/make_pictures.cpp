// Draws the controller pictures of data/StickwellSettings/img from the profiles and from the
// wizard's Assistant.ini, so that every label sits on the button it names. Run after changing one:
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
#include <numbers>

#include "common/files.h"
#include "common/text.h"
#include "common/winpath.h"
#include "core/target_profile.h"

using namespace stickwell;

namespace {

// Panel is a cabinet control panel with a ball-top stick and round buttons. Pad is a gamepad body
// with a cross-shaped d-pad, shoulder bars and pill-shaped Select and Start. Every drawing
// function picks its shapes and colours by it.
enum class Style { Panel, Pad };

// One label of a section: its rect within the 576 by 300 picture, and either a direction, which
// places the stick, or a name drawn under its button. A Part with a direction has no name.
struct Part {
  QRectF rect;
  std::string name;    // short name of the function
  int direction = -1;  // 0 up, 1 down, 2 left, 3 right
};

// Returns what follows the last c, or the whole string when c is absent. After("x|y|Up", '|') is
// "Up".
std::string After(const std::string& s, char c) {
  size_t at = s.rfind(c);
  return at == std::string::npos ? s : s.substr(at + 1);
}

// The short name and direction of a function name, whatever the target.
Part Describe(const std::string& fn) {
  Part p;
  std::string up = AnsiUpperCase(fn);
  // Function names may carry a prefix before a bar. The exact-name tables below match only the
  // part after the last one.
  std::string tail = After(fn, '|');
  static const std::map<std::string, int> dirs = {{"Up", 0},
                                                  {"Down", 1},
                                                  {"SkipUp", 2},
                                                  {"SkipDown", 3},
                                                  {"Navigation_Up_Key", 0},
                                                  {"Navigation_Down_Key", 1},
                                                  {"Navigation_Left_Key", 2},
                                                  {"Navigation_Right_Key", 3}};
  // An exact direction name wins first. SkipUp and SkipDown stand for left and right here.
  if (dirs.count(tail)) {
    p.direction = dirs.at(tail);
    return p;
  }
  // Otherwise a case-insensitive suffix gives the direction, so "p1_joy_left" gets 2. The length
  // test stops a name that is only the suffix, such as "_UP", from matching.
  for (auto [suffix, d] : {std::pair{"_UP", 0}, {"_DOWN", 1}, {"_LEFT", 2}, {"_RIGHT", 3}})
    if (up.size() > std::string(suffix).size() &&
        up.compare(up.size() - std::string(suffix).size(), std::string::npos, suffix) == 0)
      p.direction = d;
  if (p.direction >= 0) return p;
  // Known names get the captions the pictures show. Other names fall through to the patterns
  // below, which are tried in this order.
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
    // The caption is the part after the last underscore of the name as written. "input_player1_a"
    // gives "A", and lower-case select and start keep a capital only.
    std::string n = After(fn, '_');
    p.name = n == "select" ? "Select" : n == "start" ? "Start" : AnsiUpperCase(n);
  } else if (up.find("_BUTTON") != std::string::npos) {
    // Keeps everything after the 7 characters of "_BUTTON", so "P1_BUTTON3" becomes "Bouton 3".
    p.name = "Bouton " + up.substr(up.find("_BUTTON") + 7);
  } else if (up.rfind("START", 0) == 0) {
    p.name = "Start";
  } else if (up.rfind("COIN", 0) == 0) {
    // The literal is split so the hex escape takes only its two digits; otherwise the letters
    // after it would be read as more hex. The byte is Windows-1252, which Q converts.
    p.name =
        "Cr\xE9"
        "dit";
  } else {
    // Anything else is shown by its own name after the last bar.
    p.name = tail;
  }
  return p;
}

// Label text is held in Windows-1252, as the profiles are, and Qt is handed it as UTF-8.
QString Q(const std::string& ansi) {
  return QString::fromUtf8(Cp1252ToUtf8(ansi).c_str());
}

// The pictures are drawn in DejaVu Sans, the face fontconfig put in for "Tahoma" when they were
// first made; naming it keeps them the same on a machine with more fonts.
QFont Font(int pixels, bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// Both bodies are laid out for the 576 by 300 image. The panel is a dark gradient box with a gold
// inner rim; the pad is a rounded bar joined to two round grips.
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
    // Winding fill plus simplified() merges the bar and both grips into one outline, so the pen
    // strokes only the outer edge and not the seams where the shapes overlap.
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

// Sizes everything from reach, the distance from c to the farthest direction label. The panel's
// base ring is 0.7 of it and the pad's cross arms 0.75. The four arrows stop at 0.62 of it, short
// of the labels.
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
    // side is dir turned a quarter turn, so the arrow's back corners sit 9 behind the tip and 6 to
    // either side. For dir (0,-1), side is (-1,0).
    QPointF side(dir.y(), -dir.x());
    QPolygonF arrow({tip, tip - dir * 9 + side * 6, tip - dir * 9 - side * 6});
    // Filled with the pen's own colour, so each head reads as solid on both body styles.
    g.setBrush(g.pen().color());
    g.drawPolygon(arrow);
  }
}

// Six button colours used in turn. Draw counts only the non-direction buttons, so a seventh button
// takes the first colour again.
const QColor kColors[] = {QColor(220, 40, 40), QColor(40, 90, 220),   QColor(240, 200, 30),
                          QColor(40, 170, 70), QColor(240, 240, 240), QColor(150, 60, 190)};

void DrawButton(QPainter& g, Style style, const Part& p, QColor col) {
  QPointF c = p.rect.center();
  // On the pad, Select and Start become small pills. Their caption sits 13 below the centre
  // instead of 26, to fit the shorter shape.
  bool small = style == Style::Pad && (p.name == "Select" || p.name == "Start");
  g.setPen(QPen(col.darker(170), 2));
  QRadialGradient grad(c + QPointF(-6, -6), 28);
  grad.setColorAt(0, col.lighter(140));
  grad.setColorAt(1, col);
  g.setBrush(grad);
  // A pad label whose rect starts above y 60 is taken as a shoulder button. It becomes a grey bar
  // with its name at its lower edge, and the function returns before any round button is drawn.
  bool shoulder = style == Style::Pad && p.rect.top() < 60;
  if (shoulder) {
    g.setBrush(QColor(95, 95, 105));
    g.setPen(QPen(QColor(40, 40, 45), 2));
    g.drawRoundedRect(QRectF(c.x() - 55, c.y() - 14, 110, 30), 12, 12);
    g.setFont(Font(11, true));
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
  g.setFont(Font(11, true));
  g.setPen(style == Style::Panel ? QColor(235, 235, 235) : QColor(30, 30, 30));
  g.drawText(QRectF(c.x() - 45, c.y() + (small ? 13 : 26), 90, 14), Qt::AlignCenter, Q(p.name));
}

// The stick sits in the middle of its direction labels and reaches the farthest one.
bool StickOf(const std::vector<Part>& parts, QPointF& c, double& reach) {
  QPointF sum;
  int dirs = 0;
  for (const Part& p : parts)
    if (p.direction >= 0) sum += p.rect.center(), ++dirs;
  // With no direction labels there is no stick, and c and reach are left as the caller set them.
  if (!dirs) return false;
  // Labels centred at (100,50), (100,150), (50,100) and (150,100) give c = (100,100). Each is 50
  // away, so reach is 50.
  c = sum / dirs;
  reach = 0;
  for (const Part& p : parts)
    if (p.direction >= 0)
      reach = std::max(reach, std::hypot(p.rect.center().x() - c.x(), p.rect.center().y() - c.y()));
  return true;
}

// Builds one Part per numbered button of the section, passing its function through PutPlayer with
// player 1 and placing it by its label rect. It then draws the body, the stick when any direction
// label exists, and the remaining buttons with the next colour each. Returns whether the save
// succeeded.
bool Draw(TargetProfile& profile, const std::string& section, Style style, const QString& out) {
  int n = profile.ButtonCount(section);
  std::vector<Part> parts;
  for (int k = 1; k <= n; ++k) {
    Part p = Describe(PutPlayer(profile.MapBtn(section, k), 1));
    LabelRect r = ParseLabelRect(profile.PosBtn(section, k));
    p.rect = QRectF(r.left, r.top, r.width, r.height);
    parts.push_back(p);
  }
  // Starts fully transparent, so only the body and what is drawn on it are opaque in the saved
  // picture.
  QImage img(576, 300, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  DrawBody(g, style);
  QPointF c;
  double reach = 0;
  if (StickOf(parts, c, reach)) DrawStick(g, style, c, reach);
  int b = 0;
  for (const Part& p : parts)
    if (p.direction < 0) DrawButton(g, style, p, kColors[b++ % 6]);
  g.end();
  return img.save(out);
}

// The wizard's page sets: the cabinet, frontend and launcher pages on the panel, the gamepad
// pages on a pad with shoulders and triggers, "Autre" on a plain generic pad.
enum class Look { Panel, Gamepad, Generic };

// Set names are compared lower-cased. "XBOX" and "XboxBtn" are gamepad pages, "Default" is the
// generic pad, and every other set is drawn as a panel.
Look LookOf(const std::string& set) {
  std::string s = AnsiLowerCase(set);
  if (s == "xbox" || s == "xboxbtn") return Look::Gamepad;
  if (s == "default") return Look::Generic;
  return Look::Panel;
}

// Coin and start are the small grey buttons of a real panel or pad.
const QColor kSmall(150, 150, 160);
// Where the gamepad's d-pad sits: drawn faded on its button page so the buttons read as a pad.
const QPointF kPadCross(130, 170.5);

// A non-direction button of a wizard page with the colour it keeps. small marks functions starting
// with COIN or START.
struct WizardPart {
  Part part;
  QColor color;
  bool small = false;  // coin or start
};

// Text is always centred vertically in box; align sets only the horizontal placement.
void DrawName(QPainter& g, const QRectF& box, const Part& p, QColor color,
              int align = Qt::AlignCenter) {
  g.setFont(Font(11, true));
  g.setPen(color);
  g.drawText(box, align | Qt::AlignVCenter, Q(p.name));
}

void DrawPill(QPainter& g, const WizardPart& w) {
  QPointF c = w.part.rect.center();
  g.setPen(QPen(QColor(40, 40, 45), 2));
  g.setBrush(QColor(70, 70, 75));
  g.drawRoundedRect(QRectF(c.x() - 40, c.y() - 14, 80, 28), 14, 14);
  DrawName(g, QRectF(c.x() - 45, c.y() + 15, 90, 14), w.part, QColor(30, 30, 30));
}

// A shoulder button (bumper) or a trigger behind it; its name goes on the inner side, where the
// top of the pad leaves room.
void DrawShoulder(QPainter& g, const WizardPart& w, bool trigger) {
  QPointF c = w.part.rect.center();
  // Triggers are shorter and taller than bumpers: 84 by 30 against 120 by 22.
  double half = trigger ? 42 : 60;
  QRectF shape = trigger ? QRectF(c.x() - half, c.y() - 15, 2 * half, 30)
                         : QRectF(c.x() - half, c.y() - 11, 2 * half, 22);
  QLinearGradient grad(shape.topLeft(), shape.bottomLeft());
  grad.setColorAt(0, trigger ? QColor(110, 110, 122) : QColor(150, 150, 160));
  grad.setColorAt(1, trigger ? QColor(60, 60, 68) : QColor(100, 100, 110));
  g.setBrush(grad);
  g.setPen(QPen(QColor(40, 40, 45), 2));
  g.drawRoundedRect(shape, trigger ? 13 : 11, trigger ? 13 : 11);
  // A centre left of 288, half the image width, makes a left shoulder, so its name goes to the
  // right of the shape, inward. A right one gets its name right-aligned on its left.
  bool left = c.x() < 288;
  QRectF box = left ? QRectF(shape.right() + 8, c.y() - 7, 90, 14)
                    : QRectF(shape.left() - 98, c.y() - 7, 90, 14);
  DrawName(g, box, w.part, QColor(30, 30, 30), left ? Qt::AlignLeft : Qt::AlignRight);
}

void DrawFlatButton(QPainter& g, const WizardPart& w) {
  QPointF c = w.part.rect.center();
  g.setPen(QPen(w.color.darker(150), 2));
  g.setBrush(w.color);
  g.drawEllipse(c, 25, 25);
  DrawName(g, QRectF(c.x() - 45, c.y() + 26, 90, 14), w.part, QColor(30, 30, 30));
}

void DrawGenericBody(QPainter& g) {
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(200, 200, 208));
  g.setPen(QPen(QColor(90, 90, 100), 3));
  g.drawRoundedRect(QRectF(20, 30, 536, 250), 36, 36);
}

// A set of Assistant.ini: the labels carry the captions the wizard shows, so the names drawn
// under the buttons are those captions; button n has the same colour on every page.
bool DrawWizard(TargetProfile& ini, const std::string& set, const QString& out) {
  Look look = LookOf(set);
  std::vector<Part> parts;
  std::vector<WizardPart> buttons;
  int order = 0;
  // n is read once. Each label keeps the direction found from its function, but its name is
  // replaced by the wizard caption after PutPlayer with player 1.
  for (int k = 1, n = ini.ButtonCount(set); k <= n; ++k) {
    std::string function = PutPlayer(ini.MapBtn(set, k), 1);
    std::string fn = AnsiUpperCase(function);
    Part p = Describe(function);
    LabelRect r = ParseLabelRect(ini.PosBtn(set, k));
    p.rect = QRectF(r.left, r.top, r.width, r.height);
    p.name = PutPlayer(ini.Caption(set, k), 1);
    parts.push_back(p);
    // Direction labels only place the stick; they take no colour and use no order slot.
    if (p.direction >= 0) continue;
    WizardPart w{p, {}, fn.rfind("COIN", 0) == 0 || fn.rfind("START", 0) == 0};
    size_t at = fn.find("_BUTTON");
    // Coin and start are always grey. Otherwise the colour follows the button's own number, so
    // _BUTTON3 is kColors[2] on every page and _BUTTON7 wraps back to the first. StrToIntDef is
    // given 1 as its default, and anything below 1 is raised to 1.
    if (w.small)
      w.color = kSmall;
    else if (at != std::string::npos)
      w.color = kColors[(std::max(1, StrToIntDef(fn.substr(at + 7), 1)) - 1) % 6];
    else
      w.color = kColors[order++ % 6];
    buttons.push_back(w);
  }
  QImage img(576, 300, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  if (look == Look::Panel) {
    DrawBody(g, Style::Panel);
  } else if (look == Look::Gamepad) {
    // The pad body of the profiles, lowered to leave room for the triggers above the shoulders.
    g.translate(0, 8);
    DrawBody(g, Style::Pad);
    g.resetTransform();
  } else {
    DrawGenericBody(g);
  }
  QPointF c;
  double reach = 0;
  // A gamepad page without direction labels still gets a d-pad, faded to 30% at kPadCross with
  // reach 60, so its buttons read as a pad.
  if (StickOf(parts, c, reach)) {
    DrawStick(g, look == Look::Panel ? Style::Panel : Style::Pad, c, reach);
  } else if (look == Look::Gamepad) {
    g.setOpacity(0.3);
    DrawStick(g, Style::Pad, kPadCross, 60);
    g.setOpacity(1);
  }
  // Panel pages use round buttons. Elsewhere, coin and start are pills. On gamepad pages a centre
  // above y 66 is a shoulder, and a trigger when above y 40. The rest are round, and flat on the
  // generic page.
  for (const WizardPart& w : buttons) {
    double y = w.part.rect.center().y();
    if (look == Look::Panel)
      DrawButton(g, Style::Panel, w.part, w.color);
    else if (w.small)
      DrawPill(g, w);
    else if (look == Look::Gamepad && y < 66)
      DrawShoulder(g, w, y < 40);
    else if (look == Look::Gamepad)
      DrawButton(g, Style::Pad, w.part, w.color);
    else
      DrawFlatButton(g, w);
  }
  g.end();
  return img.save(out);
}

// The picture beside the wizard's two choice pages: a cabinet stick and a gamepad, ticked off,
// and the wand that sets them up.
bool DrawWizardIllustration(const QString& out) {
  // A fixed 150 by 250 picture drawn only from constants; nothing in it comes from the settings
  // files.
  QImage img(150, 250, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter g(&img);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient grad(0, 0, 0, 250);
  grad.setColorAt(0, QColor(30, 60, 110));
  grad.setColorAt(1, QColor(10, 25, 50));
  g.setBrush(grad);
  g.setPen(QPen(QColor(200, 160, 40), 2));
  g.drawRoundedRect(QRectF(2, 2, 146, 246), 16, 16);

  // The cabinet stick: a slice of panel, the shaft, the ball and two buttons.
  QPainterPath panel;
  // The panel slice is wider at its front edge (18 to 132) than at its back (30 to 120), so it
  // reads as seen at a slant.
  panel.moveTo(18, 104);
  panel.lineTo(30, 78);
  panel.lineTo(120, 78);
  panel.lineTo(132, 104);
  panel.closeSubpath();
  g.setBrush(QColor(48, 54, 74));
  g.setPen(QPen(QColor(12, 12, 16), 2));
  g.drawPath(panel);
  g.setBrush(QColor(20, 20, 24));
  g.drawEllipse(QPointF(52, 90), 16, 6);
  g.setPen(QPen(QColor(170, 170, 170), 6, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(52, 90), QPointF(52, 50));
  QRadialGradient ball(QPointF(46, 38), 20);
  ball.setColorAt(0, QColor(255, 120, 120));
  ball.setColorAt(1, QColor(180, 0, 0));
  g.setPen(QPen(QColor(90, 0, 0), 2));
  g.setBrush(ball);
  g.drawEllipse(QPointF(52, 42), 15, 15);
  // Two flattened ellipses in the second and third button colours stand for buttons seen at the
  // same slant as the panel.
  for (auto [x, col] : {std::pair{88.0, kColors[1]}, {110.0, kColors[2]}}) {
    g.setPen(QPen(col.darker(170), 1.5));
    g.setBrush(col);
    g.drawEllipse(QPointF(x, 90), 9, 5);
  }

  // The gamepad.
  QPainterPath pad;
  pad.setFillRule(Qt::WindingFill);
  pad.addRoundedRect(QRectF(22, 124, 106, 40), 18, 18);
  pad.addEllipse(QRectF(14, 132, 46, 50));
  pad.addEllipse(QRectF(90, 132, 46, 50));
  QLinearGradient body(0, 124, 0, 182);
  body.setColorAt(0, QColor(226, 226, 232));
  body.setColorAt(1, QColor(168, 168, 178));
  g.setBrush(body);
  g.setPen(QPen(QColor(90, 90, 100), 2));
  g.drawPath(pad.simplified());
  QPainterPath cross;
  cross.setFillRule(Qt::WindingFill);
  cross.addRoundedRect(QRectF(33, 140, 8, 24), 2, 2);
  cross.addRoundedRect(QRectF(25, 148, 24, 8), 2, 2);
  g.setBrush(QColor(55, 55, 60));
  g.setPen(QPen(QColor(20, 20, 20), 1));
  g.drawPath(cross.simplified());
  // Four face buttons in a diamond around (113,152), in the first four button colours.
  const QPointF face[] = {{113, 143}, {104, 152}, {122, 152}, {113, 161}};
  for (int i = 0; i < 4; ++i) {
    g.setPen(QPen(kColors[i].darker(170), 1));
    g.setBrush(kColors[i]);
    g.drawEllipse(face[i], 5, 5);
  }

  // Ticks: both controllers are on the list.
  for (QPointF at : {QPointF(114, 42), QPointF(130, 122)}) {
    g.setPen(QPen(QColor(20, 90, 40), 2));
    g.setBrush(QColor(40, 170, 70));
    g.drawEllipse(at, 12, 12);
    g.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(QPolygonF({at + QPointF(-6, 0), at + QPointF(-2, 5), at + QPointF(6, -5)}));
  }

  // The wand, its star and a few sparks.
  g.setPen(QPen(QColor(15, 15, 20), 7, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(QPointF(30, 234), QPointF(92, 202));
  // (41, 228.3) lies on the wand's line, 11/62 of the way from the handle end (234 − 32·11/62 ≈
  // 228.3), so the white band stays on the wand. The flat cap ends it square inside the black
  // rounded end.
  g.setPen(QPen(QColor(240, 240, 240), 7, Qt::SolidLine, Qt::FlatCap));
  g.drawLine(QPointF(30, 234), QPointF(41, 228.3));
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    // Ten points alternate between radius 17 and 7.5, starting straight up at −π/2 and π/5 apart.
    // Together they make a five-pointed star at (100,197).
    double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5, r = i % 2 ? 7.5 : 17;
    star << QPointF(100, 197) + QPointF(std::cos(a), std::sin(a)) * r;
  }
  g.setPen(QPen(QColor(150, 100, 0), 1.5));
  g.setBrush(QColor(250, 205, 40));
  g.drawPolygon(star);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(255, 235, 150));
  for (auto [at, r] : {std::pair{QPointF(126, 214), 5.0},
                       {QPointF(72, 196), 4.0},
                       {QPointF(124, 186), 3.5},
                       {QPointF(110, 230), 3.0}}) {
    QPolygonF spark;
    for (int i = 0; i < 8; ++i) {
      // Each spark has eight points π/4 apart, the odd ones at 0.3 of its radius, which gives four
      // long rays.
      double a = i * std::numbers::pi / 4, d = i % 2 ? r * 0.3 : r;
      spark << at + QPointF(std::cos(a), std::sin(a)) * d;
    }
    g.drawPolygon(spark);
  }
  g.end();
  return img.save(out);
}

// Draws two banners in one loop. which 0 is the blue credits_par.png and which 1 the purple
// credits_pour.png, each with a small stick and a title over a subtitle. Their save results do not
// add to main's failure count.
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
    // The second banner's title is 26 pixels against 40 for the first. The subtitle then reuses
    // the same font at 13 pixels, not bold.
    QFont f = Font(which ? 26 : 40, true);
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
  // Set before QGuiApplication is constructed, so Qt draws without a display. The application
  // object is still needed for text.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <StickwellSettings folder>\n");
    return 2;
  }
  // Made absolute for the Qt side. A copy passed through WindowsPath, with a trailing backslash,
  // is what the profile file names are appended to.
  QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(dir + "/img");
  std::string win = IncludeTrailingBackslash(WindowsPath(dir.toStdString()));
  int failures = 0;
  // Each of the three profiles has one fixed style. Every section ReadSystemList returns gets a
  // picture under img, named by ImageFile.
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
  TargetProfile wizard(win + "Assistant.ini", 16);
  for (const SystemEntry& s : ReadSystemList(wizard)) {
    QString out = dir + "/img/" + QString::fromStdString(wizard.ImageFile(s.section));
    if (!DrawWizard(wizard, s.section, out)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
      ++failures;
    }
  }
  if (!DrawWizardIllustration(dir + "/img/wizard.png")) {
    std::fprintf(stderr, "cannot write %s/img/wizard.png\n", qPrintable(dir));
    ++failures;
  }
  // Exits with 1 when any counted picture failed to save, so a build step running it can stop.
  return failures ? 1 : 0;
}
