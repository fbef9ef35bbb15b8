#include "objects/HLOGameLinks.h"

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "objects/Building.h"
#include "objects/Feature.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/UnitScriptOrders.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOVehicleSave.h"
#include "render/RenderDevice.h"
#include "render/SpriteRender.h"
#include "render/TexturePage.h"
#include "shell/Kelm.h"
#include "shell/SaveState.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Zone.h"

namespace hlogamelinks {

// The state bits a restore keeps as they are: 0x2 and the animated-instance bit 0x2000.
constexpr uint32_t kKeptStateBits = INSTS_OWNEDSTATIC | INSTS_ANIMATED;
constexpr uint32_t kZoneSourceIsParent = 0xFFFFFFFFu;

}  // namespace hlogamelinks

CHLO* CHLOGameLinks::GetHLO(int32_t id) const { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }

int32_t CHLOGameLinks::GetHLOId(const CHLO* hlo) const { return CHLO::IdOf(hlo); }

int32_t CHLOGameLinks::GetHLOType(const CHLO* hlo) const { return hlo != nullptr ? hlo->Type : -1; }

bool CHLOGameLinks::IsHLOActive(const CHLO* hlo) const { return hlo != nullptr && (hlo->Flags & HLOF_ACTIVE) != 0; }

float CHLOGameLinks::GetHLOLife(const CHLO* hlo) const
{
    if (hlo == nullptr) return 0.0f;
    if (hlo->Type == HLOT_FEATURE && GetHLOKind(HLOT_FEATURE) != nullptr) return static_cast<const CHLOFeature*>(hlo)->Life;
    if (hlo->Type == HLOT_BUILDING && GetHLOKind(HLOT_BUILDING) != nullptr)
        return static_cast<const CHLOBuilding*>(hlo)->Life;
    if (hlo->IsUnit()) return static_cast<const CHLOUnit*>(hlo)->Life;
    return CGameLinks::GetHLOLife(hlo);
}

bool CHLOGameLinks::ForEachActiveVehicle(HLOVisitor visit, void* user)
{
    if (g_pHLOManager == nullptr || visit == nullptr) return true;
    for (int player = 0; player < 4; ++player)
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_VEHICLE); hlo != nullptr; hlo = hlo->Next)
            if (!visit(hlo, user)) return false;
    return true;
}

uint32_t CHLOGameLinks::GetVehicleDestructionTime(const CHLO* vehicle) const
{
    const auto* v = dynamic_cast<const CHLOVehicle*>(vehicle);
    return v != nullptr ? v->DestroyedTime : 0;
}

void CHLOGameLinks::StartWreckEffect(CHLO* vehicle, int which, float seconds)
{
    if (auto* v = dynamic_cast<CHLOVehicle*>(vehicle)) v->StartWreckEffect(which, seconds);
}

FVEC3 CHLOGameLinks::GetHLOPosition(const CHLO* hlo) const
{
    FVEC3 position;
    if (hlo != nullptr) hlo->GetPosition(&position);
    return position;
}

int32_t CHLOGameLinks::CountHLOs(int32_t type) const
{
    return g_pHLOManager != nullptr ? g_pHLOManager->CountHLOs(type, 0x3, -1, kInstanceNotSaved) : 0;
}

bool CHLOGameLinks::ForEachSavedHLO(int32_t type, HLOVisitor visit, void* user)
{
    if (g_pHLOManager == nullptr || visit == nullptr) return true;
    return g_pHLOManager->WalkSaved(type, kInstanceNotSaved, [visit, user](CHLO* hlo) { return visit(hlo, user); });
}

CHLO* CHLOGameLinks::FirstActiveSoldier(int32_t player) const
{
    return g_pHLOManager != nullptr ? g_pHLOManager->GetActiveList(player, HLOT_SOLDIER) : nullptr;
}

void CHLOGameLinks::GetHLOCommonState(const CHLO* hlo, HLOCommonState& state) const
{
    if (hlo == nullptr) return;
    state.id = hlo->ID;
    state.type = hlo->Type;
    state.player = hlo->Player;
    state.hloFlags = hlo->Flags;
    state.parentInstanceId = GetInstanceId(hlo->ParentInstance);
    state.zoneSourceId = GetInstanceId(hlo->LightSource);
    state.lastPosition = hlo->LastPosition;
    state.words[0] = hlo->ActivationTime;
    state.words[1] = hlo->Timer;
    state.rotationOrder = (hlo->Flags & HLOF_TURNED) != 0 ? 1u : 0u;
    const CEnvInstance* instance = hlo->Instance;
    if (instance == nullptr) return;
    state.instanceFlags = instance->flags;
    // Whether the cached sphere is current says nothing about the object; the restore clears it.
    state.stateFlags = instance->stateFlags & ~INSTS_SPHEREVALID;
    hlo->GetPosition(&state.position);
    hlo->GetRotation(&state.rotation);
    // A matrix read back can give a hair under 360 for 0 (a tilted unit facing north), and the
    // restored matrix then reads 0: saved as 0, so that a restored object saves the same bytes.
    for (float* angle : {&state.rotation.x, &state.rotation.y, &state.rotation.z})
        if (*angle >= 359.999f) *angle = 0.0f;
    state.scale = instance->scale;
    if (instance->object != nullptr && instance->object->objectType == OTYPE_VERTEXANIM)
        state.animationFrame = static_cast<uint32_t>(instance->animFrame);
}

void CHLOGameLinks::RestoreHLOCommonState(CHLO* hlo, const HLOCommonState& state)
{
    if (hlo == nullptr) return;
    // Records come in list order: an object switched goes behind the others, so that the lists
    // come back in their saved order.
    if (g_pHLOManager != nullptr) g_pHLOManager->SetLinkAtEnd(true);
    hlo->Activate(static_cast<int>(state.hloFlags & HLOF_ACTIVE));
    if (g_pHLOManager != nullptr) g_pHLOManager->SetLinkAtEnd(false);
    hlo->Flags = state.hloFlags;
    // The two object words: when it was switched on last, and its own timer (a building's fall).
    hlo->ActivationTime = state.words[0];
    hlo->Timer = state.words[1];
    if (state.parentInstanceId == 0) return;
    CEnvInstance* instance = hlo->Instance;
    // An instance between zones leaves that list with its parent before it is hung again.
    if (instance != nullptr && (instance->stateFlags & INSTS_BETWEENZONES) != 0) {
        instance->Detach();
        hlo->ParentInstance = nullptr;
    }
    hlo->SetParentInstance(FindInstanceById(state.parentInstanceId));
    if (state.zoneSourceId != 0) {
        CEnvInstance* source = state.zoneSourceId == hlogamelinks::kZoneSourceIsParent
                                   ? hlo->ParentInstance
                                   : FindInstanceById(state.zoneSourceId);
        hlo->SetLightSource(source);
        hlo->CopyLights();
    }
    hlo->LastPosition = state.lastPosition;
    if (instance == nullptr) return;
    instance->flags = state.instanceFlags;
    CZone::MoversChanged();
    const uint32_t kept = instance->stateFlags & hlogamelinks::kKeptStateBits;
    // Hanging it again put it in the between-zones list or not: the bit follows the list it is in.
    const uint32_t between = instance->stateFlags & INSTS_BETWEENZONES;
    instance->stateFlags = (((state.stateFlags & ~hlogamelinks::kKeptStateBits) | kept) & ~INSTS_BETWEENZONES) | between;
    instance->SetPosition(state.position, 1);
    // The scale comes before the angles: a matrix of an unevenly scaled model (a guard dog's)
    // read back after its scale changed gives other angles in the last bits.
    instance->SetScale(state.scale);
    // An animated model the world placed turned for an object that is not (a feature's clock, say)
    // saved the angles its matrix reads; set plainly they would bring it back facing about.
    if ((state.stateFlags & INSTS_TURNED) != 0 && (hlo->Flags & HLOF_TURNED) == 0) {
        FVEC3 turned = state.rotation;
        turned.y = WrapRange(turned.y + 180.0f, 360.0f);
        instance->SetRotationTurned(turned);
    } else {
        hlo->SetRotation(&state.rotation);
    }
    if (instance->object != nullptr && instance->object->objectType == OTYPE_VERTEXANIM)
        instance->SetAnimFrame(static_cast<float>(state.animationFrame));
    instance->stateFlags &= ~INSTS_SPHEREVALID;
}

bool CHLOGameLinks::SaveHLOKind(const CHLO* hlo, int32_t type, ByteWriter& out)
{
    const HLOKindEntry* kind = GetHLOKind(type);
    // An object whose type has no class (or no save part) leaves its section to the chain's zeros.
    if (kind == nullptr || kind->save == nullptr || HLORecordSize(type) < kHLOCommonSize) return true;
    const size_t section = HLORecordSize(type) - kHLOCommonSize;
    const size_t start = out.Position();
    if (!kind->save(hlo, out)) return false;
    const size_t written = out.Position() - start;
    if (written != section) {
        DebugMessage("Save: the %s section of object %d took %zu bytes, not %zu", kind->className, CHLO::IdOf(hlo),
                     written, section);
        return false;
    }
    return true;
}

void CHLOGameLinks::RestoreHLOKind(CHLO* hlo, int32_t type, ByteReader& in)
{
    const HLOKindEntry* kind = GetHLOKind(type);
    if (kind == nullptr || kind->restore == nullptr || hlo == nullptr || HLORecordSize(type) < kHLOCommonSize) return;
    const size_t section = HLORecordSize(type) - kHLOCommonSize;
    if (in.Remaining() < section) return;
    // The kind reads its section alone: never past its record.
    ByteReader own(in.Data() + in.Position(), section);
    kind->restore(hlo, own);
    in.Skip(section);
}

bool CHLOGameLinks::SaveBlock(ForeignSaveBlock block, ByteWriter& out, uint32_t count)
{
    if (block == FSB_UNIT_ORDERS) return SaveUnitScriptOrders(out, count);
    if (block == FSB_VEHICLE_TURRETS) return SaveVehicleTurretBurnState(out, count);
    return CGameLinks::SaveBlock(block, out, count);
}

void CHLOGameLinks::RestoreBlock(ForeignSaveBlock block, ByteReader& in, uint32_t count)
{
    if (block == FSB_UNIT_ORDERS) {
        RestoreUnitScriptOrders(in);
        return;
    }
    if (block == FSB_VEHICLE_TURRETS) {
        RestoreVehicleTurretBurnState(in);
        return;
    }
    CGameLinks::RestoreBlock(block, in, count);
}

namespace {
// The page flags the game's other sprite sheets load their pages with.
constexpr uint32_t kMapSheetPageFlags = 2;
}  // namespace

CSpriteRender* CHLOGameLinks::LoadSpriteSheet(const char* fileName)
{
    if (fileName == nullptr || g_pRenderDevice == nullptr) return nullptr;
    MEM_OWNER("HLOGameLinks", "CHLOGameLinks::LoadSpriteSheet");
    CSpriteRender* sheet = new CSpriteRender(g_pRenderDevice, g_pRenderCamera, g_pInterfaceTextureManager);
    if (sheet->Read(fileName, kMapSheetPageFlags) == 0) {
        delete sheet;
        return nullptr;
    }
    // The interface pages were finished once at start-up; a map sheet is read by a level's set-up,
    // while the level's catalogue that holds its pages is current, so they are loaded now (left to
    // a later pass they would be looked for in another catalogue, or never, and the map drawn blank).
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
        if (CTexturePage* page = sheet->GetPage(i)) page->EnsureLoaded();
    }
    return sheet;
}

void CHLOGameLinks::FreeSpriteSheet(CSpriteRender* sheet) { delete sheet; }
