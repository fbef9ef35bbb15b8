/*
 * Parses the text form of an environment and fills one CEnvironment with instances, parent links,
 * game objects and portals. The readers share a cursor and take fields strictly in file order, so
 * a record that comes to nothing is still read to its end. ReadHeader has to run first, because
 * the version it stores decides which fields the others expect. List readers get the first word
 * from the caller and loop until their end word. Links, portals and game objects look instances up
 * by name, so those instances must exist by then, and DropUnknownLights needs the light table
 * filled.
 */
#include "world/EnvTextReader.h"

#include "Core/Angles.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "Core/TextScan.h"
#include "Core/VectorUtil.h"
#include "objects/HLODef.h"
#include "render/Lights.h"
#include "render/TextureManager.h"
#include "world/AnimatedInstanceLink.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Portal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace envtextreader {

bool SameNoCase(const char* a, const char* b) { return StrEqualNoCase(a, b); }

void UpperCase(char* text)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char above 127 can give.
    for (; *text != '\0'; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Accepts a null instance and an instance without an object; both count as not being landscape.
bool IsLandscape(const CEnvInstance* instance)
{
    return instance != nullptr && instance->object != nullptr && instance->object->objectType == OTYPE_LANDSCAPE;
}

// These bits of a record's flag word announce optional fields further on in the same record:
// damage values, an effect index and a render info block. Testing the wrong bit would shift every
// field read after it.
constexpr uint32_t kDamageFlag = 0x400000;
constexpr uint32_t kEffectFlag = 0x800000;
constexpr uint32_t kRenderInfoFlag = 0x1000000;

}  // namespace envtextreader

// Stores the address of the caller's cursor, not a copy of its value, so reading here moves the
// caller's position too. The cursor variable must therefore outlive the reader.
CEnvTextReader::CEnvTextReader(CEnvironment& environment, const char** cursor, const char* end)
    : m_env(environment), m_cursor(cursor), m_end(end)
{
}

// ---- Words and values ----

bool CEnvTextReader::AtEnd() const { return TextLeft(*m_cursor, m_end) == 0; }

// The reference to an array fixes the buffer size at compile time. An empty word on return means
// that the text has run out.
void CEnvTextReader::Word(char (&word)[kWordSize])
{
    word[0] = '\0';
    // std::max moves the cursor up to the end but leaves it alone if it is already beyond it.
    if (AtEnd()) {
        *m_cursor = std::max(*m_cursor, m_end);
        return;
    }
    sscanf1(m_cursor, "%s", word);
}

void CEnvTextReader::Name(char* buffer, size_t size)
{
    // Cleared before the end test, so callers get an empty string rather than stale buffer
    // contents when no text is left.
    buffer[0] = '\0';
    if (AtEnd()) return;
    ReadLabelledString(m_cursor, nullptr, buffer, size);
}

int32_t CEnvTextReader::Int()
{
    // Zero is what callers receive once the text has ended, so a missing count reads as an empty
    // list and a missing option as off.
    int32_t value = 0;
    if (!AtEnd()) sscanf1(m_cursor, "%d", &value);
    return value;
}

float CEnvTextReader::Float()
{
    float value = 0.0f;
    if (!AtEnd()) sscanf1(m_cursor, "%f", &value);
    return value;
}

FVEC3 CEnvTextReader::Vector()
{
    // Three separate statements fix the order x, y, z. As arguments of one function call the reads
    // could be evaluated in another order.
    FVEC3 v;
    v.x = Float();
    v.y = Float();
    v.z = Float();
    return v;
}

// Guards the list loops against text that lacks its end word. Word keeps returning an empty string
// at the end, which would never match the end word, so the loop would not finish.
bool CEnvTextReader::ListEnded(const char* word, const char* section) const
{
    if (word[0] != '\0') return false;
    DebugMessage("Environment file: the %s section ends with the text, not with its end word", section);
    return true;
}

// ---- Header ----

int32_t CEnvTextReader::ReadHeader()
{
    char word[kWordSize];
    Word(word);
    // Text that does not open with the version word is handled as version 0, the oldest layout.
    m_version = envtextreader::SameNoCase(word, "Version") ? Int() : 0;
    // Accepted versions run from 0 to 99: 99 is kept, while 100 or more falls back to 0, as a
    // negative number does below.
    if (m_version >= 100) {
        DebugMessage("The Environemnt file appears to be corrupt or of a later vesion then can be read");
        m_version = 0;
    } else if (m_version < 0) {
        DebugMessage("Environment file: version %d read as 0", m_version);
        m_version = 0;
    }
    // Starts out empty so that a file before version 45 clears the title left by an earlier load.
    char title[kWordSize] = {};
    if (m_version >= 45) Name(title, sizeof title);
    m_env.m_loadingTitle = title;
    if (m_version >= 46) {
        // The total is read in any case to move the cursor, but it is stored only while the
        // environment still holds a negative value. A total that is already set wins.
        const int32_t total = Int();
        if (m_env.m_loadingBarTotal < 0) m_env.m_loadingBarTotal = total;
    }
    m_env.m_flags = m_version >= 48 ? static_cast<uint32_t>(Int()) : 0u;
    return m_version;
}

// ---- Instances ----

void CEnvTextReader::ReadInstances(char (&word)[kWordSize])
{
    // On entry word is the first record's keyword or already ENDI, so an empty list reads nothing.
    // On a normal return word still holds ENDI, unlike in ReadParentLinks, which reads on past its
    // end word.
    while (std::strcmp(word, "ENDI") != 0) {
        if (ListEnded(word, "instance")) return;
        ReadInstance(word);
        Word(word);
    }
}

// Creates the instance halfway through the record, as soon as name, object and placement are
// known. The fields after that point are read even when instance is null and are then dropped, so
// that the next Word lands on the next keyword. New reads must not be placed inside the null
// checks.
void CEnvTextReader::ReadInstance(const char* keywordText)
{
    using namespace envtextreader;
    const std::string keyword = keywordText;
    const int32_t v = m_version;
    const uint32_t flags = v >= 10 ? static_cast<uint32_t>(Int()) : 0u;
    const uint32_t renderFlags = v >= 89 ? static_cast<uint32_t>(Int()) : 0u;
    const int32_t kind = v >= 1 ? Int() : 0;
    char name[kWordSize];
    Name(name, sizeof name);
    char parentName[kWordSize] = "Root";
    // Before version 76 the parent is named inside the record. Later files leave the default here,
    // which also switches off the linking step further down.
    if (v < 76) Name(parentName, sizeof parentName);
    const int32_t typeHint = Int();
    char objectName[kWordSize];
    Name(objectName, sizeof objectName);
    char texture[kWordSize] = "NOTEXTURE";
    if (v >= 49) Name(texture, sizeof texture);
    const FVEC3 position = Vector();
    const FVEC3 rotation = Vector();
    const FVEC3 scale = v >= 37 ? Vector() : FVEC3{1.0f, 1.0f, 1.0f};
    int32_t renderPair[2] = {0, 0};
    if (v >= 67) {
        renderPair[0] = Int();
        renderPair[1] = Int();
    }

    CEnvObject* object = m_env.FindEnvObject(objectName);
    // The type hint from the record matters only when the object is not yet known to the
    // environment.
    if (object == nullptr) object = m_env.LoadObjectByType(typeHint, objectName);
    CEnvInstance* instance = nullptr;
    if (object == nullptr) {
        DebugMessage("Unable to find object\n\nInstance \"%s\"\nObject \"%s\"\n\nObject will be removed", name,
                     objectName);
    } else {
        // Types 0 and 3 pass on the kind from the file, type 4 goes through the animated variant,
        // and type 5 replaces the kind with 11. Other types leave instance null, so the rest of
        // the record is read and dropped.
        switch (object->objectType) {
        case 0:
        case 3:
            instance = m_env.CreateInstance(name, object, &scale, position, rotation, kind, 0);
            break;
        case 4:
            instance = m_env.CreateAnimInstance(name, object, &scale, position, rotation, kind, 0);
            break;
        case 5:
            instance = m_env.CreateInstance(name, object, &scale, position, rotation, 11, 0);
            break;
        default:
            break;
        }
    }
    if (instance != nullptr) {
        // The flags are merged with those set at creation instead of replacing them.
        // INSTF_RAYWHENDISABLED is masked out because it is applied through its own setter on the
        // next line.
        instance->flags |= flags & ~INSTF_RAYWHENDISABLED;
        if ((flags & INSTF_RAYWHENDISABLED) != 0) instance->SetRayWhenDisabled(true);
        instance->renderFlags = renderFlags;
        if (!SameNoCase(texture, "NOTEXTURE") && m_env.m_textures != nullptr)
            instance->overrideTexture = m_env.m_textures->AddTexture(texture, 0);
    }

    // Both conditions decide whether the damage fields are in the text. They are gathered in a
    // local record first, so they can be read without an instance to hold them.
    if (v >= 51 && (flags & kDamageFlag) != 0) {
        _DAMAGEINFO damage;
        damage.health = Float();
        damage.pieceCount = Int();
        char debris[kWordSize];
        Name(debris, sizeof debris);
        damage.blastDamage = Float();
        damage.blastRadius = Float();
        if (v >= 59) {
            damage.light = static_cast<uint8_t>(Int());
            damage.soundOff = Int();
            damage.soundOn = Int();
        }
        if (instance != nullptr) {
            if (debris[0] != '\0') {
                damage.debrisObject = m_env.FindEnvObject(debris);
                if (damage.debrisObject == nullptr) damage.debrisObject = m_env.LoadObjectByType(-1, debris);
            }
            // Has to come before the copy below, which writes through the instance's damage
            // pointer.
            instance->MakeDamagable();
            *instance->damage = damage;
            instance->SetDamageCallback(&CEnvInstance::DefaultDamageCallback);
        }
    }
    // The value is not used, but it must be read to keep the following fields aligned.
    if (v >= 86) Int();
    if (instance != nullptr) {
        instance->renderInfo.bucketBias = static_cast<int16_t>(renderPair[0]);
        instance->renderInfo.secondParameter = static_cast<uint16_t>(renderPair[1]);
        // Bit 0x1 takes precedence over 0x4, while 0x8 is independent of both. With renderFlags
        // 0xD, bit 0x1 adds 0x2, bit 0x4 is ignored and bit 0x8 adds 0x8, so sortFlags gains 0xA.
        if ((renderFlags & 0x1) != 0) {
            instance->renderInfo.sortFlags |= 0x2;
        } else if ((renderFlags & 0x4) != 0) {
            instance->renderInfo.sortFlags |= 0x4;
        }
        if ((renderFlags & 0x8) != 0) instance->renderInfo.sortFlags |= 0x8;
    }

    const int32_t lightCount = Int();
    if (lightCount > kMaxActiveLights)
        DebugMessage("Instance \"%s\" has %d active lights. Max active lights is %d", name, lightCount,
                     kMaxActiveLights);
    // The numbers are consumed even without an instance because the shrub list value follows them.
    // AtEnd cuts the loop short when the count promises more than the text holds.
    for (int32_t i = 0; i < lightCount && !AtEnd(); ++i) {
        const int32_t light = Int();
        if (instance == nullptr) continue;
        // Checked before the narrowing cast below. kNoLight itself is refused as well, so valid
        // numbers run from 0 to kNoLight - 1.
        if (light < 0 || light >= kNoLight) {
            DebugMessage("Instance \"%s\": active light %d is no light number", name, light);
            continue;
        }
        instance->AddActiveLight(static_cast<uint8_t>(light));
    }

    const int32_t shrubList = v >= 52 ? Int() : -1;
    const bool hasEffect = v >= 64 && (flags & kEffectFlag) != 0;
    // Without an effect the index stays -1, which is stored as 0xFFFFFFFF after the cast to
    // unsigned.
    const int32_t effectIndex = hasEffect ? Int() : -1;
    if (instance != nullptr) {
        instance->shrubList = shrubList;
        if (hasEffect) instance->renderInfo.mode = 24;
        instance->renderInfo.effectIndex = static_cast<uint32_t>(effectIndex);
    }

    // The parent is looked up at once, so in these older files it has to appear before its
    // children. If it is not found, the instance is simply not attached.
    if (v < 76 && instance != nullptr && std::strcmp(parentName, "Root") != 0) {
        CEnvInstance* parent = m_env.FindInstance(parentName);
        if (parent == nullptr) {
            DebugMessage("Unable to find parent\n\nObject \"%s\"\nParent \"%s\"\n\nSetting parent to \"Root\"", name,
                         parentName);
        } else if (IsLandscape(instance) && !IsLandscape(parent)) {
            DebugMessage("Landscape tile \"%s\" is wrongly linked. Attempting to fix.\nPlease check this when "
                         "loading completes.",
                         name);
        } else {
            parent->AddChild(instance);
        }
    }

    // Tested on the flag word from the file, with no version check of its own. The block is read
    // into a temporary even if there is no instance, since a keyword-dependent field may still
    // follow.
    if ((flags & kRenderInfoFlag) != 0) {
        auto block = std::make_unique<_RENDERINFOBLOCK>();
        ReadRenderInfoBlock(*block);
        if (instance != nullptr) {
            instance->InitRenderInfo(*block);
            if (v >= 64 && (flags & kEffectFlag) != 0) instance->flags |= kRenderInfoFlag;
        }
    }

    // The keyword that opened the record decides whether one more field follows: a name for ANMI,
    // a number for VAMI. It is read regardless of the object's type and applied only when the type
    // fits.
    if (keyword == "ANMI") {
        char animation[kWordSize];
        Name(animation, sizeof animation);
        if (instance != nullptr && object != nullptr && object->objectType == OTYPE_TRANSFORMANIM)
            AnimatedInstanceLink().PlayNamedAnim(instance, animation, 0);
    } else if (keyword == "VAMI") {
        const float speed = Float();
        if (instance != nullptr && object != nullptr && object->objectType == OTYPE_VERTEXANIM)
            instance->SetAnimSpeed(speed);
    }
}

// Fills the block for both instances and game objects. Bit 0x1 of blockFlags announces a list of
// entries and bit 0x2 an effect index; the two words read into the local buffer are only stepped
// over.
void CEnvTextReader::ReadRenderInfoBlock(_RENDERINFOBLOCK& block)
{
    char word[kWordSize];
    Word(word);
    block.blockFlags = Int();
    block.count = 0;
    if ((block.blockFlags & 0x1) != 0) {
        Word(word);
        const int32_t count = Int();
        if (count > kRenderInfoMaxEntries)
            DebugMessage("Render info: %d entries, the first %d are kept", count, kRenderInfoMaxEntries);
        for (int32_t i = 0; i < count && !AtEnd(); ++i) {
            _RENDERINFOBLOCK::Entry entry;
            Name(entry.usedName, sizeof entry.usedName);
            entry.value = Float();
            Name(entry.replacementName, sizeof entry.replacementName);
            // Entries beyond the table are still read so that the cursor ends up behind the list;
            // only storing them is skipped.
            if (block.count < kRenderInfoMaxEntries) block.entries[block.count++] = entry;
        }
    }
    block.effectIndex = (block.blockFlags & 0x2) != 0 ? Int() : -1;
}

// ---- Parent links ----

void CEnvTextReader::ReadParentLinks(char (&word)[kWordSize], bool hloLinks)
{
    // Holds the hashes of parent names already reported. Ten missing children of one parent then
    // give a single message, and names that differ only in case count as the same parent.
    std::set<uint32_t> reportedParents;
    // Here word is the child's name, followed by the parent's name and the link mode.
    while (std::strcmp(word, "ENDPCLINKS") != 0) {
        if (ListEnded(word, hloLinks ? "object link" : "parent link")) return;
        char parentName[kWordSize];
        Word(parentName);
        const int32_t mode = Int();
        CEnvInstance* child = m_env.FindInstance(word);
        if (child == nullptr) {
            if (reportedParents.insert(CalcHashNoCase(parentName)).second)
                DebugMessage("Unable to find child Object.\n\nLandscape zone in need of replacement?.\n\nChild "
                             "\"%s\"\nParent \"%s\"",
                             word, parentName);
        } else {
            LinkParent(child, word, parentName, mode, hloLinks);
        }
        Word(word);
    }
    // Steps past the end word, so the caller receives the first word of whatever comes next.
    Word(word);
}

// Attaches child to the named parent after ruling out a missing parent, the child itself, a loop,
// and a landscape child under something that is not landscape. In the first three cases the child
// keeps the link it had.
void CEnvTextReader::LinkParent(CEnvInstance* child, const char* childName, const char* parentName, int32_t mode,
                                bool hloLinks)
{
    CEnvInstance* parent = m_env.FindInstance(parentName);
    if (parent == nullptr) {
        DebugMessage("Unable to find parent\n\nObject \"%s\"\nParent \"%s\"\n\nSetting parent to \"Root\"",
                     childName, parentName);
        return;
    }
    if (parent == child) {
        DebugMessage("Environment file: \"%s\" cannot be its own parent", childName);
        return;
    }
    // Walks from the new parent up to its root. If A is already above B, a request to put A under
    // B meets A on the way and is refused; otherwise a walk along the parent pointers would never
    // end.
    for (const CEnvInstance* up = parent->parent; up != nullptr; up = up->parent) {
        if (up == child) {
            DebugMessage("Environment file: linking \"%s\" under \"%s\" would make a loop", childName, parentName);
            return;
        }
    }
    if (envtextreader::IsLandscape(child) && !envtextreader::IsLandscape(parent)) {
        DebugMessage("Landscape tile \"%s\" is wrongly linked. Attempting to fix.\nPlease check this when loading "
                     "completes.",
                     childName);
        // The child may already hang under a parent from an earlier step, so the link is removed
        // and not merely left unset.
        child->Detach();
        return;
    }
    parent->AddChild(child);
    child->SetParentLink(mode, 0);
    // Mode 0 records the link but leaves the child's position, rotation and matrix as they are.
    if (mode == 0) return;
    // Converts the child's placement from world space to the parent's space. Position and
    // direction are both worked out from the child's current values before either setter runs, so
    // that neither result depends on a value already changed.
    if (hloLinks && (child->flags & INSTF_RUNTIME) != 0) {
        FVEC3 localPosition;
        parent->WorldToLocalPoint(nullptr, child->position, localPosition);
        FVEC3 direction;
        AnglesToDirection(child->rotation, direction);
        FVEC3 localDirection;
        parent->WorldToLocalVector(nullptr, direction, localDirection);
        FVEC3 angles;
        DirectionToAngles(localDirection, angles);
        child->SetRotation(angles);
        child->SetPosition(localPosition, 0);
    }
    child->RebuildMatrix();
}

// ---- Game-object records ----

void CEnvTextReader::ReadHLORecords(char (&word)[kWordSize], const char* endWord, bool unique,
                                    CHLO* (*factory)(_HLODEF*))
{
    // The end word is a parameter, so one loop serves several sections. The loading bar advances
    // once per record read, including those whose model could not be loaded.
    while (std::strcmp(word, endWord) != 0) {
        if (ListEnded(word, "game object")) return;
        ReadHLORecord(unique, factory);
        m_env.AdvanceLoadingBar();
        Word(word);
    }
}

// Reads one game-object record, finds its model and hands the result to the factory. The unique
// flag says that the text has a second name after the object name. Defaults are set before
// reading, because fields that an older version lacks are never assigned.
void CEnvTextReader::ReadHLORecord(bool unique, CHLO* (*factory)(_HLODEF*))
{
    using namespace envtextreader;
    MEM_OWNER("EnvTextReader", "CEnvTextReader::ReadHLORecord");
    // The record is freed when this method returns, so a factory must not keep a pointer to it.
    auto holder = std::make_unique<_HLODEF>();
    _HLODEF& record = *holder;
    const int32_t v = m_version;
    // Counts records read, including those that later fail for want of a model.
    ++m_hloRecords;
    // What older files do not give.
    std::strcpy(record.TextureName, "NOTEXTURE");
    std::strcpy(record.KindWord, "NONE");
    record.VehicleVectors[0] = FVEC3{0.0f, 100.0f, -400.0f};
    record.VehicleVectors[1] = FVEC3{0.0f, 100.0f, 100.0f};
    record.VehicleValue = 1;
    record.CopyLights = 1;
    record.InstanceKind = -1;
    if (v >= 10) {
        // The damage bit is dropped here, so it does not reach the factory through InstanceFlags.
        record.InstanceFlags = static_cast<uint32_t>(Int()) & ~kDamageFlag;
        if (v < 51) record.InstanceFlags |= 0x200000;
    }
    if (v >= 95) record.InstanceFlags2 = static_cast<uint32_t>(Int());
    Name(record.ObjectName, sizeof record.ObjectName);
    if (unique) {
        char second[kWordSize];
        // Read only to move past it; the name is not stored.
        Name(second, sizeof second);
    }
    Name(record.GroundName, sizeof record.GroundName);
    if (v >= 49) Name(record.TextureName, sizeof record.TextureName);
    record.Position = Vector();
    record.Rotation = Vector();
    record.Player = static_cast<uint8_t>(Int());
    record.Priority = static_cast<int8_t>(Int());
    // Clamped before the cast, so -1 becomes 0 and not 255.
    record.Variant = static_cast<uint8_t>(std::max(0, Int()));
    Name(record.StatName, sizeof record.StatName);
    record.StatType = Int();
    record.ID = Int();
    char objectName[kWordSize];
    Name(objectName, sizeof objectName);
    // Hashed from the name as read, not from the copy in the record, whose buffer has its own
    // size.
    record.ScriptNameHash = CalcHashNoCase(objectName);
    _HLODEF::CopyName(record.ScriptName, sizeof record.ScriptName, objectName, "script name");
    record.StartWaypoint = Int();
    if (Int() != 0) record.Flags |= HLOCF_OPTION1;
    if (v >= 9) {
        if (Int() != 0) record.Flags |= HLOCF_OPTION8;
        if (Int() != 0) record.Flags |= HLOCF_OPTION10;
        record.Collidable = Int();
    }
    // The order of the test matters: before version 27 the flag is set without calling Int, as the
    // field is not in the text.
    if (v < 27 || Int() != 0) record.Flags |= HLOCF_OPTION200;
    if (v >= 69) record.Damageable = Int();
    Int();
    if (Int() != 0) record.Flags |= HLOCF_OPTION20;
    if (v >= 19) ReadHLOStatistics(record);
    if (v >= 20) {
        // Overrides 6 and 7 are read here, while 1 to 5 and 8 come from ReadHLOStatistics.
        record.SetStatOverride(6, Float());
        record.SetStatOverride(7, Float());
    }
    const int32_t items = Int();
    if (items > kHLOMaxItems)
        DebugMessage("Game object \"%s\": %d groups, the first %d are kept", objectName, items, kHLOMaxItems);
    for (int32_t i = 0; i < items && !AtEnd(); ++i) {
        // The entry goes into locals first. When the table is full it has still been consumed, and
        // nothing is written past the arrays.
        char name[kHLOShortName];
        Name(name, sizeof name);
        const int32_t first = Int();
        const int32_t second = Int();
        if (record.ItemCount >= kHLOMaxItems) continue;
        std::memcpy(record.ItemNames[record.ItemCount], name, sizeof name);
        record.ItemValues[record.ItemCount] = first;
        record.ItemValues2[record.ItemCount] = second;
        ++record.ItemCount;
    }
    if (v >= 45) record.ExtraValue = Int();
    if (v >= 50) {
        record.ExtraScales[0] = Float();
        record.ExtraScales[1] = Float();
    }
    if (v >= 23) {
        record.VehicleVectors[0] = Vector();
        record.VehicleVectors[1] = Vector();
        record.VehicleValue = Int();
        // Versions 23 to 62 carry two more vectors and a number at this point, which are read and
        // dropped.
        if (v < 63) {
            Vector();
            Vector();
            Int();
        }
    }
    if (v >= 30) {
        record.CopyLights = Int();
        const int32_t count = Int();
        for (int32_t i = 0; i < count && !AtEnd(); ++i) {
            const int32_t light = Int();
            if (record.LightCount < kHLOMaxLights) record.Lights[record.LightCount++] = light;
        }
    }
    if (v >= 86) Int();
    const int32_t connectors = Int();
    if (connectors > kHLOMaxAttachments)
        DebugMessage("Game object \"%s\": %d connector objects, the first %d are kept", objectName, connectors,
                     kHLOMaxAttachments);
    for (int32_t i = 0; i < connectors && !AtEnd(); ++i) {
        char connectorName[kHLOLongName];
        char attachedName[kHLOLongName];
        Name(connectorName, sizeof connectorName);
        const int32_t typeHint = Int();
        Name(attachedName, sizeof attachedName);
        UpperCase(connectorName);
        UpperCase(attachedName);
        // Placed after the reads and before the lookup: surplus connectors are consumed but do not
        // cause an object to be loaded.
        if (record.AttachCount >= kHLOMaxAttachments) continue;
        CEnvObject* object = m_env.FindEnvObject(attachedName);
        if (object == nullptr) {
            // Connector objects' textures are marked as the characters'.
            CTextureManager* textures = m_env.m_textures;
            const int previous = textures != nullptr ? textures->GetCharacterMode() : 0;
            if (textures != nullptr) textures->SetCharacterMode(1);
            object = m_env.LoadObjectByType(typeHint, attachedName);
            // Restores the saved mode instead of resetting it to 0, so a mode set by a caller
            // survives the load.
            if (textures != nullptr) textures->SetCharacterMode(previous);
        }
        if (object == nullptr) {
            DebugMessage("Unable to find connector object \"%s\"\n for Object \"%s\"\n", attachedName,
                         objectName);
            continue;
        }
        object->objectFlags |= OBJF_CONNECTOROBJECT;
        // The slot is taken only once the object has been found, so skipped connectors leave no
        // gaps in the arrays.
        const int32_t k = record.AttachCount++;
        std::memcpy(record.AttachConnectors[k], connectorName, sizeof connectorName);
        std::memcpy(record.AttachObjects[k], attachedName, sizeof attachedName);
        record.AttachTypeHints[k] = typeHint;
    }
    // This is the last part of the record's text. Nothing below moves the cursor, so the return
    // for a missing model leaves it at the next record.
    if ((record.InstanceFlags & kRenderInfoFlag) != 0) {
        record.HasRenderBlock = 1;
        ReadRenderInfoBlock(record.RenderBlock);
    }

    // The hook sees the complete record and may name another model. It has to run before the
    // lookup below; a null result or the same name in different case changes nothing.
    if (m_env.m_substitution != nullptr) {
        const char* substitute = m_env.m_substitution(&record);
        if (substitute != nullptr && !SameNoCase(substitute, record.ObjectName))
            _HLODEF::CopyName(record.ObjectName, sizeof record.ObjectName, substitute, "model name");
    }
    CEnvObject* model = m_env.FindEnvObject(record.ObjectName);
    if (model == nullptr) model = m_env.LoadObjectByType(-1, record.ObjectName);
    if (model == nullptr) {
        DebugMessage("Unable to load data for HLO %s", objectName);
        return;
    }
    record.EnvObject = model;
    record.InstanceKind = model->objectType;
    // The ground instance is resolved now, so it must already exist. The name Root stands for none
    // and gives a null pointer.
    record.GroundInstance = std::strcmp(record.GroundName, "Root") == 0
                                ? nullptr
                                : m_env.FindInstanceByHash(CalcHashNoCase(record.GroundName));
    // With no factory the record is still parsed and its model loaded, but no game object is made.
    if (factory != nullptr) factory(&record);
}

// Reads the statistics part of a game-object record. Most fields depend on the file version and
// several on bits of the option word, so the order of the statements is the file layout.
void CEnvTextReader::ReadHLOStatistics(_HLODEF& record)
{
    using namespace envtextreader;
    const int32_t v = m_version;
    for (int i = 1; i <= 5; ++i) record.SetStatOverride(i, Float());
    record.KindParam(kHLOStatValueWords[0]).i = Int();
    if (v >= 25) {
        record.SetStatOverride(8, Float());
        record.KindParam(kHLOStatValueWords[1]).i = Int();
    }
    if (v >= 36) record.KindParam(kHLOStatValueWords[2]).i = Int();
    if (v >= 39) record.KindParam(kHLOStatValueWords[3]).i = Int();
    if (v >= 42) {
        record.KindParam(kHLOStatValueWords[4]).i = Int();
        record.KindParam(kHLOStatValueWords[5]).i = Int();
    }
    if (v >= 94) {
        char instanceName[kWordSize];
        Name(instanceName, sizeof instanceName);
        const CEnvInstance* linked = m_env.FindInstance(instanceName);
        // Keeps the hash of the linked instance's name, not a pointer, with 0 when no such
        // instance is found.
        record.KindParam(HLOKP_LINKEDINSTANCE).i = static_cast<int32_t>(linked != nullptr ? linked->nameHash : 0u);
    }
    if (v >= 40) Name(record.KindWord, sizeof record.KindWord);
    // Appends to a name table and raises its counter until kHLOMaxItems is reached. Names past the
    // limit are read and dropped.
    auto readNames = [this](int32_t& kept, char (*names)[kHLOShortName]) {
        const int32_t count = Int();
        if (count > kHLOMaxItems)
            DebugMessage("Game object statistics: %d names, the first %d are kept", count, kHLOMaxItems);
        for (int32_t i = 0; i < count && !AtEnd(); ++i) {
            char name[kHLOShortName];
            Name(name, sizeof name);
            if (kept < kHLOMaxItems) std::memcpy(names[kept++], name, sizeof name);
        }
    };
    if (v >= 54) {
        record.TriggerValues[0] = Int();
        record.TriggerValues[1] = Int();
        readNames(record.TriggerNameCount, record.TriggerNames);
    }
    if (v >= 70) readNames(record.ExtraNameCount, record.ExtraNames);
    const uint32_t optionWord = static_cast<uint32_t>(Int());
    record.KindParam(HLOKP_OPTIONWORD).i = static_cast<int32_t>(optionWord);
    static const uint32_t kValueBits[6] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20};
    // One float is present for each set bit, stored at the bit's own position. An option word of
    // 0x5 has two floats, which go to offsets 0 and 2; offset 1 is left untouched.
    for (int i = 0; i < 6; ++i) {
        if ((optionWord & kValueBits[i]) != 0) record.KindParam(HLOKP_OPTIONVALUES + i).f = Float();
    }
    if ((optionWord & 0x40) != 0) {
        record.KindParam(HLOKP_OPTION40).i = Int();
        if (v >= 26) record.KindParam(HLOKP_OPTION40 + 1).f = Float();
    }
    if ((optionWord & 0x100) != 0) {
        const int32_t pathKind = Int();
        record.KindParam(HLOKP_PATHKIND).i = pathKind;
        // The number of floats depends on the path kind and the version. From version 22, kinds 0,
        // 1 and 2 have 1, 4 and 8. Before that, kind 2 has 4 floats and a number that is dropped,
        // and the other kinds have none.
        int values = 0;
        if (pathKind == 0 && v >= 22) values = 1;
        if (pathKind == 1 && v >= 22) values = 4;
        if (pathKind == 2) values = v >= 22 ? 8 : 4;
        for (int i = 0; i < values; ++i) record.KindParam(HLOKP_PATHVALUES + i).f = Float();
        if (pathKind == 2 && v < 22) Int();
    }
    if (v > 20 && v < 36) record.KindParam(HLOKP_OLDOPTIONTAIL).i = Int();
    if (v >= 66) record.KindParam(HLOKP_OPTIONTAIL).i = Int();
    const int32_t indices = Int();
    for (int32_t i = 0; i < indices && !AtEnd(); ++i) {
        const int32_t index = Int();
        // The index comes straight from the text and is used to address the table, so it is
        // checked first. Repeated indices merely set the same flag again.
        if (index < 0 || index >= kHLOIndexFlagCount) {
            DebugMessage("Game object statistics: option index %d is outside the table of %d", index,
                         kHLOIndexFlagCount);
            continue;
        }
        record.IndexFlags[index] = 1;
    }
}

// ---- Portals ----

void CEnvTextReader::ReadPortals(char (&word)[kWordSize])
{
    while (std::strcmp(word, "ENDP") != 0) {
        if (ListEnded(word, "portal")) return;
        ReadPortal();
        m_env.AdvanceLoadingBar();
        Word(word);
    }
}

void CEnvTextReader::ReadPortal()
{
    // The whole record is read before any check, so each rejection below can return with the
    // cursor already at the next record.
    const int32_t v = m_version;
    char name[kWordSize];
    Name(name, sizeof name);
    const int32_t id = v >= 42 ? Int() : -1;
    char ownerName[kWordSize];
    Name(ownerName, sizeof ownerName);
    char targetName[kWordSize];
    Name(targetName, sizeof targetName);
    Int();
    Int();
    FPLANE plane;
    plane.normal = Vector();
    plane.d = Float();
    const int32_t count = Int();
    std::vector<FVEC3> points;
    bool duplicates = false;
    for (int32_t i = 0; i < count && !AtEnd(); ++i) {
        const FVEC3 point = Vector();
        // Points count as repeated only when all three coordinates are exactly equal. Nearly equal
        // points are kept as distinct.
        const bool repeated = std::any_of(points.begin(), points.end(), [&point](const FVEC3& p) {
            return p.x == point.x && p.y == point.y && p.z == point.z;
        });
        if (repeated) {
            // One point more than the limit may be stored. That bounds the memory used for a huge
            // count and still lets the size test below notice the overflow.
            duplicates = true;
        } else if (points.size() <= PortalPolygon::kMaxPoints) {
            points.push_back(point);
        }
    }
    FVEC4 sphere;
    int32_t distanceLimited = 0;
    if (v >= 7) {
        sphere.x = Float();
        sphere.y = Float();
        sphere.z = Float();
        sphere.w = Float();
        distanceLimited = Int();
    }
    // Files before version 74 do not give the value, and 1 is used for them.
    const int32_t expand = v >= 74 ? Int() : 1;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (v >= 77) {
        const int32_t pairCount = Int();
        for (int32_t i = 0; i < pairCount && !AtEnd(); ++i) {
            const int32_t watched = Int();
            const int32_t controlled = Int();
            pairs.emplace_back(watched, controlled);
        }
    }

    if (duplicates)
        DebugMessage("Portal contains duplicate points\n\nPortal Name : \"%s\"\nPortal Owner : \"%s\"\nPortal Target "
                     ": \"%s\"\nNumPoints : %d\n\nTHIS PORTAL COULD CAUSE THE GAME TO CRASH AND MUST BE FIXED IN THE "
                     "EDITOR\n\nCLICK \"CANCEL\" TO DELETE THIS PORTAL\n",
                     name, ownerName, targetName, count);
    // count is the number stated in the file, repeats included, so a portal listing one point too
    // many is refused even if dropping a repeat would make it fit.
    if (count > static_cast<int32_t>(PortalPolygon::kMaxPoints) ||
        points.size() > PortalPolygon::kMaxPoints) {
        DebugMessage("Portal \"%s\" has %d points, at most %u fit: portal removed", name, count,
                     PortalPolygon::kMaxPoints);
        return;
    }
    // Counts distinct points: four listed points of which two are repeats leave 2, and the portal
    // is dropped.
    if (points.size() < 3) {
        DebugMessage("Portal \"%s\" has fewer than 3 distinct points: portal removed", name);
        return;
    }
    if (!PolygonIsConvexPlanar(points.data(), static_cast<int>(points.size()))) return;
    CEnvInstance* owner = m_env.FindInstance(ownerName);
    CEnvInstance* target = m_env.FindInstance(targetName);
    if (owner == nullptr || target == nullptr) {
        DebugMessage("Unable to create portal \"%s\"\n\nOwner or target not found\n\nOwner \"%s\"\nTarget "
                     "\"%s\"\n\nPortal removed",
                     name, ownerName, targetName);
        return;
    }
    // The sphere is passed only if the file supplied one; before version 7 the argument is null.
    CPortal* portal = owner->AddPortal(target, plane, static_cast<uint32_t>(points.size()), points.data(),
                                       v >= 7 ? &sphere : nullptr, distanceLimited, id, expand);
    if (portal == nullptr) return;
    portal->duplicatePoints = duplicates ? 1 : 0;
    for (const auto& [watched, controlled] : pairs) {
        // Checked before the casts to eight bits, where 256 would turn into 0 and name a different
        // light. A bad pair is skipped and the others are still added.
        if (watched < 0 || watched > 255 || controlled < 0 || controlled > 255) {
            DebugMessage("Portal \"%s\": light pair %d %d is no pair of light numbers", name, watched, controlled);
            continue;
        }
        portal->AddIdPair(static_cast<uint8_t>(watched), static_cast<uint8_t>(controlled));
    }
}

// ---- Legacy nodes and skipped sections ----

void CEnvTextReader::ReadLegacyNodes()
{
    const int32_t count = Int();
    std::vector<FVEC3> nodes;
    char word[kWordSize];
    Word(word);
    // In front of each point stands a word that is only compared with the end word.
    while (std::strcmp(word, "ENDN") != 0) {
        // Leaves the loop instead of the method, so nodes read before the text ran out are still
        // stored.
        if (ListEnded(word, "node")) break;
        const FVEC3 point = Vector();
        // Keeps at most the stated number of nodes: with a count of 2 and three points, the third
        // is read and dropped.
        if (static_cast<int32_t>(nodes.size()) < count) nodes.push_back(point);
        Word(word);
    }
    // The new list replaces the old one. Pointer and count are reset before the early return, so
    // an empty list leaves no dangling pointer behind.
    delete[] m_env.m_legacyNodes;
    m_env.m_legacyNodes = nullptr;
    m_env.m_legacyNodeCount = 0;
    if (nodes.empty()) return;
    MEM_OWNER("EnvTextReader", "CEnvTextReader::ReadLegacyNodes");
    m_env.m_legacyNodes = new FVEC3[nodes.size()];
    std::copy(nodes.begin(), nodes.end(), m_env.m_legacyNodes);
    m_env.m_legacyNodeCount = static_cast<int32_t>(nodes.size());
}

// Steps over a list that has no end word to search for, so the reads must mirror its layout
// exactly: a word, a count, then a number and a name per entry.
void CEnvTextReader::SkipNamedList()
{
    char word[kWordSize];
    Word(word);
    const int32_t count = Int();
    for (int32_t i = 0; i < count && !AtEnd(); ++i) {
        Int();
        char name[kWordSize];
        Name(name, sizeof name);
    }
}

void CEnvTextReader::SkipSection(const char* endWord, const char* report)
{
    DebugMessage("%s", report);
    char word[kWordSize];
    // Reads at least one word and stops behind the end word. The empty word returned at the end of
    // the text also ends the loop.
    do {
        Word(word);
    } while (word[0] != '\0' && std::strcmp(word, endWord) != 0);
}

void CEnvTextReader::DropUnknownLights()
{
    const CLights* lights = m_env.m_lights;
    if (lights == nullptr) return;  // nothing to check against
    for (CEnvInstance* i = m_env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        int32_t kept = 0;
        // Compacts the list in place. kept never exceeds k, so no entry is overwritten before it
        // has been looked at. With lights 3, 9, 5 and no light 9, the result is 3, 5 with a count
        // of 2. The second bound keeps k inside the array even if the stored count is larger.
        for (int32_t k = 0; k < i->activeLightCount && k < kMaxActiveLights; ++k) {
            const uint8_t light = i->activeLights[k];
            const LightRecord* record = lights->GetLight(light);
            // A record that exists but is not marked as in use counts as no light.
            if (record != nullptr && (record->flags & LIGHT_IN_USE) != 0) {
                i->activeLights[kept++] = light;
            } else {
                DebugMessage("Instance \"%s\": active light %d names no light", i->GetName().c_str(), light);
            }
        }
        i->activeLightCount = kept;
    }
}
