// Windows virtual-key codes the program names or treats apart, and the names it shows for keys.
#pragma once

namespace stickwell {

// Windows virtual-key codes. Each pair of bounds covers consecutive codes: keypad 0 to 9 is 96 to
// 105 (ten keys), F1 to F10 is 112 to 121, and F13 to F24 is 124 to 135 (twelve keys).
inline constexpr int kVkBack = 8;
inline constexpr int kVkTab = 9;
inline constexpr int kVkReturn = 13;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkSnapshot = 44;  // Print Screen
inline constexpr int kVkLWin = 91;
inline constexpr int kVkRWin = 92;
inline constexpr int kVkApps = 93;
inline constexpr int kVkNumpad0 = 96;
inline constexpr int kVkNumpad9 = 105;
inline constexpr int kVkF1 = 112;
inline constexpr int kVkF10 = 121;
inline constexpr int kVkF13 = 124;
inline constexpr int kVkF24 = 135;
inline constexpr int kVkNumLock = 144;
// The left and right Shift, Control and Alt keys take codes 160 to 165, with the left key on the
// even code of each pair.
inline constexpr int kVkLShift = 160;
inline constexpr int kVkRShift = 161;
inline constexpr int kVkLControl = 162;
inline constexpr int kVkRControl = 163;
inline constexpr int kVkLMenu = 164;  // left Alt
inline constexpr int kVkRMenu = 165;  // right Alt
// OEM codes: the character on the key depends on the keyboard layout. kKeyNames gives both of
// these a name.
inline constexpr int kVkOem8 = 223;
inline constexpr int kVkOem102 = 226;

// The names shown for keys, by virtual-key code (UTF-8 here, Windows-1252 once shown). Digits,
// letters and other printable keys show their own character; keypad digits and F keys are named
// by rule.
struct NamedKey {
  // A virtual-key code, the same numbering as the kVk constants.
  int code;
  // A string literal in UTF-8, so it lasts for the whole program.
  const char* name;
};
// Sorted by ascending code, each code at most once. Codes 48 to 90, 96 to 105 and 112 to 135 are
// left out; per the comment above, these are named by rule or by their own character.
inline constexpr NamedKey kKeyNames[] = {
    {1, "Bouton Gauche"},
    {2, "Bouton Droit"},
    {3, "Break"},
    {4, "Bouton milieu"},
    {5, "X Button 1"},
    {6, "X Button 2"},
    {8, "Ret. Arrière"},
    {9, "Tab"},
    {12, "Clear"},
    {13, "Entrée"},
    {19, "Pause"},
    {20, "Ver. Maj"},
    {21, "Kana"},
    {23, "Junja"},
    {24, "Final"},
    {25, "Kanji"},
    {27, "Echap"},
    {28, "Convert"},
    {29, "Non Convert"},
    {30, "Accept"},
    {31, "Mode Change"},
    {32, "Espace"},
    {33, "Page Prec"},
    {34, "Page Suiv"},
    {35, "Fin"},
    {36, "Début"},
    {37, "Gauche"},
    {38, "Haut"},
    {39, "Droite"},
    {40, "Bas"},
    {41, "Select"},
    {42, "Imprimer"},
    {43, "Executer"},
    {44, "Impr. Ecran"},
    {45, "Inser"},
    {46, "Delete"},
    {47, "Aide"},
    {91, "Win"},
    {92, "Win Droit"},
    {93, "Menu"},
    {95, "Sleep"},
    {106, "Num *"},
    {107, "Num +"},
    {108, "Separator"},
    {109, "Num -"},
    {110, "Num ."},
    {111, "Num /"},
    {144, "Ver. Num"},
    {145, "Arrêt Défil"},
    {160, "Maj"},
    {161, "Maj Droit"},
    {162, "Ctrl"},
    {163, "Ctrl Droit"},
    {164, "Alt"},
    {165, "Alt Droit"},
    {166, "Browser Back"},
    {167, "Browser Forward"},
    {168, "Browser Refresh"},
    {169, "Browser Stop"},
    {170, "Browser Search"},
    {171, "Browser Favorites"},
    {172, "Browser Home"},
    {173, "Volume off"},
    {174, "Volume -"},
    {175, "Volume +"},
    {176, "Next Track"},
    {177, "Previous Track"},
    {178, "Stop"},
    {179, "Play / Pause"},
    {180, "Mail"},
    {181, "Media"},
    {182, "App1"},
    {183, "App2"},
    {186, "$ £"},
    {187, "= +"},
    {188, ", ?"},
    {189, "_ -"},
    {190, "; ."},
    {191, ": /"},
    {192, "ù %"},
    {219, ") °"},
    {220, "* µ"},
    {221, "^ ¨"},
    {222, "²"},
    {223, "! §"},
    {226, "> <"},
    {229, "Process"},
    {231, "Packet"},
    {246, "Attn"},
    {247, "Cr Sel"},
    {248, "Ex Sel"},
    {249, "Er Eof"},
    {250, "Play"},
    {251, "Zoom"},
    {252, "NoName"},
    {253, "Pa1"},
    {254, "OemClr"},
};

}  // namespace stickwell
