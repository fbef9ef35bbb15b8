// The game's stage table: every screen, video, briefing and level in the order they are played.
#include "shell/StageSequencer.h"

namespace {

// Six of the seven rows ahead of FMV02 carry this value in their fourth field. The second Logo
// row, numbered 3, has 0 there, as do the screen rows after it, while each level row has a value
// of its own.
constexpr uint32_t kFirstScreen = 0x8A368AFA;

// Wrapped so that the live table can be copied from it as a constant: the sequencer is a static
// object that walks the table while the program's statics are being built.
struct StageTableImage {
    // A bare array cannot be initialised from another array, but a struct that holds one can be
    // copied whole. kStageTableRows fixes the size: one row too many fails to compile, and one too
    // few leaves an extra filler row after the STAGE_END row, so change the constant together with
    // the rows.
    StageRecord rows[kStageTableRows];
};

// The first field never falls from one row to the next until the -1 of the closing row. Numbers
// repeat and leave gaps: BRF01 and Level01.dll share 15, and the next pair has 17. From 15 on,
// each level row directly follows the briefing row of the same number, so the two must move
// together. Position sets the order, not the digits in a name: Level20.dll stands between
// Level16.dll and Level17.dll. Names are not unique either, as Tonguepick.dll and Logo each appear
// twice. The closing row has a null name, so a walk must stop there before it uses the name.
constexpr StageTableImage kBuiltIn = {{
    {0, "Tonguepick.dll", STAGE_LANGPAGE, kFirstScreen, 0, 0, 2, 0x0010, 600, 1.0f},
    {0, "Tonguepick.dll", STAGE_LANGSELECT, kFirstScreen, 0, 0, 2, 0x0000, 600, 1.0f},
    {0, "Legal", STAGE_SCREEN, kFirstScreen, 0, 0, 13, 0x1800, 600, 1.0f},
    {1, "Logo", STAGE_MULTIPART, kFirstScreen, 0, 0, 15, 0x1000, 600, 1.0f},
    {2, "FE", STAGE_FRONTEND, kFirstScreen, 0, 0, 15, 0x0000, 600, 1.0f},
    {3, "Logo", STAGE_MULTIPART, 0, 0, 0, 15, 0x1000, 600, 1.0f},
    {3, "Att", STAGE_ATTRACT, kFirstScreen, 0, 0, 15, 0x0000, 600, 1.0f},
    {10, "FMV02", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {10, "Chpt1", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {10, "FMV1a", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {10, "LevelA.dll", STAGE_LEVEL, 0x05A4A915, 17, 0x5CD1CE39, 15, 0x02E4, 125, 1.0f},
    {14, "FMV1b", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {15, "BRF01", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {15, "Level01.dll", STAGE_LEVEL, 0xA4A9C014, 17, 0x55F79EC3, 15, 0x0000, 383, 0.7f},
    {17, "BRF02", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {17, "Level02.dll", STAGE_LEVEL, 0xA4A9C0A2, 17, 0x3B8E8A9B, 15, 0x0000, 216, 0.9f},
    {19, "BRF03", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {19, "Level03.dll", STAGE_LEVEL, 0xA4A9C079, 17, 0x8FDF6D0B, 15, 0x0000, 258, 0.5f},
    {21, "Chpt2", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {23, "BRF05", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {23, "Level05.dll", STAGE_LEVEL, 0xA4A9C022, 19, 0x38E3E727, 15, 0x0000, 212, 1.0f},
    {25, "Chpt3", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {25, "BRF07", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {25, "Level07.dll", STAGE_LEVEL, 0xA4A9C04F, 16, 0xE2CB14EF, 15, 0x0000, 361, 1.0f},
    {27, "BRF08", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {27, "Level08.dll", STAGE_LEVEL, 0xA4A9C0D4, 16, 0x572C45A1, 15, 0x0000, 442, 1.0f},
    {35, "Chpt4", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {35, "FMV03", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {35, "BRF10", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {35, "Level10.dll", STAGE_LEVEL, 0xA4A91BA2, 17, 0xB041E9CA, 15, 0x0000, 320, 1.0f},
    {48, "FMV3b", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {48, "BRF12", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {48, "Level12.dll", STAGE_LEVEL, 0xA4A91BCF, 16, 0x6A691A02, 15, 0x0000, 251, 1.0f},
    {51, "FMV04", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {60, "FMV05", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {60, "BRF13", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {60, "Level13.dll", STAGE_LEVEL, 0xA4A91B14, 19, 0xDE38FD92, 15, 0x0000, 346, 1.0f},
    {64, "BRF14", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {64, "Level14.dll", STAGE_LEVEL, 0xA4A91B94, 18, 0xDD55902E, 15, 0x000A, 346, 0.5f},
    {66, "BRF16", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {66, "Level16.dll", STAGE_LEVEL, 0xA4A91BF9, 17, 0x077D63E6, 15, 0x0000, 280, 1.0f},
    {67, "BRF20", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {67, "Level20.dll", STAGE_LEVEL, 0xA4A9AD79, 18, 0xC955B11F, 15, 0x0000, 429, 1.0f},
    {68, "BRF17", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {68, "Level17.dll", STAGE_LEVEL, 0xA4A91B22, 17, 0xB32C8476, 15, 0x0100, 248, 0.6f},
    {71, "FMV06", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {71, "BRF18", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {71, "Level18.dll", STAGE_LEVEL, 0xA4A91BB9, 19, 0x06CBD538, 15, 0x0000, 313, 1.0f},
    {74, "BRF19", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {74, "Level19.dll", STAGE_LEVEL, 0xA4A91B62, 19, 0xB29A32A8, 15, 0x0000, 562, 1.0f},
    {78, "BRF21", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {78, "Level21.dll", STAGE_LEVEL, 0xA4A9ADA2, 16, 0x7D04568F, 15, 0x0000, 149, 1.0f},
    {80, "BRF22", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {80, "Level22.dll", STAGE_LEVEL, 0xA4A9AD14, 16, 0x137D42D7, 15, 0x0001, 178, 1.0f},
    {83, "FMV07", STAGE_SCREEN, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {84, "Dedication", STAGE_DEDICATION, 0, 0, 0, 15, 0x0000, 600, 1.0f},
    {-1, nullptr, STAGE_END, 0, 0, 0, 0, 0x0000, 600, 1.0f},
}};

// Because kBuiltIn is a constant expression, this copy is filled in before any constructor of a
// static object runs, whatever order the files are linked in. Copying a row copies its name
// pointer, so both tables point at the same string literals.
StageTableImage g_liveTable = kBuiltIn;

}  // namespace

// Rows at the same index in the two tables start out equal, so a changed live row can be compared
// with its default or restored from it.
const StageRecord* const kStageTableDefaults = kBuiltIn.rows;
// The pointer is fixed but the rows behind it can be written, and a change lasts until it is
// overwritten or the program ends. Being a constant address, the pointer is also ready before
// static constructors run.
StageRecord* const g_stageTable = g_liveTable.rows;
