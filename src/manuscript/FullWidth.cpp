#include "manuscript/FullWidth.h"

namespace {

struct Lookup {
    char16_t stored[128] = {};
    constexpr Lookup()
    {
        for (const FullWidth::Entry &e : FullWidth::kTable)
            stored[static_cast<unsigned char>(e.typed)] = e.stored;
    }
};
constexpr Lookup kLookup;

} // namespace

QString ToFullWidth(char typed)
{
    const auto c = static_cast<unsigned char>(typed);
    if (c < 128 && kLookup.stored[c] != 0)
        return QString(QChar(kLookup.stored[c]));
    return QString(QChar(c));
}
