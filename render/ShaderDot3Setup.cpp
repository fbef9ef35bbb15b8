/*
 * Ranks the lights selected for the current object and loads the vertex and pixel shader constants
 * for a dot3 bump-mapped draw. ChooseDot3Lights works only on its arguments and gives an order by
 * brightness and an order by kind. SetupDot3Draw uses the letters of the second order to find the
 * vertex shader and the same order to place each light's constants, so the letters and register
 * groups must stay in step. It makes all its checks before it changes a device state.
 */
#include "render/ShaderDot3Setup.h"

#include <cmath>
#include <cstring>

#include "Core/FastTrig.h"
#include "Core/MatrixMaths.h"
#include "Core/MatrixStack.h"
#include "render/Lights.h"
#include "render/PixelShader.h"
#include "render/PixelShaderManager.h"
#include "render/RenderDevice.h"
#include "render/VertexShader.h"
#include "render/VertexShaderManager.h"

namespace {

constexpr uint8_t kNoLight = 255;
constexpr float kLowest = -3.4028235e38f;
constexpr float kHalfPi = 1.5707963f;
constexpr uint32_t kGroupBase = 10;
// Each light group owns six vertex constants from c10: group 0 has c10 to c15 and group 4 has c34
// to c39. Within a group the offsets are 0 position, 1 direction, 2 attenuation and theta, 3 spot
// cone, 4 diffuse and 5 ambient.
constexpr uint32_t kGroupSize = 6;

// A type that is neither directional nor spot counts as a point light.
char LetterOf(uint32_t type) {
    if (type == plat::LIGHT_DIRECTIONAL) return 'd';
    if (type == plat::LIGHT_SPOT) return 's';
    return 'p';
}

int GroupRank(char letter) { return letter == 'd' ? 0 : letter == 's' ? 1 : 2; }

}  // namespace

int ChooseDot3Lights(const uint8_t* ids, const float* weights, const CLights& lights, Dot3Lights& out) {
    out = Dot3Lights{};
    if (!ids || !weights) return 0;
    // Slot 4 holds the strongest; the list ends at the first empty slot.
    int listed[5];
    int count = 0;
    // Starting below every ordinary brightness lets the first listed light lead even when it is
    // black, so brightestSlot is set whenever something is listed.
    float brightest = kLowest, second = kLowest;
    int brightestSlot = -1;
    for (int slot = 4; slot >= 0 && ids[slot] != kNoLight; --slot) {
        const LightRecord* record = lights.GetLight(ids[slot]);
        // An id without a record is skipped and does not end the list, so the count can be lower
        // than the number of filled slots.
        if (!record) continue;
        const plat::ColorValue& d = record->light.diffuse;
        const float brightness = (d.r + d.g + d.b) * (1.0f / 3.0f) * weights[slot];
        // Equal values go to the light met later, the one in the lower slot.
        if (brightness >= brightest) {
            // The old leader becomes the runner-up. Brightnesses 0.2, 0.9, 0.5 met in that order
            // end with 0.9 as brightest and 0.5 as second.
            second = brightest;
            brightest = brightness;
            brightestSlot = slot;
        } else if (brightness >= second) {
            second = brightness;
        }
        listed[count++] = slot;
    }
    if (count == 0) return 0;

    out.count = count;
    out.byPosition[0] = ids[brightestSlot];
    int position = 1;
    for (int i = 0; i < count; ++i) {
        if (listed[i] != brightestSlot) out.byPosition[position++] = ids[listed[i]];
    }
    if (count > 1) {
        // A zero brightest light would divide by zero: the two are then as good as equal.
        const float ratio = brightest != 0.0f ? second / brightest : 1.0f;
        // Equal lights give ratio 1 and fade 0, and a black runner-up gives ratio 0 and fade 1.
        // With 0.8 and 0.4 the ratio is 0.5, the angle about 0.785 and the fade about 0.71.
        const float angle = (1.0f - ratio) * kHalfPi;
        out.fade = std::isfinite(angle) ? FastSin(angle) : 0.0f;
    }

    // Group 0 is the brightest; the others follow by kind, keeping their order within a kind.
    out.byGroup[0] = out.byPosition[0];
    out.letters[0] = LetterOf(lights.GetLight(out.byPosition[0])->light.type);
    int group = 1;
    // One pass per kind keeps the brightness list's order inside each kind. Positions point A,
    // spot B, directional C, point D become groups A, C, B, D with letters "pdsp". The sixth
    // element of letters stays zero and ends the string even with five lights.
    for (char kind : {'d', 's', 'p'}) {
        for (int p = 1; p < count; ++p) {
            const char letter = LetterOf(lights.GetLight(out.byPosition[p])->light.type);
            if (GroupRank(letter) != GroupRank(kind)) continue;
            out.byGroup[group] = out.byPosition[p];
            out.letters[group] = letter;
            ++group;
        }
    }
    return count;
}

void SetupDot3Draw(CRenderDevice& device) {
    CLights* lights = device.GetLights();
    if (!lights || !g_pVertexShaderManager || !g_pPixelShaderManager) return;
    Dot3Lights chosen;
    if (!ChooseDot3Lights(device.GetCurrentObjectLightIds(), device.GetCurrentObjectLightWeights(), *lights,
                          chosen)) {
        return;
    }
    CVertexShader* vertexShader = g_pVertexShaderManager->GetLightShader(chosen.letters);
    CPixelShader* pixelShader = g_pPixelShaderManager->GetShader(CPixelShaderManager::SHADER_DOT3);
    CTexturePage* gloss = device.GetGlossMapPage();
    if (!vertexShader || !pixelShader || vertexShader->GetHandle() == 0 || pixelShader->GetHandle() == 0 || !gloss) {
        return;
    }

    device.SetDot3Shaders(vertexShader, pixelShader);
    device.SetAlphaTest(0, 0);
    device.SetVertexShader(CRenderDevice::kMeshFvf);
    device.SetSpecularEnable(1);
    device.SetMipFiltering(1);
    device.SetBilinearFiltering(1);
    device.SelectPage(2, gloss);
    device.SetStageAddressU(2, 1);
    device.SetStageAddressV(2, 1);
    vertexShader->Set();
    pixelShader->Set();

    CTempMatrix inverse, worldViewProjection;
    const _MATRIX& world = device.GetWorldMatrix();
    // A world matrix that cannot be inverted leaves the lights in world space.
    if (!MatrixInverse(*inverse, nullptr, world)) inverse->Identity();
    *worldViewProjection = device.GetWorldViewProjection();
    // Transposing puts one column of the matrix in each register, so a dot product of the vertex
    // with one register yields one output coordinate.
    worldViewProjection->Transpose();
    float head[5][4];
    SetShaderVector(head[0], 0.0f, 1.0f, 0.5f, 0.25f);
    // The sixteen floats run on through head[1] to head[4], so one upload fills c0 with the helper
    // values and c1 to c4 with the matrix.
    std::memcpy(head[1], &worldViewProjection->_11, sizeof(float) * 16);
    vertexShader->SetConstant(0, head, 5);

    for (int group = 0; group < chosen.count; ++group) {
        const LightRecord& record = *lights->GetLight(chosen.byGroup[group]);
        const plat::Light& light = record.light;
        const uint32_t base = kGroupBase + kGroupSize * static_cast<uint32_t>(group);
        float value[4];
        // Directional lights have no position or falloff, so offsets 0 and 2 keep their earlier
        // contents. A directional light in group 0 writes c11 alone.
        if (light.type != plat::LIGHT_DIRECTIONAL) {
            FVEC3 position;
            inverse->TransformPoint(FVEC3{light.position.x, light.position.y, light.position.z}, position);
            SetShaderVector(value, position.x, position.y, position.z, 0.0f);
            vertexShader->SetConstant(base, value, 1);
            SetShaderVector(value, light.attenuation0, light.attenuation1, light.attenuation2, light.theta);
            vertexShader->SetConstant(base + 2, value, 1);
        }
        if (light.type != plat::LIGHT_POINT) {
            FVEC3 direction{light.direction.x, light.direction.y, light.direction.z};
            if (light.type == plat::LIGHT_SPOT) direction = Vec3Normalize(direction);
            FVEC3 rotated;
            // The sign is turned so that the vector points from the surface towards the light, in
            // object space.
            inverse->TransformNormal(Vec3Scale(direction, -1.0f), rotated);
            SetShaderVector(value, rotated.x, rotated.y, rotated.z, 0.0f);
            vertexShader->SetConstant(base + 1, value, 1);
        }
        if (light.type == plat::LIGHT_SPOT) {
            SetShaderVector(value, record.cosOuter, record.cosRange, 1.0f, 1.0f);
            vertexShader->SetConstant(base + 3, value, 1);
        }
        // Group 0's colours go to the pixel shader below, so c14 and c15 are not written here.
        if (group > 0) {
            SetShaderVector(value, light.diffuse.r, light.diffuse.g, light.diffuse.b, light.diffuse.a);
            vertexShader->SetConstant(base + 4, value, 1);
            SetShaderVector(value, light.ambient.r, light.ambient.g, light.ambient.b, light.ambient.a);
            vertexShader->SetConstant(base + 5, value, 1);
        }
    }

    const plat::Light& first = lights->GetLight(chosen.byGroup[0])->light;
    const uint32_t factor = device.GetState(plat::RS_TEXTUREFACTOR);
    float pixel[4][4];
    SetShaderVector(pixel[0], first.diffuse.r, first.diffuse.g, first.diffuse.b, 1.0f);
    // The fade travels in the fourth component of the ambient register.
    SetShaderVector(pixel[1], first.ambient.r, first.ambient.g, first.ambient.b, chosen.fade);
    // The texture factor is packed as alpha, red, green, blue from the top byte down: 0x80FF4000
    // gives red 1.0, green about 0.25, blue 0 and alpha about 0.5.
    SetShaderVector(pixel[2], ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f, (factor & 0xFF) / 255.0f,
              (factor >> 24) / 255.0f);
    SetShaderVector(pixel[3], 0.5f, 0.5f, 1.0f, 1.0f);
    pixelShader->SetConstant(0, pixel, 4);
}
