// Shader token files (".vso", ".pso"): registered through the shader managers on the null device
// as the start-up registers them (which reads the file through the file layer and checks the
// program), and decoded and translated into the OpenGL assembly programs under the options the
// input picks, as the OpenGL device translates them.
#include "FuzzScene.h"
#include "FuzzSupport.h"

#include "platform/gfx/GlShaderTranslate.h"
#include "platform/gfx/ShaderCode.h"
#include "render/PixelShaderManager.h"
#include "render/ShaderFile.h"
#include "render/VertexShaderManager.h"

#include <string>
#include <vector>

namespace {

// Stream 0 with a position (v0, three floats), a normal (v3), a colour (v5) and coordinates
// (v7, two floats); types 2 float3, 4 colour, 1 float2.
const uint32_t kFuzzDeclaration[] = {1u << 29 | 0, 2u << 29 | 2u << 16 | 0, 2u << 29 | 2u << 16 | 3,
                                     2u << 29 | 4u << 16 | 5, 2u << 29 | 1u << 16 | 7, 0xFFFFFFFFu};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Scene& scene = fuzz::SharedScene();
    fuzz::Input input(data, size);
    const uint8_t options = input.Byte();
    const bool pixel = options & 1;
    const char* name = pixel ? "Fuzz.pso" : "Fuzz.vso";
    // The managers look in the shader folder or take the name as it stands.
    fuzz::WriteFile(name, input.Rest(), input.RestSize());
    fuzz::WriteFile(std::string("shaders/") + name, input.Rest(), input.RestSize());

    if (pixel) {
        CPixelShaderManager shaders(&scene.device, 2);
        shaders.AddShader(name);
    } else {
        CVertexShaderManager shaders(&scene.device, 2);
        shaders.AddShader(name, kFuzzDeclaration, sizeof kFuzzDeclaration / sizeof kFuzzDeclaration[0]);
    }

    std::vector<uint32_t> words;
    if (!ReadShaderFile(name, words)) return 0;
    plat::ShaderCode code;
    std::string error;
    const uint32_t constants = (options & 2) ? 96 : 40;
    if (!code.Decode(pixel ? plat::ShaderCode::Kind::Pixel : plat::ShaderCode::Kind::Vertex, words.data(),
                     words.size(), constants, error)) {
        return 0;
    }
    if (pixel) {
        plat::GlFragmentProgramOptions fragment;
        fragment.fogMode = (options >> 2) & 3;
        for (int stage = 0; stage < 4; ++stage) {
            fragment.targets[stage] = (options >> (4 + stage)) & 1 ? plat::GlTextureTarget::Cube : plat::GlTextureTarget::Flat;
        }
        fragment.projectedStages = options >> 4;
        plat::TranslateFragmentProgram(code, fragment);
    } else {
        plat::GlVertexProgramOptions vertex;
        vertex.constantRegisters = constants;
        vertex.fogFromProgram = (options & 4) != 0;
        vertex.specular = (options & 8) != 0;
        vertex.textureCoordinates = (options & 16) ? 4 : 8;
        plat::TranslateVertexProgram(code, vertex);
    }
    return 0;
}
