/*
 * Converts shortcut keys between stored key codes and Qt keys in both directions, and stored
 * modifier masks to Qt flags in one direction. A single table holds the key pairs, and the reverse
 * lookup is built from it on first use, so a new key is added in one place. A key outside the
 * table gives an empty optional instead of a substitute.
 */
#include "Platform/ShortcutKeys.h"

#include <QHash>

namespace ShortcutKeys {
namespace {

// Built on the first call and shared by both lookups. No Qt key may appear twice here: the reverse
// table would keep only one of its codes, whichever the hash's unspecified order delivers last.
const QHash<int, Qt::Key>& keyTable() {
    static const QHash<int, Qt::Key> table{
        {0, Qt::Key_A},     {11, Qt::Key_B},         {8, Qt::Key_C},        {2, Qt::Key_D},      {14, Qt::Key_E},
        {3, Qt::Key_F},     {5, Qt::Key_G},          {4, Qt::Key_H},        {34, Qt::Key_I},     {38, Qt::Key_J},
        {40, Qt::Key_K},    {37, Qt::Key_L},         {46, Qt::Key_M},       {45, Qt::Key_N},     {31, Qt::Key_O},
        {35, Qt::Key_P},    {12, Qt::Key_Q},         {15, Qt::Key_R},       {1, Qt::Key_S},      {17, Qt::Key_T},
        {32, Qt::Key_U},    {9, Qt::Key_V},          {13, Qt::Key_W},       {7, Qt::Key_X},      {16, Qt::Key_Y},
        {6, Qt::Key_Z},     {29, Qt::Key_0},         {18, Qt::Key_1},       {19, Qt::Key_2},     {20, Qt::Key_3},
        {21, Qt::Key_4},    {23, Qt::Key_5},         {22, Qt::Key_6},       {26, Qt::Key_7},     {28, Qt::Key_8},
        {25, Qt::Key_9},    {49, Qt::Key_Space},     {36, Qt::Key_Return},  {76, Qt::Key_Enter}, {53, Qt::Key_Escape},
        {48, Qt::Key_Tab},  {51, Qt::Key_Backspace}, {117, Qt::Key_Delete}, {123, Qt::Key_Left}, {124, Qt::Key_Right},
        {126, Qt::Key_Up},  {125, Qt::Key_Down},     {122, Qt::Key_F1},     {120, Qt::Key_F2},   {99, Qt::Key_F3},
        {118, Qt::Key_F4},  {96, Qt::Key_F5},        {97, Qt::Key_F6},      {98, Qt::Key_F7},    {100, Qt::Key_F8},
        {101, Qt::Key_F9},  {109, Qt::Key_F10},      {103, Qt::Key_F11},    {111, Qt::Key_F12},  {105, Qt::Key_F13},
        {107, Qt::Key_F14}, {113, Qt::Key_F15},      {106, Qt::Key_F16},    {64, Qt::Key_F17},   {79, Qt::Key_F18},
        {80, Qt::Key_F19},  {90, Qt::Key_F20},       {47, Qt::Key_Period},  {43, Qt::Key_Comma}, {44, Qt::Key_Slash},
    };
    return table;
}

} // namespace

// The optional is needed because 0 is a real key code, that of Key_A, and so cannot stand for "no
// key".
std::optional<Qt::Key> qtKey(int keyCode) {
    const auto& table = keyTable();
    const auto it = table.constFind(keyCode);
    if (it == table.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<int> keyCode(Qt::Key key) {
    static const QHash<Qt::Key, int> inverse = [] {
        QHash<Qt::Key, int> codes;
        const auto& table = keyTable();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            codes.insert(it.value(), it.key());
        }
        return codes;
    }();
    const auto it = inverse.constFind(key);
    if (it == inverse.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// Bits outside the four masks are ignored. For example, 0x300 is 0x100 | 0x200 and gives
// ControlModifier with ShiftModifier.
Qt::KeyboardModifiers qtModifiers(int carbonMask) {
    Qt::KeyboardModifiers result;
    result.setFlag(Qt::ControlModifier, carbonMask & commandMask);
    result.setFlag(Qt::ShiftModifier, carbonMask & shiftMask);
    result.setFlag(Qt::AltModifier, carbonMask & optionMask);
    result.setFlag(Qt::MetaModifier, carbonMask & controlMask);
    return result;
}

} // namespace ShortcutKeys
