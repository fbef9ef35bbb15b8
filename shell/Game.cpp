/*
 * Saves a running game into one fixed-size buffer and file, and brings it back in two steps.
 * writeSaveFile has saveGameState lay down the header, the mission block and then a chain of
 * blocks without a directory, so restoreLevelState must read them in exactly the order they were
 * written. readSaveFile validates an image before it reaches the buffer, then loadGameState
 * applies the header and mission block and sets loadPending. restoreLevelState does the second
 * step, the level's own state, and clears that flag. A save made after the mission was completed
 * has no chain and needs no second step.
 */
#include "shell/Game.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "ai/DetectionMonitor.h"
#include "ai/SeatTable.h"
#include "dynamics/PropPool.h"
#include "platform/os/Os.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/PlayerManager.h"
#include "player/SpawnSystem.h"
#include "player/script/LevelContract.h"
#include "shell/GameLinks.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"

CGame* g_pGame = nullptr;

namespace {

constexpr int kPathSize = 1024;
// Header order of the object counts.
constexpr int32_t kHeaderCountTypes[8] = {1, 9, 0, 2, 3, 5, 6, 7};
// These four counts go to SaveBlock and again to RestoreBlock for the same blocks, so both
// directions work with one number.
constexpr int32_t kTrailCount = 32;
constexpr int32_t kParticleCount = 250;
constexpr int32_t kProjectileCount = 50;
constexpr int32_t kEmitterCount = 40;
// How long after a vehicle's destruction its two wreck effects last: effect 0 for 45 seconds,
// effect 1 for 30.
constexpr uint32_t kWreckLongMs = 45000;
constexpr uint32_t kWreckShortMs = 30000;

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD. False when the result does not fit.
bool WideToUtf8(const char16_t* text, char* out, size_t capacity) {
    size_t n = 0;
    auto put = [&](uint32_t byte) {
        // One byte is kept back for the terminator: a 1024-byte buffer takes at most 1023 bytes of
        // text.
        if (n + 1 >= capacity) return false;
        out[n++] = static_cast<char>(byte);
        return true;
    };
    for (size_t i = 0; text[i] != 0; ++i) {
        uint32_t c = text[i];
        // Reading text[i + 1] stays inside the string, because text[i] is not the terminator.
        // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which is written below as
        // F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        bool ok = true;
        if (c < 0x80) {
            ok = put(c);
        } else if (c < 0x800) {
            ok = put(0xC0 | (c >> 6)) && put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            ok = put(0xE0 | (c >> 12)) && put(0x80 | ((c >> 6) & 0x3F)) && put(0x80 | (c & 0x3F));
        } else {
            ok = put(0xF0 | (c >> 18)) && put(0x80 | ((c >> 12) & 0x3F)) && put(0x80 | ((c >> 6) & 0x3F)) &&
                 put(0x80 | (c & 0x3F));
        }
        if (!ok) return false;
    }
    // An empty text never calls put, so a buffer of no bytes has to be caught here before the
    // terminator is written.
    if (capacity == 0) return false;
    out[n] = 0;
    return true;
}

// Both load steps call this: applySaveHeader first, and restoreLevelState again after the level's
// blocks, so that the clocks stand at the saved times whatever ran in between. A clock that does
// not exist is skipped.
void StepClocks(const SaveHeader& header) {
    if (g_pGameClock) {
        g_pGameClock->SetAccumulatedTicks(header.gameClockTicks);
        g_pGameClock->Tick(0);
    }
    if (g_pRealClock) {
        g_pRealClock->SetAccumulatedTicks(header.realClockTicks);
        g_pRealClock->Tick(0);
    }
}

// A NaN fails both comparisons, so the volumes need no separate finite check.
bool IsFraction(float value) { return value >= 0.0f && value <= 1.0f; }

// Writes the image to a new file and puts it in the place of the old one.
bool WriteFileReplacing(const char* path, const uint8_t* data, size_t size) {
    // The 8 extra bytes hold the ".tmp" suffix behind the longest path the callers can build.
    char temporary[kPathSize + 8];
    std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    std::FILE* file = plat::OpenFile(temporary, "wb");
    if (!file) {
        DebugMessage("Save: cannot create \"%s\"", temporary);
        return false;
    }
    // A full count from fwrite may only mean that the bytes reached the stream's buffer, so the
    // flush, the error flag and the close are checked too. Each call stands left of the && so that
    // it still runs after an earlier failure; otherwise the file could stay open.
    bool ok = std::fwrite(data, 1, size, file) == size;
    ok = std::fflush(file) == 0 && ok;
    ok = !std::ferror(file) && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        DebugMessage("Save: writing \"%s\" failed; the previous save is kept", temporary);
        plat::DeleteFile(temporary);
        return false;
    }
    // The old save is replaced only now, when the new one is complete and closed. Every failure
    // before this leaves the old file as it was and removes the temporary one.
    if (!plat::RenameFile(temporary, path)) {
        DebugMessage("Save: cannot replace \"%s\"; the previous save is kept", path);
        plat::DeleteFile(temporary);
        return false;
    }
    return true;
}

// Reads a whole save file into a new buffer of kSaveFileSize bytes; null (reported) when the
// file cannot be opened or is not exactly that long.
uint8_t* ReadSaveImage(const char* path) {
    std::FILE* file = plat::OpenFile(path, "rb");
    if (!file) {
        DebugMessage("Load: cannot open \"%s\"", path);
        return nullptr;
    }
    MEM_OWNER("Game", "readSaveFile");
    // One byte more than a save holds: a longer file then gives a count of kSaveFileSize + 1 and
    // is told apart from one of the right length. The caller owns the buffer and frees it with
    // delete[].
    uint8_t* image = new (std::nothrow) uint8_t[kSaveFileSize + 1];
    if (!image) {
        std::fclose(file);
        DebugMessage("Load: no memory to read \"%s\"", path);
        return nullptr;
    }
    const size_t got = std::fread(image, 1, kSaveFileSize + 1, file);
    std::fclose(file);
    if (got != kSaveFileSize) {
        DebugMessage("Load: \"%s\" is %s%zu bytes long, not %zu", path, got > kSaveFileSize ? "more than " : "", got,
                     kSaveFileSize);
        MEM_OWNER("Game", "readSaveFile");
        delete[] image;
        return nullptr;
    }
    return image;
}

// Returns false in every case, so that a failing step of saveGameState can report its block and
// leave in one statement.
bool Fail(const char* block) {
    DebugMessage("Save: the %s block does not fit in the save buffer; nothing was saved", block);
    return false;
}

}  // namespace

// ---- Header and mission block ----------------------------------------------------------------

bool WriteSaveHeaderFields(ByteWriter& out, const SaveHeader& h) {
    const size_t start = out.Position();
    out.U32(h.stageHash);
    out.U32(h.version);
    for (int32_t type : kHeaderCountTypes) out.U16(h.hloCounts.perType[type]);
    out.U16(h.breakables);
    out.U8(h.timers);
    // The counts and the timer byte end at offset 27; five zeros bring the clock ticks to offset
    // 32.
    out.Zeros(5);
    out.I64(h.gameClockTicks);
    out.I64(h.realClockTicks);
    out.F32(h.timeOfDay);
    out.F32(h.timeRate);
    for (int32_t unit : h.playerUnits) out.I32(unit);
    out.Zeros(4);
    out.I32(h.difficulty);
    out.Zeros(4);
    out.F32(h.soundVolume);
    out.F32(h.musicVolume);
    out.F32(h.mouseHorizontal);
    out.F32(h.mouseVertical);
    out.I32(h.mouseInvert);
    out.I32(h.mouseAccel);
    out.Zeros(4);
    out.U32(h.envSoundMasks[0]);
    out.U32(h.envSoundMasks[1]);
    out.U32(h.screenTimerDuration);
    out.U32(h.screenTimerStart);
    out.I32(h.campaignComplete);
    for (int32_t word : h.missionWords) out.I32(word);
    out.Zeros(24);
    // The size check catches a field added or dropped without adjusting the zero padding, which
    // would shift each block behind the header.
    return out.Ok() && out.Position() == start + kSaveHeaderSize;
}

// Takes the values as they come, without judging them; ValidateSaveImage does that.
SaveHeader ReadSaveHeaderFields(ByteReader& in) {
    SaveHeader h;
    const size_t start = in.Position();
    h.stageHash = in.U32();
    h.version = in.U32();
    for (int32_t type : kHeaderCountTypes) h.hloCounts.perType[type] = in.U16();
    h.breakables = in.U16();
    h.timers = in.U8();
    in.Skip(5);
    h.gameClockTicks = in.I64();
    h.realClockTicks = in.I64();
    h.timeOfDay = in.F32();
    h.timeRate = in.F32();
    for (int32_t& unit : h.playerUnits) unit = in.I32();
    in.Skip(4);
    h.difficulty = in.I32();
    in.Skip(4);
    h.soundVolume = in.F32();
    h.musicVolume = in.F32();
    h.mouseHorizontal = in.F32();
    h.mouseVertical = in.F32();
    h.mouseInvert = in.I32();
    h.mouseAccel = in.I32();
    in.Skip(4);
    h.envSoundMasks[0] = in.U32();
    h.envSoundMasks[1] = in.U32();
    h.screenTimerDuration = in.U32();
    h.screenTimerStart = in.U32();
    h.campaignComplete = in.I32();
    for (int32_t& word : h.missionWords) word = in.I32();
    // Jumps over the zero tail, so the reader ends one whole header behind its start.
    in.Seek(start + kSaveHeaderSize);
    return h;
}

// The name is copied as raw bytes and may lack a terminator until ValidateSaveImage has checked
// it.
SavedMissionBlock ReadMissionBlockFields(ByteReader& in) {
    SavedMissionBlock block;
    block.stageHash = in.U32();
    block.outcome = in.I32();
    block.saveCount = in.U8();
    in.Bytes(block.name, sizeof block.name);
    in.Bytes(block.objectiveFlags, sizeof block.objectiveFlags);
    return block;
}

// Changes no game state, so a refused image costs nothing. The reason may be null; when it is
// given, it receives a string literal that needs no freeing. The size and version are tested
// first, because the later fields mean something only in a file of this layout.
bool ValidateSaveImage(const uint8_t* image, size_t size, const char** reason) {
    auto refuse = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (!image || size != kSaveFileSize) return refuse("the file is not a save file's size");
    ByteReader in(image, size);
    const SaveHeader h = ReadSaveHeaderFields(in);
    if (h.version != kSaveVersion) return refuse("the file is of another version");
    if (h.timers > kMaxSavedTimers) return refuse("the timer count is larger than a save holds");
    // The records of known size must fit behind the header, whatever the other blocks take.
    uint64_t fixed = kMonitorRecordSize + kEmitterBlockSize + kSeatRecordSize;
    for (int32_t type : kSavedHLOTypes) fixed += uint64_t{h.hloCounts.perType[type]} * HLORecordSize(type);
    fixed += uint64_t{h.breakables} * kBreakableRecordSize;
    fixed += uint64_t{h.timers} * CTimerManager::kSavedRecordSize;
    if (fixed > kSaveFileSize - kSaveChainOffset) return refuse("its record counts do not fit in a save file");
    if (h.difficulty < 0 || h.difficulty > 3) return refuse("the difficulty level is out of range");
    if (h.gameClockTicks < 0 || h.realClockTicks < 0) return refuse("a clock time is negative");
    // A century of 10 MHz ticks: a later time cannot come from play and would carry the clocks'
    // sums past 64 bits.
    constexpr int64_t kMaxClockTicks = 10'000'000ll * 60 * 60 * 24 * 365 * 100;
    if (h.gameClockTicks > kMaxClockTicks || h.realClockTicks > kMaxClockTicks) {
        return refuse("a clock time is too large");
    }
    if (!IsFraction(h.soundVolume) || !IsFraction(h.musicVolume)) return refuse("a volume is out of range");
    if (!std::isfinite(h.timeOfDay) || !std::isfinite(h.timeRate) || !std::isfinite(h.mouseHorizontal) ||
        !std::isfinite(h.mouseVertical)) {
        return refuse("a setting is not a number");
    }

    in.Seek(kMissionBlockOffset);
    const SavedMissionBlock mission = ReadMissionBlockFields(in);
    if (mission.outcome < MO_RUNNING || mission.outcome > MO_COMPLETED) return refuse("the mission outcome is unknown");
    // loadGameState copies the name with %s, which would read past the field if no zero ended it.
    if (std::memchr(mission.name, 0, sizeof mission.name) == nullptr) return refuse("the mission name is not ended");
    // The object records lie behind the level's block and the spawn block, whose sizes only their
    // owners know: some start within their bounds must hold the records as the header counts
    // them, else every block behind them would be read out of place.
    constexpr size_t kMostBeforeObjects = kSaveChainOffset + kLevelSaveBlockSize + SpawnPointTable::kSaveSize;
    // A completed mission's save has no object records behind its mission block, so there is
    // nothing to look for.
    if (mission.outcome != MO_COMPLETED &&
        !FindSavedObjectRecords(image, size, h.hloCounts, kSaveChainOffset, kMostBeforeObjects)) {
        return refuse("its header's object counts do not match its object records");
    }
    // A stage that no row has would leave the running stage to take the other level's state.
    if (g_stageSequencer.FindStageIndexByHash(h.stageHash) < 0 &&
        h.stageHash != g_stageSequencer.GetCurrentNameHash()) {
        return refuse("it names a stage the game does not have");
    }
    return true;
}

// ---- The game object -------------------------------------------------------------------------

CGame::CGame() {
    // If the allocation fails, the object still exists with a null buffer and size 0;
    // saveGameState, writeSaveFile and readSaveFile then return failure at once.
    MEM_OWNER("Game", "CGame::CGame");
    saveBuffer = new (std::nothrow) uint8_t[kSaveFileSize];
    if (saveBuffer) std::memset(saveBuffer, 0, kSaveFileSize);
    else saveBufferSize = 0;
}

CGame::~CGame() {
    MEM_OWNER("Game", "CGame::~CGame");
    delete[] saveBuffer;
}

// ---- Saving ----------------------------------------------------------------------------------

SaveHeader writeSaveHeader(const CGame* game) {
    SaveHeader h;
    if (game) {
        h.hloCounts = game->header.hloCounts;
        h.breakables = game->header.breakables;
    }
    h.stageHash = g_stageSequencer.GetCurrentNameHash();
    // After a completed mission the save names the next stage, so loading it goes on from there
    // instead of repeating the finished one.
    if (g_pMission && g_pMission->GetOutcome() == MO_COMPLETED) {
        h.stageHash = static_cast<uint32_t>(g_stageSequencer.GetNextStageHash());
    }
    h.version = kSaveVersion;
    h.timers = 0;
    if (g_pGameClock) h.gameClockTicks = g_pGameClock->GetAccumulatedTicks();
    if (g_pRealClock) h.realClockTicks = g_pRealClock->GetAccumulatedTicks();
    CGameLinks& links = GameLinks();
    h.timeOfDay = links.GetTimeOfDay();
    h.timeRate = links.GetTimeRate();
    for (int i = 0; i < kMaxLocalPlayers; ++i) {
        // -1 means no unit; restoreLevelState skips such a player.
        h.playerUnits[i] = -1;
        if (i < g_localPlayerCount && g_localPlayers[i].controlledUnit) {
            h.playerUnits[i] = links.GetHLOId(g_localPlayers[i].controlledUnit);
        }
    }
    h.difficulty = links.GetDifficulty();
    h.soundVolume = links.GetSoundVolume();
    h.musicVolume = links.GetMusicVolume();
    const MouseOptions mouse = links.GetMouseOptions();
    h.mouseHorizontal = mouse.horizontalSensitivity;
    h.mouseVertical = mouse.verticalSensitivity;
    h.mouseInvert = mouse.invert;
    h.mouseAccel = mouse.acceleration;
    for (int i = 0; i < kEnvSoundCount; ++i) {
        // Each mask word carries 25 sounds: sound 30 is bit 5 of word 1. restoreLevelState unpacks
        // with the same division, so the two must change together.
        if (links.IsEnvSoundOn(i)) h.envSoundMasks[i / 25] |= 1u << (i % 25);
    }
    uint32_t duration = 0;
    uint32_t start = 0;
    if (links.GetOnScreenTimer(duration, start)) {
        h.screenTimerDuration = duration;
        h.screenTimerStart = start;
    }
    h.campaignComplete = g_stageSequencer.IsCampaignComplete();
    if (g_pMission) {
        for (int i = 0; i < 3; ++i) h.missionWords[i] = g_pMission->missionWords[i];
    }
    return h;
}

// Builds the whole image in game->saveBuffer. On failure the buffer is left partly written, but
// game->header keeps its former values.
bool saveGameState(CGame* game) {
    if (!game || !game->saveBuffer) return false;
    ByteWriter out(game->saveBuffer, game->saveBufferSize);
    SaveHeader header = writeSaveHeader(game);
    // The counts are those of the records actually written; they are put in behind the walk.
    header.hloCounts = HLOSaveCounts{};
    header.breakables = 0;
    // This first pass mainly reserves the header's room; the record counts are known only after
    // the blocks are written, and the header is then written over it.
    if (!WriteSaveHeaderFields(out, header)) return Fail("header");
    if (g_pMission) {
        if (!g_pMission->SaveMissionBlock(out)) return Fail("mission");
    } else {
        // Without a mission, zeros take up the block's room, so the chain still starts at the same
        // offset.
        out.Zeros(CMission::kSaveBlockSize);
    }
    CGameLinks& links = GameLinks();
    const bool completed = g_pMission && g_pMission->GetOutcome() == MO_COMPLETED;
    if (!completed) {
        if (g_pLevelTable && g_pLevelTable->LevelSave) {
            // The module writes with no bound of its own, so it runs only when the most it says
            // it writes fits the room that is left, and must then stay within what it said.
            const size_t room = game->saveBufferSize - out.Position();
            // A module that offers LevelSave without LevelSaveSize yields -1 here, and the save
            // fails instead of running it unbounded.
            const int most = g_pLevelTable->LevelSaveSize ? g_pLevelTable->LevelSaveSize() : -1;
            if (most < 0 || static_cast<size_t>(most) > room) {
                DebugMessage("Save: the level's block (%d bytes) does not fit the %zu bytes left", most, room);
                return Fail("level");
            }
            char* dst = reinterpret_cast<char*>(game->saveBuffer + out.Position());
            char* end = g_pLevelTable->LevelSave(dst);
            if (!end || end < dst || end - dst > most) return Fail("level");
            // The module wrote straight into the buffer, behind the writer's back, so the writer
            // is moved past those bytes by hand.
            out.Seek(out.Position() + static_cast<size_t>(end - dst));
        }
        // The spawn block depends on the level table being there, and restoreLevelState applies
        // the same condition. The two must agree, or the blocks behind it would be read out of
        // place.
        if (g_pLevelTable && !SpawnSystemSave(g_pSpawnTable, out)) return Fail("spawn system");
        if (!saveHLOs(out, header.hloCounts)) return Fail("object");
        if (!saveMonitor(g_pDetectionMonitor, out)) return Fail("detection monitor");
        uint32_t breakables = 0;
        if (!saveBreakables(out, breakables)) return Fail("breakable instance");
        header.breakables = static_cast<uint16_t>(breakables);
        if (!links.SaveBlock(FSB_TRAILS, out, kTrailCount) || !out.Ok()) return Fail("trail");
        if (!links.SaveBlock(FSB_PARTICLES, out, kParticleCount) || !out.Ok()) return Fail("particle");
        if (!links.SaveBlock(FSB_PROJECTILES, out, kProjectileCount) || !out.Ok()) return Fail("projectile");
        // Without a timer manager the count stays 0, and the load then reads no timer records.
        uint32_t timers = 0;
        if (g_pTimerManager && !g_pTimerManager->Save(out, kMaxSavedTimers, timers)) return Fail("timer");
        header.timers = static_cast<uint8_t>(timers);
        // No marker tells whether a prop block was written: the load reads one whenever the pool
        // exists, so the pool's presence must match on both sides.
        if (g_pPropPool && !g_pPropPool->Save(out)) return Fail("prop");
        const size_t emitters = out.Position();
        // The emitter block always takes kEmitterBlockSize bytes, however few it fills.
        // ValidateSaveImage counts on that size, and the load jumps by it.
        if (!links.SaveBlock(FSB_EMITTERS, out, kEmitterCount) || !out.Ok() ||
            out.Position() - emitters > kEmitterBlockSize || !out.Seek(emitters + kEmitterBlockSize)) {
            return Fail("emitter");
        }
        if (!CPlayerManager::Save(out)) return Fail("player");
        if (!links.SaveBlock(FSB_MOVIES, out, 0) || !out.Ok()) return Fail("cut-scene");
        if (!links.SaveBlock(FSB_CAMERAS, out, 0) || !out.Ok()) return Fail("camera");
        if (!saveSeats(g_pSeatTable, out)) return Fail("seat");
        // The units' script orders and then the vehicles' turrets and burning close the chain in
        // chunks of their own; one that does not fit is left out with a report, the rest of the
        // save stands.
        const size_t room = game->saveBufferSize - out.Position();
        if (!links.SaveBlock(FSB_UNIT_ORDERS, out, static_cast<uint32_t>(room)) || !out.Ok()) return Fail("unit order");
        const size_t vehicleRoom = game->saveBufferSize - out.Position();
        if (!links.SaveBlock(FSB_VEHICLE_TURRETS, out, static_cast<uint32_t>(vehicleRoom)) || !out.Ok())
            return Fail("vehicle turret");
    }
    // Back to the start to write the header again, now with the real counts of objects, breakables
    // and timers.
    out.Seek(0);
    if (!WriteSaveHeaderFields(out, header)) return Fail("header");
    // Taken over only after every block has succeeded.
    game->header = header;
    return true;
}

// A non-zero skip leaves the buffer as it is and writes out what it already holds; a null fileName
// updates the buffer without touching the disk. Returns 1 on success and 0 on failure.
int writeSaveFile(int skip, const char16_t* fileName, CGame* game) {
    if (!game || !game->saveBuffer) return 0;
    if (!skip) {
        // Cleared first, so that padding and the unused tail carry no bytes of an earlier save.
        // That earlier image is lost even if the new one fails.
        std::memset(game->saveBuffer, 0, game->saveBufferSize);
        if (!saveGameState(game)) return 0;
    }
    if (fileName) {
        char path[kPathSize];
        if (!WideToUtf8(fileName, path, sizeof path)) {
            DebugMessage("Save: the file name is too long");
            return 0;
        }
        // The whole buffer is written, not just the used part, since the load accepts one exact
        // file length.
        if (!WriteFileReplacing(path, game->saveBuffer, game->saveBufferSize)) return 0;
    }
    // Set only once the buffer and, if asked for, the file have been written.
    if (g_pMission && g_pMission->GetOutcome() == MO_COMPLETED) g_pMission->savedAtCompletion = 1;
    return 1;
}

// ---- Loading ---------------------------------------------------------------------------------

int readSaveFile(const char16_t* fileName, CGame* game) {
    if (!game || !game->saveBuffer) return 0;
    const char* reason = nullptr;
    if (fileName) {
        char path[kPathSize];
        if (!WideToUtf8(fileName, path, sizeof path) || !ChangeExtension(path, sizeof path, ".sav")) {
            DebugMessage("Load: the file name is too long");
            return 0;
        }
        uint8_t* image = ReadSaveImage(path);
        if (!image) return 0;
        const bool accepted = ValidateSaveImage(image, kSaveFileSize, &reason);
        // The file is checked in a buffer of its own and copied only when accepted, so a refused
        // one leaves the save in memory intact.
        if (accepted) std::memcpy(game->saveBuffer, image, kSaveFileSize);
        MEM_OWNER("Game", "readSaveFile");
        delete[] image;
        if (!accepted) {
            DebugMessage("Load: \"%s\" was refused: %s", path, reason);
            return 0;
        }
    } else if (!ValidateSaveImage(game->saveBuffer, game->saveBufferSize, &reason)) {
        DebugMessage("Load: the save buffer was refused: %s", reason);
        return 0;
    }
    loadGameState(game);
    return 1;
}

// The buffer must exist and hold a validated image, as readSaveFile ensures before it gets here.
void readSaveHeader(CGame* game) {
    ByteReader in(game->saveBuffer, game->saveBufferSize);
    game->header = ReadSaveHeaderFields(in);
}

void applySaveHeader(CGame* game) {
    const SaveHeader& h = game->header;
    g_stageSequencer.SetCampaignComplete(h.campaignComplete != 0 ? 1 : 0);
    StepClocks(h);
    // The save belongs to the stage already running, so a restart is requested instead of a
    // change. The mission is marked as restarted only if SetStage kept the index and the stage is
    // a level. For a different stage, the sequencer looks it up by its hash.
    if (h.stageHash == g_stageSequencer.GetCurrentNameHash()) {
        const int32_t before = g_stageSequencer.GetCurrentIndex();
        g_stageSequencer.SetStage(before, false);
        if (g_stageSequencer.GetCurrentIndex() == before && g_stageSequencer.GetCurrentType() == STAGE_LEVEL &&
            g_pMission) {
            g_pMission->levelRestarted = 1;
        }
        g_stageSequencer.SetRequest(SR_RESTART);
    } else {
        g_stageSequencer.FindStageByHash(h.stageHash, false);
    }
    CGameLinks& links = GameLinks();
    links.SetDifficulty(h.difficulty);
    links.SetVolumes(h.soundVolume, h.musicVolume);
    MouseOptions mouse;
    mouse.horizontalSensitivity = h.mouseHorizontal;
    mouse.verticalSensitivity = h.mouseVertical;
    mouse.invert = h.mouseInvert;
    mouse.acceleration = h.mouseAccel;
    links.SetMouseOptions(mouse);
    if (g_pMission) {
        for (int i = 0; i < 3; ++i) g_pMission->missionWords[i] = h.missionWords[i];
    }
    links.SetOnScreenTimer(h.screenTimerDuration, h.screenTimerStart);
}

// First half of a load. It has no way to report failure, so the image must have passed
// ValidateSaveImage.
void loadGameState(CGame* game) {
    GameLinks().SetSoundSuspended(1);
    readSaveHeader(game);
    applySaveHeader(game);
    ByteReader in(game->saveBuffer, game->saveBufferSize);
    in.Seek(kMissionBlockOffset);
    const SavedMissionBlock block = ReadMissionBlockFields(in);
    if (g_pMission) {
        // Init comes before the saved outcome, count and name, so whatever it puts into those
        // fields gives way to the saved values.
        g_pMission->Init();
        g_pMission->outcome = block.outcome;
        g_pMission->saveCount = block.saveCount;
        std::snprintf(g_pMission->name, sizeof g_pMission->name, "%s", block.name);
    }
    // A completed mission has no level state to restore. Otherwise the sound stays suspended until
    // restoreLevelState releases it.
    if (block.outcome != MO_COMPLETED) game->loadPending = 1;
    game->loaded = 1;
    if (!game->loadPending) GameLinks().SetSoundSuspended(0);
}

// Second half of a load, run on the buffer and header that loadGameState left. Returns 0 only when
// the level module refuses its block; damage found later is reported, the remaining blocks are
// skipped, and the function still finishes with 1.
int restoreLevelState(CGame* game) {
    CGameLinks& links = GameLinks();
    links.SetSoundSuspended(0);
    const SaveHeader& h = game->header;
    ByteReader in(game->saveBuffer, game->saveBufferSize);
    in.Seek(kSaveChainOffset);

    // A block the module refuses would leave a half-restored level: the load is abandoned.
    if (g_pLevelTable && g_pLevelTable->LevelLoad) {
        const char* src = reinterpret_cast<const char*>(game->saveBuffer + in.Position());
        const char* end = g_pLevelTable->LevelLoad(src);
        if (!end || end < src || static_cast<size_t>(end - src) > in.Remaining()) {
            game->loadPending = 0;
            return 0;
        }
        // The module reports its length only through the returned end pointer, so the reader is
        // advanced by that difference: the spawn block begins right there.
        in.Seek(in.Position() + static_cast<size_t>(end - src));
    }
    bool ok = true;
    // A spawn block cut short leaves the blocks behind it unreadable: the load fails.
    if (g_pLevelTable) ok = SpawnSystemRestore(g_pSpawnTable, in);
    // ValidateSaveImage could only find some start at which the records fit. Now that the true
    // position is known, they are checked there before any object is changed.
    if (ok && !SavedObjectRecordsFit(game->saveBuffer, game->saveBufferSize, h.hloCounts, in.Position())) {
        DebugMessage("Load: the header's object counts do not match the records behind the level's blocks");
        ok = false;
    }
    if (ok) restoreHLOs(in, h.hloCounts);
    if (ok) restoreMonitor(g_pDetectionMonitor, in);
    if (g_pMission) {
        // The mission block lies in front of the chain, so a second reader fetches it and the
        // chain's reader keeps its place.
        ByteReader mission(game->saveBuffer, game->saveBufferSize);
        mission.Seek(kMissionBlockOffset);
        g_pMission->RestoreObjectiveStates(mission);
    }
    // The object and monitor restores give no result that is looked at here, so a read past the
    // end shows up only in the reader's state.
    ok = ok && in.Ok();
    if (ok) restoreBreakables(in, h.breakables);
    if (ok) links.RestoreBlock(FSB_TRAILS, in, kTrailCount);
    if (ok) links.RestoreBlock(FSB_PARTICLES, in, kParticleCount);
    if (ok) links.RestoreBlock(FSB_PROJECTILES, in, kProjectileCount);
    if (ok && h.timers != 0) {
        if (g_pTimerManager) {
            g_pTimerManager->Restore(in, h.timers);
        } else {
            // The records are in the file even if nobody can take them; skipping them keeps the
            // prop block in line.
            in.Skip(size_t{h.timers} * CTimerManager::kSavedRecordSize);
        }
    }
    if (ok && g_pPropPool) g_pPropPool->Restore(in);
    if (ok) {
        const size_t emitters = in.Position();
        links.RestoreBlock(FSB_EMITTERS, in, kEmitterCount);
        // Moves on by the fixed block size, however much the restore consumed.
        in.Seek(emitters + kEmitterBlockSize);
    }
    if (ok) ok = CPlayerManager::Load(in);
    if (ok) links.RestoreBlock(FSB_MOVIES, in, 0);
    if (ok) links.RestoreBlock(FSB_CAMERAS, in, 0);
    if (ok) restoreSeats(g_pSeatTable, in);
    if (ok && in.Ok()) links.RestoreBlock(FSB_UNIT_ORDERS, in, 0);
    if (ok && in.Ok()) links.RestoreBlock(FSB_VEHICLE_TURRETS, in, 0);
    if (!ok || !in.Ok()) DebugMessage("Load: the saved level state is damaged; it was restored only in part");

    // From here on the settings are applied even after a damaged chain, so play resumes with the
    // saved time and units as far as they exist.
    StepClocks(h);
    links.SetTimeOfDay(h.timeOfDay);
    links.SetTimeRate(h.timeRate);
    links.SetOnScreenTimer(h.screenTimerDuration, h.screenTimerStart);
    for (int i = 0; i < g_localPlayerCount && i < kMaxLocalPlayers; ++i) {
        if (h.playerUnits[i] == -1) continue;
        // The saved numbers are object ids, so this lookup comes after the object records are
        // restored. A unit that cannot be found leaves the player's assignment unchanged.
        CHLO* unit = links.GetHLO(h.playerUnits[i]);
        if (!unit) continue;
        AssignLocalPlayerUnit(&g_localPlayers[i], unit);
        links.EnableRestoredPlayerUnit(unit);
    }
    for (int i = 0; i < kEnvSoundCount; ++i) {
        // Every sound is set explicitly, so one that the level start switched on goes off again if
        // the save had it off.
        links.EnableEnvSound(i, (h.envSoundMasks[i / 25] >> (i % 25)) & 1);
    }
    // Needs the restored game clock, because the effects' remaining time is measured from it.
    restartWreckEffects();
    TellLevel(EvLevelRestored::code);
    game->loadPending = 0;
    SetInterfaceMode(IM_PLAY);
    g_localPlayers[0].refresh = 1;
    return 1;
}

// Updates only the header in memory, from the objects now present. saveGameState does not rely on
// these numbers; it counts the records it writes.
void countSaveRecords(CGame* game) {
    if (!game) return;
    game->header.hloCounts = HLOSaveCounts{};
    for (int32_t type : kSavedHLOTypes) {
        const int32_t count = GameLinks().CountHLOs(type);
        // The header field has 16 bits, so the count is clamped instead of wrapping: 70000 is kept
        // as 65535 and a negative count as 0.
        game->header.hloCounts.perType[type] = static_cast<uint16_t>(count < 0 ? 0 : count > 0xFFFF ? 0xFFFF : count);
    }
    const int32_t breakables = countBreakables();
    game->header.breakables = static_cast<uint16_t>(breakables > 0xFFFF ? 0xFFFF : breakables);
}

namespace {

// Called for each vehicle; user points to the current game time in milliseconds. Vehicles with
// life left are passed over.
bool RestartWreck(CHLO* vehicle, void* user) {
    const uint32_t now = *static_cast<const uint32_t*>(user);
    CGameLinks& links = GameLinks();
    if (links.GetHLOLife(vehicle) != 0.0f) return true;
    // Unsigned, so a destruction time later than now becomes a huge age and starts no effect. For
    // a wreck 20 seconds old, t is 20000: effect 0 runs another 25 seconds and effect 1 another
    // 10. At 40 seconds only effect 0 starts, for 5.
    const uint32_t t = now - links.GetVehicleDestructionTime(vehicle);
    if (t < kWreckLongMs) links.StartWreckEffect(vehicle, 0, static_cast<float>(kWreckLongMs - t) * 0.001f);
    if (t < kWreckShortMs) links.StartWreckEffect(vehicle, 1, static_cast<float>(kWreckShortMs - t) * 0.001f);
    return true;
}

}  // namespace

void restartWreckEffects() {
    uint32_t now = g_pGameClock ? g_pGameClock->GetMilliseconds() : 0;
    // The address of a local is enough here, as the callback reads it only during this walk.
    GameLinks().ForEachActiveVehicle(&RestartWreck, &now);
}
