#pragma once
// Small arithmetic shared by the driver engine and the family hooks.

namespace kalvero {

// 10^n by repeated multiplication (exact for the few decimals devices use); 1 for n <= 0.
constexpr double Pow10(int n)
{
    double f = 1.0;
    for (int i = 0; i < n; ++i)
        f *= 10.0;
    return f;
}

} // namespace kalvero
