// The vertex and pixel shader managers: the game's registration order with the light
// combinations' order, registration failures, the capacity, wrapping and missing indices, and
// shader files the device cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "render/PixelShader.h"
#include "render/VertexShader.h"

using namespace shadertest;

namespace {

using ShaderManagerTest = ShaderFilesTest;

// The light combinations in the order the game registers them.
const char* const kCombinations[105] = {
    "p", "s", "d", "pp", "sp", "dp", "ps", "ss", "ds", "pd", "sd", "dd",
    "ppp", "spp", "dpp", "psp", "ssp", "dsp", "pdp", "sdp", "ddp", "pss", "sss", "dss",
    "pds", "sds", "dds", "pdd", "sdd", "ddd", "pppp", "sppp", "dppp", "pspp", "sspp", "dspp",
    "pdpp", "sdpp", "ddpp", "pssp", "sssp", "dssp", "pdsp", "sdsp", "ddsp", "pddp", "sddp", "dddp",
    "psss", "ssss", "dsss", "pdss", "sdss", "ddss", "pdds", "sdds", "ddds", "pddd", "sddd", "dddd",
    "ppppp", "spppp", "dpppp", "psppp", "ssppp", "dsppp", "pdppp", "sdppp", "ddppp", "psspp", "ssspp", "dsspp",
    "pdspp", "sdspp", "ddspp", "pddpp", "sddpp", "dddpp", "psssp", "ssssp", "dsssp", "pdssp", "sdssp", "ddssp",
    "pddsp", "sddsp", "dddsp", "pdddp", "sdddp", "ddddp", "pssss", "sssss", "dssss", "pdsss", "sdsss", "ddsss",
    "pddss", "sddss", "dddss", "pddds", "sddds", "dddds", "pdddd", "sdddd", "ddddd",
};

}  // namespace

// The first letter is free and the later ones keep the order d, s, p, so "sd" has place 10 and
// "pds" place 24, while "psd" has none. That gives 3, 9, 18, 30 and 45 combinations of one to five
// letters, 105 in all.
TEST(ShaderLightCombinations, RegistrationOrderAndPlaces) {
    for (int place = 0; place < 105; ++place) {
        EXPECT_STREQ(CVertexShaderManager::LightShaderLetters(place), kCombinations[place]) << place;
        EXPECT_EQ(CVertexShaderManager::LightShaderPlace(kCombinations[place]), place);
    }
    // One past the last place gives an empty string rather than a null pointer; EXPECT_STREQ tells
    // the two apart.
    EXPECT_STREQ(CVertexShaderManager::LightShaderLetters(105), "");
    EXPECT_EQ(CVertexShaderManager::LightShaderPlace("psd"), -1);  // a d never follows an s
    // Six letters are one more than the longest combination has.
    EXPECT_EQ(CVertexShaderManager::LightShaderPlace("pppppp"), -1);
    EXPECT_EQ(CVertexShaderManager::LightShaderPlace(""), -1);
}

TEST_F(ShaderManagerTest, LoadShadersRegistersEveryFileInOrder) {
    MakeDevice();
    gfx->ClearTrace();
    EXPECT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    EXPECT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
    // Seven named shaders and 105 combinations. The loops below index the list up to 111 and
    // dereference what they get, so a wrong count has to stop the test here.
    ASSERT_EQ(g_pVertexShaderManager->GetCount(), 112);
    EXPECT_EQ(g_pVertexShaderManager->GetFirstLightShader(), 7);
    EXPECT_EQ(g_pPixelShaderManager->GetCount(), 2);

    // File i has i no-ops: the device saw them in registration order, with the declarations of
    // the sky (5 words), the standard mesh (6) and the bump mesh (10).
    const std::vector<std::string> created = Lines("CreateVertexShader");
    ASSERT_EQ(created.size(), 112u);
    const int declarationWords[7] = {5, 6, 10, 10, 6, 6, 6};
    for (size_t i = 0; i < created.size(); ++i) {
        // File i is 5 + i words long: the version, i no-ops, then the mov with its two operands
        // and the end word. The last file, i = 111, has 116 words, so a length in the trace names
        // exactly one file. From index 7 on, the light shaders share the 10-word bump declaration.
        const std::string expected = "CreateVertexShader declaration " + std::to_string(i < 7 ? declarationWords[i] : 10) +
                                     " words function " + std::to_string(5 + i) + " words usage 0";
        EXPECT_EQ(created[i], expected);
    }
    for (int i = 0; i < 112; ++i) EXPECT_NE(g_pVertexShaderManager->GetShader(i)->GetHandle(), 0u) << i;
    // "pdspp" has place 72, so the lookup by letters must return the shader at 7 + 72 = 79.
    EXPECT_EQ(g_pVertexShaderManager->GetLightShader("pdspp"),
              g_pVertexShaderManager->GetShader(7 + CVertexShaderManager::LightShaderPlace("pdspp")));
    EXPECT_NE(g_pPixelShaderManager->GetShader(CPixelShaderManager::SHADER_DOT3)->GetHandle(), 0u);
}

// The managers exist after MakeDevice but hold nothing until LoadShaders, so even index 0 and a
// valid combination give null at first.
TEST_F(ShaderManagerTest, IndicesWrapAndEmptyManagersGiveNone) {
    MakeDevice();
    EXPECT_EQ(g_pVertexShaderManager->GetShader(0), nullptr);
    EXPECT_EQ(g_pPixelShaderManager->GetShader(0), nullptr);
    EXPECT_EQ(g_pVertexShaderManager->GetLightShader("p"), nullptr);
    ASSERT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    ASSERT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
    // The index wraps at the number of registered shaders, not at the capacity: 116 is below the
    // 128 slots, yet it gives shader 116 - 112 = 4.
    EXPECT_EQ(g_pVertexShaderManager->GetShader(112 + 4), g_pVertexShaderManager->GetShader(4));
    EXPECT_EQ(g_pVertexShaderManager->GetShader(-1), nullptr);
    // The pixel manager does not wrap: 2 is one past its last shader and gives null. Negative
    // indices give null in both managers.
    EXPECT_EQ(g_pPixelShaderManager->GetShader(2), nullptr);
    EXPECT_EQ(g_pPixelShaderManager->GetShader(-1), nullptr);
}

TEST_F(ShaderManagerTest, AFullManagerRefusesMore) {
    // Three vertex slots and one pixel slot, both fewer than the game's own lists need.
    MakeDevice(kShaderCaps, 3, 1);
    filetest::ReportCatcher reports;
    const ShaderDeclaration declaration = StandardShaderDeclaration();
    // The same file may be registered repeatedly: each call takes a new slot and returns its
    // index, here 0, 1 and 2.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_pVertexShaderManager->AddShader("vsTest.vso", declaration.words, declaration.count), i);
    EXPECT_EQ(g_pVertexShaderManager->AddShader("vsTest.vso", declaration.words, declaration.count), -1);
    EXPECT_EQ(g_pVertexShaderManager->GetCount(), 3);
    EXPECT_TRUE(reports.Contains("No room for vertex shader \"vsTest.vso\""));
    // The game's seven named shaders do not fit: loading stops at the first that fails.
    EXPECT_EQ(g_pVertexShaderManager->LoadShaders(), 0);
    // The first pixel shader takes the only slot and the second fails. The failed load does not
    // undo the first, so the count stays 1.
    EXPECT_EQ(g_pPixelShaderManager->LoadShaders(), 0);
    EXPECT_EQ(g_pPixelShaderManager->GetCount(), 1);
}

TEST_F(ShaderManagerTest, AMissingFileStopsItsList) {
    RemoveProgram("vsPerterb.vso");
    MakeDevice();
    filetest::ReportCatcher reports;
    EXPECT_EQ(g_pVertexShaderManager->LoadShaders(), 0);
    // The missing file has index 4. The four registered before it stay, and because the list stops
    // there the light shaders are never reached, which leaves their first index at -1.
    EXPECT_EQ(g_pVertexShaderManager->GetCount(), 4);
    EXPECT_EQ(g_pVertexShaderManager->GetFirstLightShader(), -1);
    EXPECT_TRUE(reports.Contains("Unable to load vertex shader source"));
    EXPECT_TRUE(reports.Contains("Failed to load vertex shader \"vsPerterb.vso\""));

    // A missing light combination ends the registration there; LoadShaders still says 1.
    WriteProgram("vsPerterb.vso", NopProgram(4));
    RemoveProgram("vsDot3_sdp.vso");
    MEM_OWNER("ShaderTest", "Second");
    delete g_pVertexShaderManager;
    MEM_OWNER("ShaderTest", "Second");
    // A new manager starts counting from zero, and its 128 slots leave room for all 112 shaders,
    // so only the missing file can end the registration. Storing it in the global also lets
    // TearDown delete it.
    g_pVertexShaderManager = new CVertexShaderManager(device.get(), 128);
    EXPECT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    // "sdp" has place 19, so 7 + 19 = 26 shaders are registered before the gap.
    EXPECT_EQ(g_pVertexShaderManager->GetCount(), 7 + CVertexShaderManager::LightShaderPlace("sdp"));
    // Called directly, the light registration does report the failure that the result of
    // LoadShaders leaves out.
    EXPECT_EQ(g_pVertexShaderManager->RegisterLightShaders(), 0);
}

TEST_F(ShaderManagerTest, FilesTheDeviceCannotUseRegisterWithoutHandles) {
    // A file of broken words, a program the device refuses, and a missing pixel shader.
    WriteFile("Shaders/vsSky.vso", "abcdef");
    // The write mask 0x3 covers only x and y of the position output. The words are well formed, so
    // it is the device that refuses the program, not the file reader.
    WriteProgram("vsTest.vso", {VertexVersion(1, 1), Op(MOV), Dst(RASTOUT, 0, 0x3), Src(V, 0), kEnd});
    RemoveProgram("psDot3Reflect.pso");
    MakeDevice();
    filetest::ReportCatcher reports;
    // An unusable file still takes its slot, so later indices do not shift: shader 2 has its
    // handle although 0 and 1 have none. A missing pixel file is treated the same way, whereas a
    // missing vertex file ends its list.
    EXPECT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    EXPECT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
    EXPECT_EQ(g_pVertexShaderManager->GetShader(0)->GetHandle(), 0u);
    EXPECT_EQ(g_pVertexShaderManager->GetShader(1)->GetHandle(), 0u);
    EXPECT_NE(g_pVertexShaderManager->GetShader(2)->GetHandle(), 0u);
    EXPECT_EQ(g_pPixelShaderManager->GetShader(1)->GetHandle(), 0u);
    EXPECT_TRUE(reports.Contains("not a whole number of 32-bit words"));
    EXPECT_TRUE(reports.Contains("The device refused vertex shader vsTest.vso"));

    // Setting a shader without a handle binds nothing.
    gfx->ClearTrace();
    g_pVertexShaderManager->GetShader(0)->Set();
    g_pPixelShaderManager->GetShader(1)->Set();
    EXPECT_TRUE(Lines("SetVertexShader").empty());
    EXPECT_TRUE(Lines("SetPixelShader").empty());
}

TEST_F(ShaderManagerTest, ADeviceWithoutShadersReadsTheFilesButMakesNone) {
    // This configuration names an adapter but no shader versions, so the managers register every
    // file and the device is never asked to create a shader.
    MakeDevice("adapter 0x10DE 0x0200 Old card\n");
    gfx->ClearTrace();
    EXPECT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    EXPECT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
    EXPECT_EQ(g_pVertexShaderManager->GetCount(), 112);
    EXPECT_EQ(g_pVertexShaderManager->GetShader(50)->GetHandle(), 0u);
    EXPECT_TRUE(Lines("CreateVertexShader").empty());
    EXPECT_TRUE(Lines("CreatePixelShader").empty());
}

TEST_F(ShaderManagerTest, DeletingTheManagersReleasesTheHandles) {
    MakeDevice();
    ASSERT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    ASSERT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
    gfx->ClearTrace();
    MEM_OWNER("ShaderTest", "Delete");
    delete g_pVertexShaderManager;
    // TearDown deletes both globals again. Setting them to null makes that second delete harmless.
    g_pVertexShaderManager = nullptr;
    MEM_OWNER("ShaderTest", "Delete");
    delete g_pPixelShaderManager;
    g_pPixelShaderManager = nullptr;
    EXPECT_EQ(Lines("DeleteVertexShader").size(), 112u);
    EXPECT_EQ(Lines("DeletePixelShader").size(), 2u);
}
