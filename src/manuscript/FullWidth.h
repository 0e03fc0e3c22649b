#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Typed ASCII characters that a manuscript cell stores as their full-width forms: capital
// letters and most symbols take a cell of their own. Digits, lower-case letters, the
// apostrophe, "." and "," are stored as typed.
namespace FullWidth {

struct Entry {
    char typed;          // the ASCII character as typed
    char16_t stored;     // the character the cell stores
    std::uint16_t cp949; // its code-page-949 code: lead byte in bits 8–15, trail byte in 0–7
};

// One row per typed character; the 26 capital letters run in order over 0xA3C1 … 0xA3DA.
inline constexpr std::array<Entry, 55> kTable = [] {
    std::array<Entry, 55> t{};
    std::size_t i = 0;
    for (int c = 0; c < 26; ++c)
        t[i++] = {char('A' + c), char16_t(u'Ａ' + c), std::uint16_t(0xA3C1 + c)};
    constexpr Entry symbols[] = {
        {'!', u'！', 0xA3A1},  {'@', u'＠', 0xA3C0},  {'#', u'＃', 0xA3A3}, {'$', u'＄', 0xA3A4},
        {'%', u'％', 0xA3A5},  {'^', u'⌒', 0xA1D2},  {'&', u'＆', 0xA3A6}, {'*', u'＊', 0xA3AA},
        {'|', u'│', 0xA6A2},  {'(', u'（', 0xA3A8},  {')', u'）', 0xA3A9}, {'-', u'－', 0xA3AD},
        {'_', u'＿', 0xA3DF},  {'=', u'＝', 0xA3BD},  {'+', u'＋', 0xA3AB}, {'\\', u'￦', 0xA3DC},
        {'/', u'／', 0xA3AF},  {'?', u'？', 0xA3BF},  {'~', u'∼', 0xA1AD}, {'"', u'″', 0xA1C8},
        {'{', u'｛', 0xA3FB},  {'}', u'｝', 0xA3FD},  {'[', u'［', 0xA3DB}, {']', u'］', 0xA3DD},
        {':', u'：', 0xA3BA},  {';', u'；', 0xA3BB},  {'<', u'〈', 0xA1B4}, {'>', u'〉', 0xA1B5},
        {'`', u'´', 0xA2A5},
    };
    for (const Entry &e : symbols)
        t[i++] = e;
    return t;
}();
static_assert(kTable.size() == 26 + 29);

} // namespace FullWidth

// What a cell stores for the typed ASCII character `typed`: its full-width form from the
// table, or the character itself.
QString ToFullWidth(char typed);
