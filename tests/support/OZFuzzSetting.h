#pragma once
// The settings of a fuzz run: NORVANE_FUZZ_ITERATIONS makes a run longer, NORVANE_FUZZ_SEED a new one.
#include <cstdint>
#include <cstdlib>

namespace FuzzTest {

// The number in the environment variable, or the default when it is unset or empty.
inline uint32_t Setting(const char* arg_pszName, uint32_t arg_nDefault)
{
    const char* pszValue = std::getenv(arg_pszName);
    return pszValue && *pszValue ? static_cast<uint32_t>(std::strtoul(pszValue, nullptr, 10)) : arg_nDefault;
}

}   // namespace FuzzTest
