// The export, the level table, block save and load, the first-frame rule and the common LevelInit
// steps of every level module.
#include "levels/frame/LevelFrame.h"

#include <cstdio>
#include <cstring>

GameFuncs* Game = nullptr;
uint8_t playerSide = 0;
int32_t firstFrameDone = 0;
int32_t restoredFromSave = 0;

namespace {

// The block's layout is the file's; it holds no pointer, so the copy stays valid across runs. The
// game advances its save position by what this returns: exactly the block.
char* FrameLevelSave(char* dst) {
    BeforeLevelSave();
    const int32_t size = LevelStateSize();
    std::memcpy(dst, LevelStateBytes(), static_cast<size_t>(size));
    return dst + size;
}

// FirstFrameInit first, so that the copy replaces whatever it wrote into the block. A block that
// fails the module's validation refuses the whole load (null).
const char* FrameLevelLoad(const char* src) {
    FirstFrameInit();
    const int32_t size = LevelStateSize();
    std::memcpy(LevelStateBytes(), src, static_cast<size_t>(size));
    if (!ValidateLoadedState()) return nullptr;
    return src + size;
}

// A bound at least as large as every module's block; nobody in the game asks.
int FrameLevelSaveSize() { return kLevelSaveBlockSize; }

LevelFuncs levelFuncs = {&LevelInit, &LevelUpdate, &LevelOnEvent, &FrameLevelSave, &FrameLevelLoad,
                         &FrameLevelSaveSize};

}  // namespace

__attribute__((weak)) void BeforeLevelSave() {}

extern "C" LevelFuncs* LevelSetup(GameFuncs* game) {
    Game = game;
    playerSide = static_cast<uint8_t>(Game->GetPlayerSide());
    std::printf("\n\n\n\nlevelsetup  ... &Game=%p  game=%p\n", static_cast<void*>(&Game), static_cast<void*>(game));
    levelFuncs.LevelInit();
    return &levelFuncs;
}

void RunFirstFrameOnce() {
    if (firstFrameDone) return;
    FirstFrameInit();
    firstFrameDone = 1;
}

void LevelBankName(char* out, size_t size, const char* number, const char* suffix) {
    std::snprintf(out, size, "Level%s%s", number, suffix);
}

namespace {

OwSoundBank* LoadBank(const char* number, const char* suffix, bool music) {
    char name[64];
    LevelBankName(name, sizeof name, number, suffix);
    return music ? Game->SoundLoadMusicBank(name) : Game->SoundLoadBank(name);
}

}  // namespace

OwSoundBank* LoadMusicBank(const char* number) { return LoadBank(number, "Music.sbk", true); }
OwSoundBank* LoadLevelBank(const char* number) { return LoadBank(number, ".sbk", false); }
OwSoundBank* LoadSpeechBank(const char* number) { return LoadBank(number, "Speech.sbk", false); }

void LoadStandardBanks(const char* number, LevelBanks& banks) {
    banks.music = LoadMusicBank(number);
    banks.level = LoadLevelBank(number);
    banks.speech = LoadSpeechBank(number);
}

int32_t BindLevelAnimations(const LevelAnimSlot* slots, int32_t count, IdleTableVariant variant) {
    if (Game->LevelAnimsKept() != 0) return 0;
    for (int32_t i = 0; i < count; ++i) Game->AnimLoadToSlot(slots[i].slotName, slots[i].fileName);
    Game->AnimLoadTable(IdleAnimTable(variant));
    return 1;
}

void LoadLevelData(const char* environmentFile, const char* localeFile, const char* mapFile) {
    Game->LoadEnvironment(environmentFile);
    Game->LocaleSetLevelFile(localeFile);
    Game->MissionLoadMapImages(mapFile);
}

void FinishLevelInit() {
    restoredFromSave = Game->GameGetRestoreFlag();
    firstFrameDone = restoredFromSave == 1 ? 1 : 0;
}

bool StartCutScene(const char* name, int32_t number, int32_t& status, int32_t& cutScene) {
    if (Game->TriggerEMovie(name, 6) == 0) return false;
    status = 0;
    cutScene = number;
    return true;
}

void MissionSucceed(OwSoundBank* musicBank) {
    Game->SoundPlayMusic(musicBank, 23, 1);
    Game->MissionEnd(2, 0);
}

void MissionFail(OwSoundBank* musicBank) {
    Game->SoundPlayMusic(musicBank, 25, 1);
    Game->MissionEnd(1, 1);
}
