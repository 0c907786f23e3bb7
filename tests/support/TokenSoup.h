#pragma once
// Random texts for expression evaluators: tokens of a vocabulary strung together, mostly in the
// shape of a formula (operand, operator, operand) with groups, prefixes and stray characters
// mixed in, so that both well-formed texts and every kind of malformed one come out.
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace test_support {

class TokenSoup {
public:
    // operands: words that stand alone (paths, row references); functions: names called with
    // a parenthesised argument.
    TokenSoup(uint32_t seed, std::vector<std::string> operands,
              std::vector<std::string> functions = {})
        : rng_(seed), operands_(std::move(operands)), functions_(std::move(functions))
    {
    }

    std::string Next()
    {
        std::string s;
        Sum(s, 3);
        if (Pick(12) == 0)
            Stray(s);
        return s;
    }

private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    void Blank(std::string& s)
    {
        if (Pick(5) == 0)
            s += Pick(3) == 0 ? "\t" : " ";
    }

    void Stray(std::string& s)
    {
        static const char* const kStray[] = {"(", ")", "=", "!", " 1", "x", "&&", ".", "e"};
        s.insert(static_cast<size_t>(Pick(static_cast<int>(s.size()) + 1)), kStray[Pick(9)]);
    }

    void Primary(std::string& s, int depth)
    {
        Blank(s);
        const int k = Pick(12);
        if (depth > 0 && k < 2) {
            s += "(";
            Sum(s, depth - 1);
            s += ")";
        } else if (depth > 0 && k < 4) {
            s += kPrefixes[Pick(3)];
            Primary(s, depth - 1);
        } else if (depth > 0 && k < 6 && !functions_.empty()) {
            s += functions_[static_cast<size_t>(Pick(static_cast<int>(functions_.size())))];
            s += "(";
            Sum(s, depth - 1);
            s += ")";
        } else if (k < 9 || operands_.empty()) {
            s += kNumbers[Pick(10)];
        } else {
            s += operands_[static_cast<size_t>(Pick(static_cast<int>(operands_.size())))];
        }
        Blank(s);
    }

    void Sum(std::string& s, int depth)
    {
        Primary(s, depth);
        for (int n = Pick(4); n > 0; --n) {
            s += kOperators[Pick(static_cast<int>(std::size(kOperators)))];
            Primary(s, depth);
        }
    }

    static constexpr const char* kPrefixes[] = {"-", "+", "!"};
    static constexpr const char* kNumbers[] = {"0", "1", "2", "3.5", ".25", "10", "1e3", "7.",
                                               "1e300", "65535"};
    static constexpr const char* kOperators[] = {"+", "-", "*", "/", "%", "^", "&", "|", "|^",
                                                 "<<", ">>", "<", "<=", ">", ">=", "==", "&&",
                                                 "||"};

    std::mt19937 rng_;
    std::vector<std::string> operands_;
    std::vector<std::string> functions_;
};

} // namespace test_support
