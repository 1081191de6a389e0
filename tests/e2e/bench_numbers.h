// Small pieces the window benchmarks share: a number from the environment
// and a percentile of measured times.
#pragma once
#include <windows.h>
#include <algorithm>
#include <stdlib.h>
#include <vector>

namespace e2e {

// The whole number in the environment variable name, else fallback.
inline unsigned long bench_number(const char* name, unsigned long fallback)
{
    char text[32] = {};
    if (!GetEnvironmentVariableA(name, text, sizeof text))
        return fallback;
    return strtoul(text, nullptr, 10);
}

// The value at fraction p (0 to 1) of the sorted values; 0 when there are none.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(p * (double)(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace e2e
