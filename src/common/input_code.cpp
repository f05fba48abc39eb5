#include "common/input_code.h"

#include "common/ansi.h"

namespace stickwell {

int PackJoystickCode(const JoystickControl& c) {
  return kJoystickBase + c.joystick * 1000000 + static_cast<int>(c.kind) * 10000 + c.sub * 100 +
         c.index;
}

JoystickControl UnpackJoystickCode(int code) {
  int rest = code - kJoystickBase;
  return {rest / 1000000, static_cast<JoystickControlKind>(rest / 10000 % 100), rest / 100 % 100,
          rest % 100};
}

namespace {

const char* NamedKey(int code) {
  switch (code) {
    case 1:
      return "Bouton Gauche";
    case 2:
      return "Bouton Droit";
    case 3:
      return "Break";
    case 4:
      return "Bouton milieu";
    case 5:
      return "X Button 1";
    case 6:
      return "X Button 2";
    case 8:
      return "Ret. Arrière";
    case 9:
      return "Tab";
    case 12:
      return "Clear";
    case 13:
      return "Entrée";
    case 19:
      return "Pause";
    case 20:
      return "Ver. Maj";
    case 21:
      return "Kana";
    case 23:
      return "Junja";
    case 24:
      return "Final";
    case 25:
      return "Kanji";
    case 27:
      return "Echap";
    case 28:
      return "Convert";
    case 29:
      return "Non Convert";
    case 30:
      return "Accept";
    case 31:
      return "Mode Change";
    case 32:
      return "Espace";
    case 33:
      return "Page Prec";
    case 34:
      return "Page Suiv";
    case 35:
      return "Fin";
    case 36:
      return "Début";
    case 37:
      return "Gauche";
    case 38:
      return "Haut";
    case 39:
      return "Droite";
    case 40:
      return "Bas";
    case 41:
      return "Select";
    case 42:
      return "Imprimer";
    case 43:
      return "Executer";
    case 44:
      return "Impr. Ecran";
    case 45:
      return "Inser";
    case 46:
      return "Delete";
    case 47:
      return "Aide";
    case 91:
      return "Win";
    case 92:
      return "Win Droit";
    case 93:
      return "Menu";
    case 95:
      return "Sleep";
    case 106:
      return "Num *";
    case 107:
      return "Num +";
    case 108:
      return "Separator";
    case 109:
      return "Num -";
    case 110:
      return "Num .";
    case 111:
      return "Num /";
    case 144:
      return "Ver. Num";
    case 145:
      return "Arrêt Défil";
    case 160:
      return "Maj";
    case 161:
      return "Maj Droit";
    case 162:
      return "Ctrl";
    case 163:
      return "Ctrl Droit";
    case 164:
      return "Alt";
    case 165:
      return "Alt Droit";
    case 166:
      return "Browser Back";
    case 167:
      return "Browser Forward";
    case 168:
      return "Browser Refresh";
    case 169:
      return "Browser Stop";
    case 170:
      return "Browser Search";
    case 171:
      return "Browser Favorites";
    case 172:
      return "Browser Home";
    case 173:
      return "Volume off";
    case 174:
      return "Volume -";
    case 175:
      return "Volume +";
    case 176:
      return "Next Track";
    case 177:
      return "Previous Track";
    case 178:
      return "Stop";
    case 179:
      return "Play / Pause";
    case 180:
      return "Mail";
    case 181:
      return "Media";
    case 182:
      return "App1";
    case 183:
      return "App2";
    case 186:
      return "$ £";
    case 187:
      return "= +";
    case 188:
      return ", ?";
    case 189:
      return "_ -";
    case 190:
      return "; .";
    case 191:
      return ": /";
    case 192:
      return "ù %";
    case 219:
      return ") °";
    case 220:
      return "* µ";
    case 221:
      return "^ ¨";
    case 222:
      return "²";
    case 223:
      return "! §";
    case 226:
      return "> <";
    case 229:
      return "Process";
    case 231:
      return "Packet";
    case 246:
      return "Attn";
    case 247:
      return "Cr Sel";
    case 248:
      return "Ex Sel";
    case 249:
      return "Er Eof";
    case 250:
      return "Play";
    case 251:
      return "Zoom";
    case 252:
      return "NoName";
    case 253:
      return "Pa1";
    case 254:
      return "OemClr";
    default:
      return nullptr;
  }
}

const char* const kAxisNames[12] = {"X",    "Y",    "Z",    "RX",  "RY",  "RZ",
                                    "Curs", "Dial", "Roue", "PdV", "Pal", "Gaz"};
const char* const kHatNames[8] = {"N", "NE", "E", "SE", "S", "SO", "O", "NO"};

}  // namespace

std::string KeyDisplayName(int code) {
  if (!IsKeyCode(code)) return {};
  if (code >= 96 && code <= 105) return "Num " + std::to_string(code - 96);
  if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
  if (const char* name = NamedKey(code)) return Ansi(name);
  // Anything else shows the character of its low byte, as the original table did.
  return std::string(1, static_cast<char>(code & 0xFF));
}

std::string JoystickDisplayName(int code) {
  if (!IsJoystickCode(code)) return {};
  JoystickControl c = UnpackJoystickCode(code);
  std::string out = "J" + std::to_string(c.joystick + 1);
  switch (c.kind) {
    case JoystickControlKind::Button:
      return out + " Btn " + std::to_string(c.index + 1);
    case JoystickControlKind::Axis: {
      std::string axis = c.index <= 11 ? kAxisNames[c.index] : "";
      if (c.sub == 0) return out + " +" + axis;
      if (c.sub == 1) return out + " -" + axis;
      return out + " " + axis;
    }
    case JoystickControlKind::Hat:
      return out + " Pov" + std::to_string(c.sub + 1) + " " +
             (c.index <= 7 ? kHatNames[c.index] : "");
    default:
      return out;
  }
}

std::string InputDisplayName(int code) {
  return code < kJoystickBase ? KeyDisplayName(code) : JoystickDisplayName(code);
}

}  // namespace stickwell
