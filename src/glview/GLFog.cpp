/*
 * Sends every fog setting to the current context on each call, whether fog is enabled or not.
 */
#include "glview/GLFog.h"

#include "gl/GLLibrary.h"

#include <GL/gl.h>

namespace kv {

void ApplyFog(const TGLFog& fog)
{
    if (fog.Enabled)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
    static constexpr GLint modes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
    // Modes 3 and above fall back to exponential-squared.
    glFogi(GL_FOG_MODE, fog.Mode < 3 ? modes[fog.Mode] : GL_EXP2);
    glFogf(GL_FOG_DENSITY, static_cast<float>(fog.Density));
    glFogfv(GL_FOG_COLOR, Float4ToArray(ColorToFloat4(fog.Color)).data());
    glFogf(GL_FOG_START, static_cast<float>(fog.Start));
    glFogf(GL_FOG_END, static_cast<float>(fog.End));
    glHint(GL_FOG_HINT, fog.Hint == 0 ? GL_FASTEST : GL_NICEST);
}

} // namespace kv
