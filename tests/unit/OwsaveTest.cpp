// owsave places the blocks of a save the game wrote where the game wrote them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Core/ByteStream.h"
#include "SaveTestSupport.h"
#include "objects/UnitScriptOrders.h"
#include "objects/HLOVehicleSave.h"
#include "platform/os/Os.h"

namespace {

std::string Owsave() {
    const std::string path = plat::ProgramDirectory() + "/owsave";
    return std::filesystem::exists(path) ? path : std::string();
}

std::string RunAndRead(const std::string& command, int& status) { return ostest::RunCommand(command, status); }

class OwsaveTest : public savetest::SaveWorldTest {};

TEST_F(OwsaveTest, DumpPlacesEveryBlockWhereTheGameWroteIt) {
    const std::string owsave = Owsave();
    if (owsave.empty()) GTEST_SKIP() << "owsave is not built";
    BuildLevel();
    g_pLevelTable = nullptr;  // no level module: the chain starts with the objects
    // The units' orders close the chain: unit 7 ordered to attack unit 8 at joint 16, its fire held,
    // and held in its distracted behaviour at priority 95.
    ByteWriter orders;
    for (uint32_t word : {UnitOrdersTag(), kUnitOrdersVersion, 1u}) orders.U32(word);
    for (int32_t word : {7, 1, 8, 1, 4500, 1, 16}) orders.I32(word);
    for (float f : {1.0f, 2.0f, 3.0f}) orders.F32(f);
    for (int32_t word : {1, 95}) orders.I32(word);
    world.blocks[FSB_UNIT_ORDERS] = orders.Buffer();
    // The vehicles' turrets and burning follow: vehicle 9 burning out at 900 ms, its first turret
    // entry turned to 30 on its way to 45.
    ByteWriter turrets;
    for (uint32_t word : {VehicleTurretBurnTag(), kVehicleTurretBurnVersion, 1u, 9u, 900u}) turrets.U32(word);
    turrets.F32(0.25f);
    for (int i = 0; i < 60; ++i) turrets.F32(i == 0 ? 30.0f : i == 30 ? 45.0f : 0.0f);
    world.blocks[FSB_VEHICLE_TURRETS] = turrets.Buffer();
    const std::string path = root_ + "/dump.sav";
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(writeSaveFile(0, wide.c_str(), game.get()), 1);

    int status = -1;
    const std::string output = RunAndRead(owsave + " dump " + path +
                                              " --block spawn=0 --block trails=96 --block particles=40 --block projectiles=52"
                                              " --block props=0 --block movies=64 --block cameras=36",
                                          status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("accepted: yes"), std::string::npos) << output;
    EXPECT_NE(output.find("stage hash          0x"), std::string::npos);
    EXPECT_NE(output.find("(Level05.dll)"), std::string::npos);
    EXPECT_NE(output.find("soldiers            2"), std::string::npos);

    // Objects: 2 soldiers, a dog, a vehicle, a weapon and a door; then the fixed-size blocks.
    const size_t objects = 2 * 1352 + 1008 + 628 + 136 + 124;
    // The players' chunk: its header and player 0's record.
    const size_t seats = 232 + objects + 116 + 2 * 8 + 96 + 40 + 52 + 72 + 640 + 24 + 64 + 36;
    char line[64];
    std::snprintf(line, sizeof line, "  %-8zu %-8zu seats", seats, size_t{384});
    EXPECT_NE(output.find(line), std::string::npos) << output;
    // The seat table written there holds seat 4's key 12 and its occupant, object 8.
    EXPECT_EQ(game->saveBuffer[seats + 16], 12);
    EXPECT_EQ(game->saveBuffer[seats + 256 + 16], 8);
    EXPECT_NE(output.find("players:\n  tag 0x"), std::string::npos) << output;
    EXPECT_NE(output.find(" count 1\n  player 0 tag 0x"), std::string::npos) << output;
    std::snprintf(line, sizeof line, "  %-8zu %-8zu orders", seats + 384, size_t{60});
    EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_EQ(world.savedCounts[FSB_UNIT_ORDERS], kSaveFileSize - (seats + 384)) << "the room left in the buffer";
    std::snprintf(line, sizeof line, "  %-8zu %-8zu vehicle turrets", seats + 384 + 60, size_t{264});
    EXPECT_NE(output.find(line), std::string::npos) << output;
    EXPECT_EQ(world.savedCounts[FSB_VEHICLE_TURRETS], kSaveFileSize - (seats + 384 + 60));
    const std::string objectsDump = RunAndRead(owsave + " dump " + path + " --objects --block spawn=0 --block trails=96"
                                                                          " --block particles=40 --block projectiles=52"
                                                                          " --block props=0 --block movies=64"
                                                                          " --block cameras=36",
                                               status);
    EXPECT_NE(objectsDump.find("vehicle turrets and burning:\n  vehicle 9 burn-out 900 blast in 0.250\n    entry 0 yaw "
                               "30.00 pitch 0.00 wanted 45.00 0.00\n"),
              std::string::npos)
        << objectsDump;
    const std::string ai = RunAndRead(owsave + " dump " + path + " --ai --block spawn=0 --block trails=96 --block particles=40"
                                                                 " --block projectiles=52 --block props=0 --block movies=64"
                                                                 " --block cameras=36",
                                      status);
    EXPECT_NE(ai.find("unit orders:\n  unit 7 attack 1 target 8 hold fire 1 fire delay 4500 engaged 1 joint 16 point "
                      "1.0 2.0 3.0 distracted 1 priority 95\n"),
              std::string::npos)
        << ai;

    const std::string usage = RunAndRead(owsave + " dump " + path + " --block nothing=3 2>&1", status);
    EXPECT_NE(status, 0);
}

TEST(OwsaveWorldTest, WorldDecodesTheEffectRecordsInUse) {
    const std::string owsave = Owsave();
    if (owsave.empty()) GTEST_SKIP() << "owsave is not built";
    // A chain with no level block, no spawn block and no objects: header and mission, the monitor,
    // then the trail block (32 x 828),
    // the particle block (250 x 140), the projectile block (50 x 156), the prop pool (15 x 8) and
    // the emitter block, each written from its offset table.
    ByteWriter out;
    out.Zeros(232 + 116);
    out.U8(0x32);  // trail 0: ending, random length and bright
    out.Zeros(3);
    out.F32(4.0f);
    out.F32(5.0f);
    out.F32(6.0f);
    out.Zeros(756);
    for (uint8_t b : {10, 32, 2, 0}) out.U8(b);
    out.U32(0);
    out.Zeros(24);
    for (float f : {1.0f, 0.5f, 0.25f, 1.0f, 25.0f}) out.F32(f);
    out.U32(900);
    out.U8(3);  // the other trails free
    out.Zeros(828 * 31 - 1 + 140);  // and particle 0 is live but empty
    for (float f : {1.0f, 2.0f, 3.0f}) out.F32(f);  // particle 1
    out.Zeros(80);
    out.U32(950);
    out.U32(2000);
    out.U32(0xFF808080u);
    out.U32(0);
    out.Zeros(20);
    out.U8(6);
    out.U8(4);
    out.Zeros(2);
    out.U32(0x28918);
    out.U32(0);
    for (int i = 2; i < 250; ++i) {
        out.Zeros(132);
        out.U32(0x40000000u);
        out.Zeros(4);
    }
    for (int i = 0; i < 50; ++i) {
        if (i != 2) {
            out.U8(0);
            out.U8(100);  // free
            out.Zeros(154);
            continue;
        }
        out.U8(99);  // projectile 2: a tracer round in flight
        out.U8(99);
        out.Zeros(2);
        out.U32(0x3);
        for (float f : {10.0f, 20.0f, 30.0f, 9.0f, 19.0f, 29.0f}) out.F32(f);
        out.U32(0x1234);
        for (float f : {0.0f, 0.0f, 0.0f, 100.0f, 200.0f, 300.0f}) out.F32(f);
        out.I32(-1);
        for (float f : {0.0f, 90.0f, 3000.0f}) out.F32(f);
        for (uint32_t t : {900u, 900u, 2900u}) out.U32(t);
        out.Zeros(16);
        out.U32(2000);
        out.Zeros(20);
        out.U8(105);
        out.U8(0xFF);
        out.Zeros(2);
        for (int32_t id : {-1, -1, -1, 7, -1}) out.I32(id);
        out.Zeros(4);
    }
    out.Zeros(120);  // the prop pool
    out.U8(3);  // emitter 3, then the end mark
    out.Zeros(3);
    out.F32(0.5f);
    out.F32(1.0f);
    out.U32(0x103);
    out.U8(255);
    out.Zeros(640 - 17);
    const std::string path = (std::filesystem::temp_directory_path() / "owsave-world.sav").string();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(out.Buffer().data(), 1, out.Buffer().size(), file);
        std::fclose(file);
    }
    int status = -1;
    const std::string output = RunAndRead(owsave + " dump " + path + " --block spawn=0 --world", status);
    std::filesystem::remove(path);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("   0 state 2 flags 0x32 points 10/32 fade 2 head 0 first (4 5 6) colour (1 0.5 0.25 1) width 25"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("   1 state"), std::string::npos) << "free trails are not listed";
    EXPECT_NE(output.find("  0 kind 0 (PT_AFTERBURNER)"), std::string::npos) << output;
    EXPECT_NE(output.find("  1 kind 6 (PT_ALPHA_SMOKE) at (1 2 3) born 950 life 2000 colour 0xFF808080 emitter 4"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("    2 kind"), std::string::npos);
    EXPECT_NE(output.find("   2 kind 99 state 99 flags 0x00000003 at (10 20 30) from (0 0 0) to (100 200 300) zone "
                          "0x00001234 speed 3000 heading 90 elevation 0 flight 900 launch 900 end 2900 life 2000 hooks "
                          "105 255 target -1 user -1 shooter -1 last hit -1 particle -1 trail 7 piece 0"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("kind 0 state"), std::string::npos) << "free projectiles are not listed";
    EXPECT_NE(output.find("emitter 3 countdown 0.5 time left 1 flags 0x00000103"), std::string::npos) << output;
}

}  // namespace
