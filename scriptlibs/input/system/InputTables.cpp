// The start-up tables' contents.
// Invariant: each definition takes its size from its rows and must agree
// with the size declared, so a row added or lost fails to compile.
#include "scriptlibs/input/system/InputTables.h"

#include <iterator>

// Holds constant data only: flat arrays of literals that other code reads through the declarations
// in the header, with no logic of its own. Rows carry their own codes or names as keys, so a row's
// position says nothing about its code; here the shoulder codes 32773 and 32774 come after the
// stick axes 32785 to 32788. The player-light patterns are the one two-level table: private arrays
// of booleans hold the rows, and the last table points at them with the dimensions needed to walk
// them.
const InputNamedCode kInputSdl2Controls[] = {
    {"a", 32769},
    {"b", 32770},
    {"x", 32771},
    {"y", 32772},
    {"dpup", 32781},
    {"dpdown", 32782},
    {"dpleft", 32783},
    {"dpright", 32784},
    {"leftx", 32785},
    {"lefty", 32786},
    {"rightx", 32787},
    {"righty", 32788},
    {"leftshoulder", 32773},
    {"rightshoulder", 32774},
    {"lefttrigger", 32775},
    {"righttrigger", 32776},
    {"leftstick", 32779},
    {"rightstick", 32780},
    {"start", 32778},
    {"back", 32777},
};

// The region matters as much as the language: "fr-FR" is AZERTY while "fr-CH" and "fr-LU" are
// QWERTZ. Entries also differ in length, from "mg-" with no region to "tzm-DZ", so a fixed
// five-character form can't be assumed.
const InputLocaleLayout kInputLocaleLayouts[] = {
    {"ar-DZ", "AZERTY"},  {"ar-MA", "AZERTY"},  {"ar-TN", "AZERTY"}, {"br-FR", "AZERTY"},  {"co-FR", "AZERTY"},
    {"ff-SN", "AZERTY"},  {"fr-BE", "AZERTY"},  {"fr-CD", "AZERTY"}, {"fr-CI", "AZERTY"},  {"fr-CM", "AZERTY"},
    {"fr-FR", "AZERTY"},  {"fr-HT", "AZERTY"},  {"fr-MA", "AZERTY"}, {"fr-MC", "AZERTY"},  {"fr-ML", "AZERTY"},
    {"fr-RE", "AZERTY"},  {"nl-BE", "AZERTY"},  {"oc-FR", "AZERTY"}, {"wo-SN", "AZERTY"},  {"tzm-DZ", "AZERTY"},
    {"mg-", "AZERTY"},    {"gsw-FR", "AZERTY"}, {"cs-CZ", "QWERTZ"}, {"de-AT", "QWERTZ"},  {"de-CH", "QWERTZ"},
    {"de-DE", "QWERTZ"},  {"de-LI", "QWERTZ"},  {"de-LU", "QWERTZ"}, {"fr-CH", "QWERTZ"},  {"fr-LU", "QWERTZ"},
    {"sq-AL", "QWERTZ"},  {"hr-BA", "QWERTZ"},  {"hr-HR", "QWERTZ"}, {"hu-HU", "QWERTZ"},  {"lb-LU", "QWERTZ"},
    {"rm-CH", "QWERTZ"},  {"sk-SK", "QWERTZ"},  {"sl-SI", "QWERTZ"}, {"dsb-DE", "QWERTZ"}, {"sr-BA", "QWERTZ"},
    {"hsb-DE", "QWERTZ"},
};

// Sided and unsided modifiers have separate codes, such as 160, 161 and 16 for shift. The numpad
// prefix keeps names distinct: 191 is "/" but 111 is "numpad /".
const InputKeyName kInputKeyNames[] = {
    {192, "`"},          {189, "-"},           {187, "="},           {186, ";"},           {222, "'"},
    {188, ","},          {190, "."},           {221, "]"},           {219, "["},           {191, "/"},
    {220, "\\"},         {145, "scroll lock"}, {20, "caps lock"},    {144, "num lock"},    {91, "left meta"},
    {92, "right meta"},  {12, "clear"},        {93, "menu"},         {44, "print screen"}, {19, "pause break"},
    {27, "escape"},      {8, "backspace"},     {32, "space"},        {13, "enter"},        {38, "arrow up"},
    {40, "arrow down"},  {37, "arrow left"},   {39, "arrow right"},  {9, "tab"},           {165, "right alt"},
    {164, "left alt"},   {18, "alt"},          {161, "right shift"}, {160, "left shift"},  {16, "shift"},
    {163, "right ctrl"}, {162, "left ctrl"},   {17, "ctrl"},         {112, "f1"},          {113, "f2"},
    {114, "f3"},         {115, "f4"},          {116, "f5"},          {117, "f6"},          {118, "f7"},
    {119, "f8"},         {120, "f9"},          {121, "f10"},         {122, "f11"},         {123, "f12"},
    {111, "numpad /"},   {106, "numpad *"},    {109, "numpad -"},    {107, "numpad +"},    {110, "numpad ."},
    {96, "numpad 0"},    {97, "numpad 1"},     {98, "numpad 2"},     {99, "numpad 3"},     {100, "numpad 4"},
    {101, "numpad 5"},   {102, "numpad 6"},    {103, "numpad 7"},    {104, "numpad 8"},    {105, "numpad 9"},
    {46, "delete"},      {45, "insert"},       {36, "home"},         {33, "page up"},      {34, "page down"},
    {35, "end"},
};

// Having a name doesn't exempt a key: 18, 91, 92, 144, 145, 164 and 165 are also in the name
// table. The run from 21 to 31 leaves out 27, which is escape there.
const int32_t kInputIgnoredKeys[] = {18,  165, 164, 91,  92,  255, 230, 144, 145, 21,  22,  23,  24,
                                     25,  26,  28,  29,  30,  31,  229, 166, 167, 168, 169, 170, 171,
                                     172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 251};

// The second and third columns differ only in the three Switch rows, where the third gives the
// Xbox 360 type instead.
const InputSteamType kInputSteamTypes[] = {
    {2, "XBox360Controller", "XBox360Controller", "Xbox 360 Controller"},
    {3, "XBoxOneController", "XBoxOneController", "Xbox One Controller"},
    {12, "PS3Controller", "PS3Controller", "PS3 Controller"},
    {5, "PS4Controller", "PS4Controller", "PS4 Controller"},
    {13, "PS5Controller", "PS5Controller", "PS5 Controller"},
    {1, "SteamController", "SteamController", "Steam Controller"},
    {14, "SteamControllerNeptune", "SteamControllerNeptune", "Steam Deck Controller"},
    {11, "MobileTouch", "MobileTouch", "Steam Link"},
    {10, "SwitchProController", "XBox360Controller", "Switch Pro Controller"},
    {9, "SwitchJoyConSingle", "XBox360Controller", "Joy-Con"},
    {8, "SwitchJoyConPair", "XBox360Controller", "Joy-Con Pair"},
    {-1, "UnknownNonSteamController", "UnknownNonSteamController", "Controller"},
};

namespace {

// Five values make one pattern, so the first is 0 0 1 0 0, with only the middle light on.
constexpr bool kPs5[] = {0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1};
// Four values make one pattern, so each source line holds four of the eight.
constexpr bool kSwitch[] = {1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1,
                            1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0};
// Each of the four patterns lights a single lamp, moving one place along each time.
constexpr bool kXbox360[] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// These arrays take their length from their values, so this is what catches a lost or extra one.
// The factors are patterns times lights and must be kept in step with the table below.
static_assert(std::size(kPs5) == 4 * 5 && std::size(kSwitch) == 8 * 4 && std::size(kXbox360) == 4 * 4);

}  // namespace

// A pointer carries no length, so the two counts are the only bound on a read. Pattern p starts at
// p times lights: for "ps5", pattern 2 starts at index 10 and ends at 14.
const InputLedTable kInputLedTables[] = {
    {"ps5", 5, 4, kPs5},
    {"switch", 4, 8, kSwitch},
    {"xbox 360", 4, 4, kXbox360},
};
