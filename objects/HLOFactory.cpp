/*
 * Builds game objects from creation records by way of one table of kinds indexed by HLO type.
 * Registration fills the table, and creation and the install of the per-type callbacks read it, so
 * registration has to run first. To create an object, the record is cut to its bounds, its stat is
 * looked up, the stat decides the HLO type, and the table entry of that type constructs the
 * object. A type without a constructor falls back to a plain object, while an object that ends up
 * without a model instance is deleted again.
 */
#include "objects/HLOFactory.h"

#include <cstring>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimInstance.h"
#include "objects/Boid.h"
#include "objects/Building.h"
#include "objects/Feature.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOCritter.h"
#include "objects/HLODoor.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/Target.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "shell/SaveState.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace hlofactory {

// Indexed by HLO type. A slot whose construct pointer is null counts as unregistered, which is how
// every slot starts.
HLOKindEntry s_kinds[kHLOTypes];
bool s_reportedPlain[kHLOTypes] = {};

// These number the featureType field of a feature's stat, not HLO types; setHLOTypeFromStat maps
// one to the other.
constexpr int32_t kFeatureTypeBird = 8;
constexpr int32_t kFeatureTypeFirstCritter = 9;
constexpr int32_t kFeatureTypeLastCritter = 14;
constexpr uint32_t kAnimatedFlag = 0x800;

// Every name field ends within itself; one that does not is cut and reported.
void TerminateName(char* field, int size, const char* what)
{
    // The search stops at the field's own size, so a name without a terminator is never read past
    // its end. When the cut is made, the last character is lost to the terminator.
    if (std::memchr(field, '\0', static_cast<size_t>(size)) != nullptr) return;
    field[size - 1] = '\0';
    DebugMessage("creation record: the %s is not terminated within %d characters; it is cut", what, size - 1);
}

// Cuts what a record made in code may hold beyond its fields; false when it must be refused.
bool CheckRecord(_HLODEF& def)
{
    // The names are cut in the caller's record itself, and this comes first because the stat name
    // is printed by the reports further down.
    TerminateName(def.ObjectName, sizeof def.ObjectName, "model name");
    TerminateName(def.TextureName, sizeof def.TextureName, "texture name");
    TerminateName(def.StatName, sizeof def.StatName, "stat name");
    TerminateName(def.GroundName, sizeof def.GroundName, "ground name");
    TerminateName(def.KindWord, sizeof def.KindWord, "kind word");
    TerminateName(def.ScriptName, sizeof def.ScriptName, "script name");
    // The count is brought into range before the loop below uses it as its bound, so the loop
    // stays inside the connector and object arrays. A count of -3 becomes 0, and one above the
    // limit becomes the limit.
    if (def.AttachCount < 0 || def.AttachCount > kHLOMaxAttachments) {
        DebugMessage("creation record \"%s\": %d attachments, at most %d are kept", def.StatName, def.AttachCount,
                     kHLOMaxAttachments);
        def.AttachCount = def.AttachCount < 0 ? 0 : kHLOMaxAttachments;
    }
    for (int32_t i = 0; i < def.AttachCount; ++i) {
        TerminateName(def.AttachConnectors[i], kHLOLongName, "connector name");
        TerminateName(def.AttachObjects[i], kHLOLongName, "attached object name");
    }
    // Takes the count by reference so that the cut reaches the record, then terminates only the
    // names that remain counted.
    auto cutList = [](int32_t& count, char (*names)[kHLOShortName], const char* what) {
        if (count < 0 || count > kHLOMaxItems) {
            DebugMessage("creation record: %d %s, at most %d are kept", count, what, kHLOMaxItems);
            count = count < 0 ? 0 : kHLOMaxItems;
        }
        for (int32_t i = 0; i < count; ++i) TerminateName(names[i], kHLOShortName, what);
    };
    cutList(def.ItemCount, def.ItemNames, "item names");
    cutList(def.ExtraNameCount, def.ExtraNames, "extra names");
    cutList(def.TriggerNameCount, def.TriggerNames, "trigger names");
    if (def.LightCount < 0) def.LightCount = 0;
    if (def.Player >= kHLOPlayers) {
        DebugMessage("creation record \"%s\": player %d is refused (players 0 to %d)", def.StatName, def.Player,
                     kHLOPlayers - 1);
        return false;
    }
    return true;
}

CHLO* MakePlain(const _HLODEF& def, const StatHead* stat)
{
    const int32_t type = def.Type;
    // The range test protects the report array alone: a type outside the table is still made as a
    // plain object, just without a report.
    if (type >= 0 && type < kHLOTypes && !s_reportedPlain[type]) {
        s_reportedPlain[type] = true;
        // Every kind of the game has its class; a tool's world may register fewer.
        DebugMessage("objects: kind %d (%s) has no class, made as a plain object", type, HLOTypeName(type));
    }
    return new CHLO(def, stat);
}

// The record's models hung on the connectors of an animated instance; a connector the model
// lacks, or an object not loaded, changes nothing but the animation flag.
void Attach(CHLO* hlo, const _HLODEF& def)
{
    // Read without a null test, so the caller must have made sure that the object has an instance.
    CEnvInstance* instance = hlo->Instance;
    // The state bit is what makes the downcast below valid; for any other instance the record's
    // attachments are ignored.
    if ((instance->stateFlags & INSTS_ANIMATED) == 0) return;
    CAnimInstance* animated = static_cast<CAnimInstance*>(instance);
    for (int32_t i = 0; i < def.AttachCount; ++i) {
        const int connector = animated->FindConnector(GetNameHash(def.AttachConnectors[i]));
        CEnvObject* object = g_pEnvironment != nullptr ? g_pEnvironment->FindEnvObject(def.AttachObjects[i]) : nullptr;
        animated->AttachToConnector(connector, object);
        animated->animFlags |= kAnimatedFlag;
    }
}

bool SaveCallback(CHLO* hlo, ByteWriter& out) { return saveHLOState(hlo, out); }

}  // namespace hlofactory

namespace hlofactory {
void (*s_extraKinds)() = nullptr;
}  // namespace hlofactory

CHLO* MakePlainHLO(const _HLODEF& def, const StatHead* stat) { return hlofactory::MakePlain(def, stat); }

// The entry is copied, so the caller's may go away, but the name and field list it points to must
// outlive the table. A type outside the table is ignored without a report.
void RegisterHLOKind(int32_t type, const HLOKindEntry& entry)
{
    if (type < 0 || type >= kHLOTypes) return;
    hlofactory::s_kinds[type] = entry;
}

// The pointer leads into the table itself, so registering the same type again changes what an
// earlier caller still holds.
const HLOKindEntry* GetHLOKind(int32_t type)
{
    if (type < 0 || type >= kHLOTypes || hlofactory::s_kinds[type].construct == nullptr) return nullptr;
    return &hlofactory::s_kinds[type];
}

void RegisterGameHLOKinds()
{
    RegisterHLOKind(HLOT_FEATURE, CHLOFeature::KindEntry());
    RegisterHLOKind(HLOT_BUILDING, CHLOBuilding::KindEntry());
    RegisterHLOKind(HLOT_TARGET, CHLOTarget::KindEntry());
    RegisterHLOKind(HLOT_DOOR, CHLODoor::KindEntry());
    RegisterHLOKind(HLOT_BIRD, CBoid::KindEntry());
    // The unit types save their unit part; their kinds replace these entries.
    RegisterUnitSaveSections();
    RegisterHLOKind(HLOT_VEHICLE, CHLOVehicle::KindEntry());
    RegisterHLOKind(HLOT_SOLDIER, CHLOGrunt::KindEntry());
    RegisterHLOKind(HLOT_INVENTORY, CHLOInventory::KindEntry());
    RegisterHLOKind(HLOT_WEAPON, CHLOWeapon::KindEntry());
    RegisterHLOKind(HLOT_ANIMAL, AnimalKindEntry());
    // Relies on the critter types being consecutive from the rabbit's, in species order: species 2
    // lands two slots after it.
    for (int32_t species = 0; species < kCritterSpecies; ++species)
        RegisterHLOKind(HLOT_CRITTER_RABBIT + species, CHLOCritter::KindEntry(species));
    // Runs last, so an extra kind can replace an entry of the game's.
    if (hlofactory::s_extraKinds != nullptr) hlofactory::s_extraKinds();
}

// Only stores the function; it takes effect at the next RegisterGameHLOKinds.
void SetExtraHLOKinds(void (*registerKinds)()) { hlofactory::s_extraKinds = registerKinds; }

void setHLOTypeFromStat(_HLODEF* def, const StatHead* stat)
{
    if (def == nullptr || stat == nullptr) return;
    using namespace hlofactory;
    switch (stat->type) {
    case STAT_HUMAN: def->Type = HLOT_SOLDIER; return;
    case STAT_MACHINE: def->Type = HLOT_VEHICLE; return;
    case STAT_BUILDING: def->Type = HLOT_BUILDING; return;
    case STAT_FEATURE: {
        // The downcast holds only under this stat type.
        const int32_t feature = static_cast<const FeatureStat*>(stat)->featureType;
        if (feature == kFeatureTypeBird) {
            def->Type = HLOT_BIRD;
        } else if (feature >= kFeatureTypeFirstCritter && feature <= kFeatureTypeLastCritter) {
            // Feature type 9 gives the rabbit's HLO type, and 11 gives the one 11 - 9 = 2 places
            // after it.
            def->Type = HLOT_CRITTER_RABBIT + (feature - kFeatureTypeFirstCritter);
        } else {
            def->Type = HLOT_FEATURE;
        }
        return;
    }
    case STAT_WEAPON: def->Type = HLOT_WEAPON; return;
    case STAT_DOOR: def->Type = HLOT_DOOR; return;
    case STAT_TARGET: def->Type = HLOT_TARGET; return;
    case STAT_ANIMAL: def->Type = HLOT_ANIMAL; return;
    // Listed by number because all three lie within 1 to 31 and would otherwise fall through to
    // the inventory type below.
    case 13:
    case 19:
    case 28: def->Type = HLOT_FEATURE; return;
    default: break;
    }
    // What no case named: a stat type of 31 becomes an inventory object, 0 or 32 a feature.
    def->Type = stat->type >= 1 && stat->type <= 31 ? HLOT_INVENTORY : HLOT_FEATURE;
}

CHLO* NewHLO_callback(_HLODEF* def)
{
    using namespace hlofactory;
    if (def == nullptr || !CheckRecord(*def)) return nullptr;
    // The switch kinds (type 19) are the world's records, not an object's.
    const void* found = def->StatType != STAT_SWITCH ? getStatByName(def->StatName, def->StatType) : nullptr;
    if (found == nullptr) {
        DebugMessage("NewHLO_callback : unable to find Stat %s", def->StatName);
        return nullptr;
    }
    const StatHead* stat = static_cast<const StatHead*>(found);
    // Replaces whatever type the record came with, so the table lookup below depends on the stat
    // alone.
    setHLOTypeFromStat(def, stat);

    MEM_OWNER("HLOFactory", "NewHLO_callback");
    const HLOKindEntry* kind = GetHLOKind(def->Type);
    CHLO* hlo = kind != nullptr ? kind->construct(*def, stat) : MakePlain(*def, stat);
    if (hlo == nullptr) return nullptr;
    // Tested after construction, since the constructor is what gives the object its instance, and
    // before Attach, which reads the instance unchecked.
    if (hlo->Instance == nullptr) {
        DebugMessage("objects: \"%s\" (stat %s) has no model and is not made", def->ObjectName, def->StatName);
        DeleteHLO_callback(hlo);
        return nullptr;
    }
    Attach(hlo, *def);
    return hlo;
}

void DeleteHLO_callback(CHLO* hlo)
{
    MEM_OWNER("HLOFactory", "DeleteHLO_callback");
    delete hlo;
}

void registerHLOCallbacks()
{
    if (g_pHLOManager == nullptr) return;
    // The table is filled before the manager gets the factory, so no object is made from an empty
    // table. Without a manager the table is not filled either.
    RegisterGameHLOKinds();
    g_pHLOManager->SetFactory(&NewHLO_callback);
    g_pHLOManager->SetSaveCallback(&hlofactory::SaveCallback);
}

void InstallHLOTypeCallbacks()
{
    if (g_pHLOManager == nullptr) return;
    for (int32_t type = 0; type < kHLOTypes; ++type) {
        const HLOKindEntry* kind = GetHLOKind(type);
        // A kind with neither callback is passed over, leaving the manager's setting for its type
        // as it was.
        if (kind != nullptr && (kind->install != nullptr || kind->preUpdate != nullptr))
            g_pHLOManager->SetTypeCallback(type, kind->install, kind->preUpdate);
    }
}

void ResolveLevelStatModels()
{
    if (g_pHLOManager == nullptr) return;
    g_pHLOManager->ForEach(-1, [](CHLO* hlo) {
        // The record is the statistics database's; only its model pointers are filled in.
        StatHead* stat = const_cast<StatHead*>(hlo->Stat);
        if (stat == nullptr) return 0;
        // Runs once per object, so a record shared by several objects is resolved again for each
        // of them.
        ResolveStatModels(stat);
        if (hlo->Type == HLOT_WEAPON) ResolveWeaponAssets(static_cast<WeaponStat*>(stat));
        return 0;
    }, 1);
}

void ResetHLOFactoryReports()
{
    // Taken by reference, since a copy would leave the array unchanged.
    for (bool& reported : hlofactory::s_reportedPlain) reported = false;
}
