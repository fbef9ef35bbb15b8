// The game objects' answers to what the save chain and the mission ask of them: objects by
// identifier, their type, life and place, the save walk over them, and the common part and kind
// sections of their save records. The game system installs it at start-up; the vehicles answer for their
// wrecks.
#pragma once

#include "shell/GameLinks.h"

class CHLOGameLinks : public CGameLinks {
public:
    CHLO* GetHLO(int32_t id) const override;
    int32_t GetHLOId(const CHLO* hlo) const override;
    int32_t GetHLOType(const CHLO* hlo) const override;
    bool IsHLOActive(const CHLO* hlo) const override;
    float GetHLOLife(const CHLO* hlo) const override;
    FVEC3 GetHLOPosition(const CHLO* hlo) const override;
    int32_t CountHLOs(int32_t type) const override;
    bool ForEachSavedHLO(int32_t type, HLOVisitor visit, void* user) override;
    CHLO* FirstActiveSoldier(int32_t player) const override;
    // The vehicles of the four players' active lists, and a wreck's destruction time and effects.
    bool ForEachActiveVehicle(HLOVisitor visit, void* user) override;
    uint32_t GetVehicleDestructionTime(const CHLO* vehicle) const override;
    void StartWreckEffect(CHLO* vehicle, int which, float seconds) override;
    void GetHLOCommonState(const CHLO* hlo, HLOCommonState& state) const override;
    // Activation first, then the flags, the parent and the zone source by instance id, the last
    // position, the instance's flags (its hidden and animated state bits kept, between-zones
    // cleared with a detach, the sphere re-made) and its placement.
    void RestoreHLOCommonState(CHLO* hlo, const HLOCommonState& state) override;
    bool SaveHLOKind(const CHLO* hlo, int32_t type, ByteWriter& out) override;
    void RestoreHLOKind(CHLO* hlo, int32_t type, ByteReader& in) override;
    // The units' script orders; the other blocks as the shell's links answer them.
    bool SaveBlock(ForeignSaveBlock block, ByteWriter& out, uint32_t count) override;
    void RestoreBlock(ForeignSaveBlock block, ByteReader& in, uint32_t count) override;
    // The mission's map images: a sprite sheet on the game's device and interface textures, or
    // null when the sheet does not read (reported by the reader).
    CSpriteRender* LoadSpriteSheet(const char* fileName) override;
    void FreeSpriteSheet(CSpriteRender* sheet) override;
};
