#pragma once
// The viewer's fog: plain settings the viewer keeps and sends to its context in every render,
// next to the lights.

#include <cstdint>

namespace kv {

enum TFogMode : uint8_t { fmLinear = 0, fmExp = 1, fmExp2 = 2 };

struct TGLFog {
    uint8_t Mode = fmExp2;
    bool Enabled = false;
    double End = 1.0;
    double Density = 0.1;
    double Start = 0.0;
    uint32_t Color = 0xFFFFFF;
    uint8_t Hint = 1; // 0 fastest, otherwise nicest
    bool operator==(const TGLFog&) const = default;
};

// Sends the whole fog state to the current context.
void ApplyFog(const TGLFog& fog);

} // namespace kv
