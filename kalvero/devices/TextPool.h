#pragma once
// Texts made at compile time for rows that repeat per phase, quantity or number ("HarU1_2",
// "Status 3"): the texts lie one after another in one constant pool, so generated rows point
// into read-only data and nothing is built at run time.
#include <array>
#include <cstddef>
#include <string_view>

namespace kalvero {

// A pool of zero-terminated texts; text i starts at at[i].
template <size_t Chars, size_t Count>
struct TTextPool {
    std::array<char, Chars> chars{};
    std::array<size_t, Count> at{};

    constexpr const char* operator[](size_t i) const { return chars.data() + at[i]; }
    static constexpr size_t size() { return Count; }
};

// Two digits, as bit numbers are written in row names ("b07").
struct TTwoDigits {
    int n;
};

// Writes texts into a pool, each made of parts; without a pool it only measures them.
class TTextWriter {
public:
    constexpr TTextWriter(char* chars = nullptr, size_t* at = nullptr) : chars_(chars), at_(at) {}

    template <typename... Parts>
    constexpr void Text(const Parts&... parts)
    {
        if (at_)
            at_[count_] = used_;
        (Put(parts), ...);
        Put('\0');
        ++count_;
    }

    constexpr size_t Used() const { return used_; }
    constexpr size_t Count() const { return count_; }

private:
    constexpr void Put(char c)
    {
        if (chars_)
            chars_[used_] = c;
        ++used_;
    }
    constexpr void Put(std::string_view s)
    {
        for (char c : s)
            Put(c);
    }
    constexpr void Put(const char* s) { Put(std::string_view(s)); }
    constexpr void Put(TTwoDigits d)
    {
        Put(char('0' + d.n / 10 % 10));
        Put(char('0' + d.n % 10));
    }
    constexpr void Put(int n)
    {
        if (n < 0) {
            Put('-');
            n = -n;
        }
        if (n >= 10)
            Put(n / 10);
        Put(char('0' + n % 10));
    }

    char* chars_;
    size_t* at_;
    size_t used_ = 0;
    size_t count_ = 0;
};

// The pool of the texts `Make(writer)` writes, in that order.
template <auto Make>
constexpr auto MakeTexts()
{
    constexpr TTextWriter measured = [] {
        TTextWriter w;
        Make(w);
        return w;
    }();
    TTextPool<measured.Used(), measured.Count()> pool{};
    TTextWriter w(pool.chars.data(), pool.at.data());
    Make(w);
    return pool;
}

} // namespace kalvero
