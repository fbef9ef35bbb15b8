/*
 * Keeps a fixed pool of lights addressed by slot, copies them to the render device at slot plus
 * base index, and chooses which of them light each object. Lights come from the Add functions, the
 * environment text or the standard set, and later changes edit the record and send it again.
 * Colours are held as given, current and device values; pulses, fades and night vision work on the
 * device values, which are the ones sent. Update runs effects, moves attached lights and derives
 * the scene ambient. For each object, lights are listed, tested against its sphere, ranked and
 * finally disabled, which empties the list for the next object.
 */
#include "render/Lights.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/FastTrig.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "render/ColourFader.h"
#include "render/ColourPulse.h"
#include "render/DebugDraw.h"
#include "render/FastApprox.h"
#include "render/Primitives.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/SceneWorld.h"
#include "render/ScreenEffects.h"
#include "render/TextureManager.h"

namespace {

// One counter shared by every light set. EnableObjectLight stamps it into the record, which tells
// in which frame a light was last listed for an object.
uint32_t g_renderFrame = 0;

plat::ColorValue ToDevice(const CColour& c) { return plat::ColorValue{c.red, c.green, c.blue, c.alpha}; }

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// One token of the environment text: a quoted string or a run of non-blank characters.
bool ReadToken(const char** cursor, char* out, size_t size)
{
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ',') ++p;
    size_t n = 0;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') {
            // Characters that do not fit are dropped but still consumed, so the cursor ends after
            // the whole token and the next field is read from the right place.
            if (n + 1 < size) out[n++] = *p;
            ++p;
        }
        if (*p == '"') ++p;
    } else {
        // A comma is skipped only ahead of a token. Inside an unquoted one it is an ordinary
        // character, so a,b comes back as a single token.
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
            if (n + 1 < size) out[n++] = *p;
            ++p;
        }
    }
    out[n] = 0;
    // An empty quoted string counts as found, because the character before the cursor is then a
    // quote. Trailing blanks at the end of the text move the cursor too, but leave n at 0 and a
    // blank behind it, so they report nothing found.
    const bool found = p != *cursor && (n > 0 || p[-1] == '"');
    *cursor = p;
    return found;
}

int32_t ReadInt(const char** cursor)
{
    // Starts at 0 so that a read which stores nothing yields 0 and not an undefined value.
    int32_t value = 0;
    sscanf1(cursor, "%d", &value);
    return value;
}

float ReadFloat(const char** cursor)
{
    float value = 0.0f;
    sscanf1(cursor, "%f", &value);
    return value;
}

CColour ReadColour(const char** cursor)
{
    CColour c;
    // The four reads are separate statements because each one moves the cursor; their order is the
    // order of the fields in the text.
    c.red = ReadFloat(cursor);
    c.green = ReadFloat(cursor);
    c.blue = ReadFloat(cursor);
    c.alpha = ReadFloat(cursor);
    return c;
}

FVEC3 ReadVector(const char** cursor)
{
    FVEC3 v;
    v.x = ReadFloat(cursor);
    v.y = ReadFloat(cursor);
    v.z = ReadFloat(cursor);
    return v;
}

// Limits how much a light may subtract: -0.8 becomes -0.5, while -0.2 and positive values stay.
// Alpha is not touched. Read applies it to the current and device colours and leaves the given
// ones as they were.
void RaiseNegative(CColour& c)
{
    if (c.red < -0.5f) c.red = -0.5f;
    if (c.green < -0.5f) c.green = -0.5f;
    if (c.blue < -0.5f) c.blue = -0.5f;
}

}  // namespace

uint32_t CLights::GetRenderFrame() { return g_renderFrame; }
void CLights::AdvanceRenderFrame() { ++g_renderFrame; }

CLights::CLights(int capacity, int baseIndex)
{
    if (capacity < 0) capacity = 0;
    if (capacity > 255) capacity = 255;  // slot 255 means "none"
    m_capacity = capacity;
    m_baseIndex = baseIndex;
    if (capacity > 0) {
        MEM_OWNER("Lights", "CLights::CLights");
        m_records = new LightRecord[capacity];
    }
    m_defaultGlowSprite = -1;
    // Clamp uses these two bounds. The lower one is below zero so that lights which take
    // brightness away survive the clamping.
    m_valueMin = -1.0f;
    m_valueMax = 1.0f;
    Reset();
    // After a device reset the device asks its light set to send its lights again.
    if (g_pRenderDevice) {
        // The callback captures nothing and works on the set it is handed, so it holds no pointer
        // to this object that could outlive it.
        g_pRenderDevice->SetLightResender([](CLights* lights) {
            if (lights) lights->ResendAll();
        });
    }
}

CLights::~CLights()
{
    // Has to come first, since it goes through EnableLight and needs the records. After it, the
    // loop turns off whatever is still enabled on the device and frees the effects, and the record
    // array goes last.
    DisableObjectLights();
    for (int slot = 0; slot < m_capacity; ++slot) {
        LightRecord& record = m_records[slot];
        if ((record.flags & LIGHT_IN_USE) && (record.flags & LIGHT_ENABLED)) {
            if (CRenderDevice* device = ReadyRenderDevice()) device->LightEnable(static_cast<uint32_t>(slot + m_baseIndex), 0);
        }
        MEM_OWNER("Lights", "CLights::~CLights");
        delete record.fader;
        MEM_OWNER("Lights", "CLights::~CLights");
        delete record.pulse;
        record.fader = nullptr;
        record.pulse = nullptr;
    }
    // The device's pointer is cleared only when it still names this set, so a set installed in the
    // meantime stays in place.
    if (g_pRenderDevice && g_pRenderDevice->GetLights() == this) g_pRenderDevice->SetLights(nullptr);
    MEM_OWNER("Lights", "CLights::~CLights");
    delete[] m_records;
}

// Overwrites the whole record, including the fader and pulse pointers, so ReleaseEffects must run
// before it or those objects leak. The slot number is written back because other methods find a
// light's slot through its record.
void CLights::ClearRecord(LightRecord& record, int slot)
{
    record = LightRecord{};
    record.slot = static_cast<uint8_t>(slot);
}

// Returns the set to its empty state by releasing effects, blanking the records and forgetting the
// lists and special slots. It works on the records alone and makes no device call. The negative
// m_lastUpdate makes the next Update treat itself as the first one.
void CLights::Reset()
{
    for (int slot = 0; slot < m_capacity; ++slot) {
        ReleaseEffects(slot);
        ClearRecord(m_records[slot], slot);
    }
    m_objectCount = 0;
    m_usedCount = 0;
    m_highestSlot = 0;
    for (LightRecord*& head : m_dynamic) head = nullptr;
    m_sunSlot = m_nightVisionSlot = m_firstSlot = m_flashingSlot = m_nonDirectionalSlot = kNone;
    m_projectedAllowed = 1;
    for (uint8_t& id : m_directionalList) id = kNone;
    for (uint8_t& id : m_pointList) id = kNone;
    m_directionalCount = m_pointCount = 0;
    m_lastUpdate = -1.0f;
}

// Keeps the caller's table pointer, which Read searches later, so the table must live as long as
// it is set here. The default sprite is looked up now and applies to lights added afterwards;
// those already made keep theirs.
void CLights::SetGlowSprites(const KeywordEntry* table)
{
    m_glowSprites = table;
    m_defaultGlowSprite = table ? FindValueByName(table, "IMAGE_GLOW") : -1;
}

CColour CLights::Clamp(const CColour& colour) const
{
    CColour clamped = colour;
    clamped.ClampValue(m_valueMin, m_valueMax);
    return clamped;
}

// The one place where the device colours enter the structure given to the device, so a colour
// change takes effect only after this call. With a bad slot or no ready device it returns an
// error, but the record keeps its values and ResendAll can deliver them later.
int32_t CLights::SendLight(int slot)
{
    if (!Valid(slot)) return plat::GFXERR_INVALIDCALL;
    LightRecord& record = m_records[slot];
    record.light.ambient = ToDevice(record.deviceAmbient);
    record.light.diffuse = ToDevice(record.deviceDiffuse);
    CRenderDevice* device = ReadyRenderDevice();
    return device != nullptr ? device->SetLight(static_cast<uint32_t>(slot + m_baseIndex), record.light)
                             : plat::GFXERR_INVALIDCALL;
}

// Takes the lowest free slot when given kNone, otherwise the slot asked for, even if it is
// occupied. It fills in neutral defaults and sends nothing; the callers complete the record and
// then call SendLight. If the pool is full, slot is still kNone after the search and is returned
// as such.
int CLights::AddLight(uint32_t type, const char* name, int slot)
{
    if (slot == kNone) {
        for (int i = 0; i < m_capacity; ++i) {
            if (!(m_records[i].flags & LIGHT_IN_USE)) {
                slot = i;
                break;
            }
        }
    }
    if (!Valid(slot)) return kNone;
    LightRecord& record = m_records[slot];
    const bool wasInUse = (record.flags & LIGHT_IN_USE) != 0;
    // Must precede ClearRecord, which would overwrite the only pointers to the fader and pulse of
    // a light being replaced.
    ReleaseEffects(slot);
    ClearRecord(record, slot);
    // The hash ignores case. Unnamed lights, such as the dynamic ones, all carry 0.
    record.nameHash = name ? CalcHashNoCase(name) : 0;
    // A new light is switched on but not enabled: LIGHT_ON is the wish, and LIGHT_ENABLED is set
    // only by EnableLight when the light is really put to use.
    record.flags = LIGHT_IN_USE | LIGHT_ON;
    record.glowSize = 100.0f;
    record.beamScale = 1.0f;
    record.light = plat::Light{};
    record.light.type = type;
    record.light.direction = plat::Vector3{0.0f, 0.0f, 1.0f};
    record.light.range = BitsToFloat(0x5F7FFFFF);
    record.light.falloff = 1.0f;
    record.light.attenuation0 = 1.0f;
    record.light.attenuation1 = 0.0f;
    record.light.attenuation2 = BitsToFloat(0x00A00001);
    // Remembers the first light added since Reset. CreateStandardLights takes it as the sun when
    // the data has brought its own lights.
    if (m_firstSlot == kNone) m_firstSlot = static_cast<uint8_t>(slot);
    // A slot given again by the data replaces its light without counting it twice.
    if (!wasInUse) ++m_usedCount;
    // Only grows until the next Reset. Update and DrawConesAndFlares use it to stop their loops
    // early.
    if (slot > m_highestSlot) m_highestSlot = slot;
    return slot;
}

// Fills all three stages of each colour. The given one stays unclamped and feeds the sun colour in
// Update, the current one is what RestoreColours goes back to, and the device one is what is sent.
// With the constructor's bounds a diffuse red of 1.5 is kept as given 1.5 and used as 1.0.
void CLights::StoreColours(LightRecord& record, const CColour& ambient, const CColour& diffuse)
{
    record.givenAmbient = ambient;
    record.givenDiffuse = diffuse;
    record.currentAmbient = record.deviceAmbient = Clamp(ambient);
    record.currentDiffuse = record.deviceDiffuse = Clamp(diffuse);
}

// Stores the position as both local and world, which is right because AddLight has just cleared
// any attachment. Like Aim, it only fills the record and leaves the sending to the caller.
void CLights::Place(LightRecord& record, const FVEC3& position)
{
    record.light.specular = plat::ColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    record.localPosition = position;
    record.light.position = plat::Vector3{position.x, position.y, position.z};
}

void CLights::Aim(LightRecord& record, const FVEC3& angles)
{
    record.localAngles = angles;
    FVEC3 direction;
    AnglesToDirection(angles, direction);
    record.light.direction = plat::Vector3{direction.x, direction.y, direction.z};
}

// At the range the light keeps a sixth of its strength: 1 / (1 + 5 d^2 / r^2).
void CLights::SetRange(LightRecord& record, float range)
{
    record.light.range = range;
    record.light.attenuation0 = 1.0f;
    record.light.attenuation1 = 0.0f;
    // A range of 100 gives 5 / 10000 = 0.0005, so the strength is 1 / 2.25 at a distance of 50 and
    // 1 / 6 at 100. A range of 0 gives no falloff with distance instead of a division by zero.
    record.light.attenuation2 = range != 0.0f ? 5.0f / (range * range) : 0.0f;
}

// Builds the record step by step and sends it once at the end. Returns the slot used, or kNone
// when the slot is bad or none is free; the spot and point versions work the same way.
int CLights::AddDirectionalLight(const FVEC3& position, const FVEC3& angles, const CColour& diffuse,
                                 const CColour& ambient, const char* name, int slot)
{
    slot = AddLight(plat::LIGHT_DIRECTIONAL, name, slot);
    if (slot == kNone) return kNone;
    LightRecord& record = m_records[slot];
    StoreColours(record, ambient, diffuse);
    Place(record, position);
    Aim(record, angles);
    record.glowSprite = m_defaultGlowSprite;
    SendLight(slot);
    return slot;
}

// Takes full cone angles, not half angles. Both are capped at half a turn first and the inner one
// is then held to the outer, so 190 and 200 degrees both end as 180. The cosines are recomputed
// here because they must always match theta and phi.
void CLights::SetSpotRadians(LightRecord& record, float inner, float outer)
{
    if (outer > kPi) outer = kPi;
    if (inner > kPi) inner = kPi;
    if (inner > outer) inner = outer;
    record.light.theta = inner;
    record.light.phi = outer;
    ComputeSpotCosines(record);
}

// Prepares what LightIntensityAt needs to fade between the cones without a division. The angles
// are halved because theta and phi span the whole cone. For 60 and 90 degrees the cosines are
// 0.866 and 0.707, and cosRange is about 6.29. Equal cones leave no band to fade over, so cosRange
// is 0.
void CLights::ComputeSpotCosines(LightRecord& record)
{
    record.cosInner = std::cos(record.light.theta * 0.5f);
    record.cosOuter = std::cos(record.light.phi * 0.5f);
    const float difference = record.cosInner - record.cosOuter;
    record.cosRange = difference != 0.0f ? 1.0f / difference : 0.0f;
    record.phi = record.light.phi;
}

int CLights::AddSpotLight(const FVEC3& position, const FVEC3& angles, const CColour& diffuse, const CColour& ambient,
                          float innerDegrees, float outerDegrees, float range, const char* name, int slot)
{
    slot = AddLight(plat::LIGHT_SPOT, name, slot);
    if (slot == kNone) return kNone;
    LightRecord& record = m_records[slot];
    StoreColours(record, ambient, diffuse);
    Place(record, position);
    Aim(record, angles);
    SetRange(record, range);
    SetSpotRadians(record, innerDegrees * kRenderDegreesToRadians, outerDegrees * kRenderDegreesToRadians);
    record.glowSprite = m_defaultGlowSprite;
    SendLight(slot);
    return slot;
}

int CLights::AddPointLight(const FVEC3& position, const CColour& diffuse, const CColour& ambient, float range,
                           const char* name, int slot)
{
    slot = AddLight(plat::LIGHT_POINT, name, slot);
    if (slot == kNone) return kNone;
    LightRecord& record = m_records[slot];
    StoreColours(record, ambient, diffuse);
    Place(record, position);
    SetRange(record, range);
    record.glowSprite = m_defaultGlowSprite;
    SendLight(slot);
    return slot;
}

// Adds an unnamed light at the head of one of the dynamic lists. The links are pointers into the
// record array, which is allocated once in the constructor, so they stay good while the set lives.
int CLights::AddDynamicLight(int list, uint32_t type)
{
    if (list < 0 || list >= kDynamicLists || m_usedCount >= m_capacity) return kNone;
    const int slot = AddLight(type, nullptr, kNone);
    if (slot == kNone) return kNone;
    LightRecord& record = m_records[slot];
    // The light starts switched off. It must be turned on with SetSwitchedOn before
    // SelectObjectLights will consider it.
    record.flags = (record.flags & ~LIGHT_ON) | LIGHT_DYNAMIC | LIGHT_PROGRAM;
    record.next = m_dynamic[list];
    m_dynamic[list] = &record;
    SendLight(slot);
    return slot;
}

// Frees the dynamic lights that are not marked LIGHT_KEEP and relinks the rest. Each kept light is
// pushed on the front of the new list, so the order is reversed: A, B, C without B becomes C, A.
void CLights::CleanDynamicLists()
{
    for (LightRecord*& head : m_dynamic) {
        LightRecord* kept = nullptr;
        LightRecord* light = head;
        while (light) {
            // Read before the link is changed, since both branches overwrite it.
            LightRecord* next = light->next;
            if (light->flags & LIGHT_KEEP) {
                light->next = kept;
                kept = light;
            } else {
                // The enabled flag has to be looked at before the flags are wiped. Wiping them
                // also clears LIGHT_IN_USE, which is what hands the slot back to AddLight.
                if (light->flags & LIGHT_ENABLED) EnableLight(light->slot, 0);
                light->flags = 0;
                light->next = nullptr;
                if (m_usedCount > 0) --m_usedCount;
            }
            light = next;
        }
        head = kept;
    }
}

// Meant to run after Read, because a pool that already holds lights makes the first of them the
// sun. Only an empty pool gets a white default sun, with a fader and pulse of its own. The three
// helper lights are added in either case, as far as slots are free.
void CLights::CreateStandardLights()
{
    const CColour white(1.0f, 1.0f, 1.0f, 1.0f), grey(0.5f, 0.5f, 0.5f, 1.0f), black(0.0f, 0.0f, 0.0f, 0.0f);
    const FVEC3 zero{};
    if (m_usedCount == 0) {
        m_sunSlot = static_cast<uint8_t>(AddDirectionalLight(zero, zero, white, grey, "Sun", kNone));
        if (m_sunSlot != kNone) AllocateEffects(m_sunSlot);
    } else {
        m_sunSlot = m_firstSlot;
    }
    // Black until SetDiffuse or SetAmbient gives it a colour. The position, cone and range passed
    // here are only starting values, which UpdateNightVision replaces on each Update.
    m_nightVisionSlot =
        static_cast<uint8_t>(AddSpotLight(zero, zero, black, black, 100.0f, 110.0f, 4000.0f, "NightVision", kNone));
    if (m_nightVisionSlot != kNone) m_records[m_nightVisionSlot].flags |= LIGHT_PROGRAM;
    m_flashingSlot = static_cast<uint8_t>(
        AddDirectionalLight(zero, zero, CColour(1.0f, 1.0f, 0.0f, 1.0f), black, "FlashingLight", kNone));
    if (m_flashingSlot != kNone) m_records[m_flashingSlot].flags |= LIGHT_PROGRAM;
    // Has no diffuse part. Update sets its ambient to the scene's, so it gives an even light that
    // follows the sun.
    m_nonDirectionalSlot = static_cast<uint8_t>(
        AddDirectionalLight(zero, zero, CColour(0.0f, 0.0f, 0.0f, 1.0f), grey, "NonDirLight", kNone));
    if (m_nonDirectionalSlot != kNone) m_records[m_nonDirectionalSlot].flags |= LIGHT_PROGRAM;
}

// Reads lights until ENDL and returns 1, or returns 0 if the text runs out first; lights read up
// to then stay. Which fields exist depends on the version, and each one must be read in file
// order, even when its value is not used, or the following fields shift.
int CLights::Read(const char** cursor, int version)
{
    m_version = version;
    char word[64];
    while (true) {
        if (!ReadToken(cursor, word, sizeof word)) {
            DebugMessage("Light section ends without ENDL");
            return 0;
        }
        if (std::strcmp(word, "ENDL") == 0) return 1;
        uint32_t type;
        const char* nameFormat;
        if (std::strcmp(word, "DLGT") == 0) {
            type = plat::LIGHT_DIRECTIONAL;
            nameFormat = "DirLight%d";
        } else if (std::strcmp(word, "SLGT") == 0) {
            type = plat::LIGHT_SPOT;
            nameFormat = "SpotLight%d";
        } else if (std::strcmp(word, "PLGT") == 0) {
            type = plat::LIGHT_POINT;
            nameFormat = "PointLight%d";
        } else {
            // An unknown word is passed over one token at a time until a known keyword or ENDL
            // turns up.
            continue;
        }
        const int slot = ReadInt(cursor);
        char name[256];
        if (version < 29) {
            // These versions carry no name in the text, so one is built from the kind and slot: a
            // DLGT in slot 3 becomes DirLight3.
            std::snprintf(name, sizeof name, nameFormat, slot);
        } else {
            ReadToken(cursor, name, sizeof name);
        }
        uint32_t flags = 0;
        if (version > 29) flags = static_cast<uint32_t>(ReadInt(cursor));
        const CColour ambient = ReadColour(cursor);
        const CColour diffuse = ReadColour(cursor);
        FVEC3 angles{};
        if (type != plat::LIGHT_POINT) angles = ReadVector(cursor);
        const FVEC3 position = ReadVector(cursor);
        float inner = 0.0f, outer = 0.0f;
        if (type == plat::LIGHT_SPOT) {
            inner = ReadFloat(cursor);
            outer = ReadFloat(cursor);
        }
        // This default stands for directional lights and for spot lights up to version 27, which
        // have no range in the text.
        float range = 2000.0f;
        if (type == plat::LIGHT_POINT || (type == plat::LIGHT_SPOT && version > 27)) range = ReadFloat(cursor);
        float onTime = 0.0f, offTime = 0.0f;
        if (flags & LIGHT_TIMED) {
            onTime = ReadFloat(cursor);
            offTime = ReadFloat(cursor);
        }
        char instanceName[256] = {};
        if (flags & LIGHT_ATTACHED) {
            // The number is not used, but it stands before the instance name and has to be
            // consumed to reach it.
            ReadInt(cursor);
            ReadToken(cursor, instanceName, sizeof instanceName);
        }
        int glowOn = 0;
        // Up to version 29 the glow switch is a field of its own. From version 30 the light has a
        // flags field instead, so the glow arrives with the other flags further down.
        if (version <= 29) glowOn = ReadInt(cursor) != 0;
        const float glowSize = ReadFloat(cursor);
        int glowSprite = m_defaultGlowSprite;
        if (version >= 31) {
            char spriteName[128];
            ReadToken(cursor, spriteName, sizeof spriteName);
            const int found = m_glowSprites ? FindValueByName(m_glowSprites, spriteName) : -1;
            // An unknown sprite name is reported and the light keeps the default glow sprite.
            if (found < 0) {
                DebugMessage("Light %s: unknown glow sprite \"%s\"", name, spriteName);
            } else {
                glowSprite = found;
            }
        }
        bool attenuationGiven = false;
        float constant = 1.0f, linear = 0.0f, quadratic = 0.0f;
        if (version >= 60) {
            attenuationGiven = true;
            constant = ReadFloat(cursor);
            linear = ReadFloat(cursor);
            quadratic = ReadFloat(cursor);
            if (constant < 0.0f) constant = 0.0f;
            if (linear < 0.0f) linear = 0.0f;
            if (quadratic < 0.0f) quadratic = 0.0f;
            // The text gives the terms relative to the range, so they are divided down to plain
            // distance. With a range of 200, a linear 1 becomes 0.005 and a quadratic 5 becomes
            // 0.000125; at distance 200 they contribute 1 and 5 again. With range 0 they are taken
            // as they are.
            if (range != 0.0f) {
                linear /= range;
                quadratic /= range * range;
            }
        }
        char textureName[256] = {};
        if ((flags & LIGHT_PROJECTS) && version >= 60) ReadToken(cursor, textureName, sizeof textureName);

        if (type == plat::LIGHT_SPOT) {
            // The order matters: the outer angle is capped first, the inner one is kept 10 degrees
            // inside it, and then raised to a small positive minimum. 100 and 120 degrees become
            // 80 and 90; 4 and 5 become 0.1 and 5.
            if (outer > 90.0f) outer = 90.0f;
            if (inner > outer - 10.0f) inner = outer - 10.0f;
            if (inner < 0.1f) inner = 0.1f;
        }
        // Checked only now, when all fields of the light have been read, so that skipping it
        // leaves the cursor at the next keyword.
        if (!Valid(slot)) {
            DebugMessage("Light %s: slot %d is outside the %d slots; the light is left out", name, slot, m_capacity);
            continue;
        }
        int made;
        if (type == plat::LIGHT_DIRECTIONAL) {
            made = AddDirectionalLight(position, angles, diffuse, ambient, name, slot);
        } else if (type == plat::LIGHT_SPOT) {
            made = AddSpotLight(position, angles, diffuse, ambient, inner, outer, range, name, slot);
        } else {
            made = AddPointLight(position, diffuse, ambient, range, name, slot);
        }
        if (made == kNone) continue;
        LightRecord& record = m_records[made];
        // SetGlow would clear LIGHT_GLOW for a zero switch, so it is used only where the text had
        // that switch. Later versions store the size alone and get the flag with the others below.
        if (version <= 29) {
            SetGlow(made, glowOn, glowSize);
        } else {
            record.glowSize = glowSize;
        }
        record.glowSprite = glowSprite;
        // Added to the present flags rather than assigned, because AddLight has already set
        // LIGHT_IN_USE and LIGHT_ON.
        record.flags |= flags;
        record.onTime = onTime;
        record.offTime = offTime;
        // Replaces the falloff that the Add function derived from the range alone.
        if (attenuationGiven) {
            record.light.attenuation0 = constant;
            record.light.attenuation1 = linear;
            record.light.attenuation2 = quadratic;
        }
        if (textureName[0] && m_textures) {
            record.projectedTexture = m_textures->AddTexture(textureName, 0);
            // A light that projects a texture gets a constant attenuation, whatever the text or
            // the range asked for.
            record.light.attenuation0 = 1.0f;
            record.light.attenuation1 = 0.0f;
            record.light.attenuation2 = 0.0f;
        }
        // Runs before the attachment, while record.matrix is still null, so the text's position
        // and angles are stored unchanged as the local ones. Once the light is attached, Update
        // takes them as relative to the instance.
        SetDevicePosition(made, position);
        SetDirection(made, angles);
        if (record.flags & LIGHT_NEGATIVE_AMBIENT) {
            RaiseNegative(record.currentAmbient);
            RaiseNegative(record.deviceAmbient);
        }
        if (record.flags & LIGHT_NEGATIVE_DIFFUSE) {
            RaiseNegative(record.currentDiffuse);
            RaiseNegative(record.deviceDiffuse);
        }
        ComputeSpotCosines(record);
        if (record.flags & LIGHT_ATTACHED) {
            CEnvInstance* instance = GetSceneWorld()->FindInstance(instanceName);
            if (instance) {
                AttachToInstance(made, instance);
            } else {
                // Left unattached: it stays where the file put it.
                DebugMessage("Light %s: no instance \"%s\" to attach to", name, instanceName);
                record.flags &= ~LIGHT_ATTACHED;
            }
        }
        // Such a spot light is also switched off here and waits for SetSwitchedOn; other kinds
        // keep LIGHT_ON.
        if (type == plat::LIGHT_SPOT && (record.flags & LIGHT_STARTS_OFF)) record.flags &= ~LIGHT_ON;
        // The Add function has sent the light already, but its attenuation and colours may have
        // changed since.
        SendLight(made);
    }
}

// Keeps a pointer to the instance's matrix instead of a copy, which is how Update follows its
// movement. The matrix must therefore outlive the attachment; passing null ends it. The stored
// local position and angles are left alone.
void CLights::AttachToInstance(int slot, CEnvInstance* instance)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    record.instance = instance;
    record.matrix = instance ? GetSceneWorld()->GetInstanceMatrix(instance) : nullptr;
    if (record.matrix) {
        record.flags |= LIGHT_ATTACHED;
    } else {
        record.flags &= ~LIGHT_ATTACHED;
    }
}

void CLights::SetColours(int slot, const CColour& ambient, const CColour& diffuse, float fadeSeconds)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    if (fadeSeconds != 0.0f && record.fader) {
        // The fader is given the address of the device colour inside the record. From then on
        // Update steps it and sends the light until the fader reports that it has finished.
        record.fader->Start(diffuse, &record.deviceDiffuse, fadeSeconds);
        record.flags |= LIGHT_FADING;
        return;
    }
    StoreColours(record, ambient, diffuse);
    SendLight(slot);
}

void CLights::SetDiffuse(int slot, const CColour& colour, float fadeSeconds)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    record.givenDiffuse = colour;
    // Without a fader from AllocateEffects, or with a time of 0, the colour changes at once.
    if (fadeSeconds != 0.0f && record.fader) {
        record.fader->Start(colour, &record.deviceDiffuse, fadeSeconds);
        record.flags |= LIGHT_FADING;
        return;
    }
    // The night vision light is exempt from the clamp, so its colour may go beyond the bounds that
    // hold for the others.
    record.currentDiffuse = record.deviceDiffuse = slot == m_nightVisionSlot ? colour : Clamp(colour);
    SendLight(slot);
}

void CLights::SetAmbient(int slot, const CColour& colour)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    record.givenAmbient = colour;
    record.currentAmbient = record.deviceAmbient = slot == m_nightVisionSlot ? colour : Clamp(colour);
    SendLight(slot);
}

// Takes a position local to the instance when the light is attached, otherwise a world position.
// Update calls it with the stored local position to carry the light along with its instance.
void CLights::SetPosition(int slot, const FVEC3& local)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    record.localPosition = local;
    FVEC3 world = local;
    if ((record.flags & LIGHT_ATTACHED) && record.matrix) record.matrix->TransformPoint(local, world);
    record.light.position = plat::Vector3{world.x, world.y, world.z};
    SendLight(slot);
}

void CLights::SetDirection(int slot, const FVEC3& localAngles)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    record.localAngles = localAngles;
    FVEC3 direction, world;
    AnglesToDirection(localAngles, direction);
    world = direction;
    // A direction has no place in space, so it goes through TransformNormal and not TransformPoint
    // as a position does.
    if ((record.flags & LIGHT_ATTACHED) && record.matrix) record.matrix->TransformNormal(direction, world);
    record.light.direction = plat::Vector3{world.x, world.y, world.z};
    SendLight(slot);
}

// The counterpart of SetPosition: the world position is given and the local one is worked out
// through the inverse matrix. Without that step the next Update would move an attached light
// somewhere else. If there is no inverse, the world position is stored as the local one.
void CLights::SetDevicePosition(int slot, const FVEC3& world)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    record.light.position = plat::Vector3{world.x, world.y, world.z};
    record.localPosition = world;
    _MATRIX inverse;
    if ((record.flags & LIGHT_ATTACHED) && record.matrix && record.matrix->GetInverse(inverse)) {
        inverse.TransformPoint(world, record.localPosition);
    }
    SendLight(slot);
}

// Stretches the falloff curve with the range, so the strength at the new range equals that at the
// old one. Going from 100 to 200 turns a quadratic term of 0.0005 into 0.000125, which is still 1
// / 6 at the range if the constant is 1. A range of 0 is ignored.
void CLights::SetRange(int slot, float range)
{
    if (!Valid(slot) || range == 0.0f) return;
    plat::Light& light = m_records[slot].light;
    const float old = light.range;
    light.attenuation1 = light.attenuation1 * old / range;
    light.attenuation2 = light.attenuation2 * old * old / (range * range);
    light.range = range;
    SendLight(slot);
}

// The linear and quadratic terms are the amounts they add at the range itself, not per unit of
// distance. The constant term is left unchanged.
void CLights::SetRangeAttenuation(int slot, float range, float linear, float quadratic)
{
    if (!Valid(slot) || range == 0.0f) return;
    plat::Light& light = m_records[slot].light;
    light.range = range;
    light.attenuation1 = linear / range;
    light.attenuation2 = quadratic / (range * range);
    SendLight(slot);
}

void CLights::SetSpotAngles(int slot, float innerDegrees, float outerDegrees)
{
    if (!Valid(slot)) return;
    SetSpotRadians(m_records[slot], innerDegrees * kRenderDegreesToRadians, outerDegrees * kRenderDegreesToRadians);
    SendLight(slot);
}

// Stores the page without releasing the previous one. The flag set along with it makes EnableLight
// keep the ordinary device light off while projection is allowed.
void CLights::SetProjectedTexture(int slot, CTexturePage* page)
{
    if (!Valid(slot)) return;
    m_records[slot].projectedTexture = page;
    if (page) {
        m_records[slot].flags |= LIGHT_PROJECTS;
    } else {
        m_records[slot].flags &= ~LIGHT_PROJECTS;
    }
}

void CLights::SetScale(int slot, float beamScale)
{
    if (Valid(slot)) m_records[slot].beamScale = beamScale;
}

// Turning the glow on resets its level for each viewport. EnableGlow switches the flag without
// touching size or levels, and returns the earlier state so a caller can put it back.
void CLights::SetGlow(int slot, int on, float size)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    record.glowSize = size;
    if (on) {
        record.flags |= LIGHT_GLOW;
        for (float& level : record.glowLevel) level = 0.0f;
    } else {
        record.flags &= ~LIGHT_GLOW;
    }
}

int CLights::EnableGlow(int slot, int on)
{
    if (!Valid(slot)) return 0;
    const int previous = (m_records[slot].flags & LIGHT_GLOW) ? 1 : 0;
    if (on) {
        m_records[slot].flags |= LIGHT_GLOW;
    } else {
        m_records[slot].flags &= ~LIGHT_GLOW;
    }
    return previous;
}

// Changes only the flag. The device follows at the next EnableLight, which refuses a light that is
// switched off.
void CLights::SetSwitchedOn(int slot, int on)
{
    if (!Valid(slot)) return;
    if (on) {
        m_records[slot].flags |= LIGHT_ON;
    } else {
        m_records[slot].flags &= ~LIGHT_ON;
    }
}

int CLights::IsSwitchedOn(int slot) const { return Valid(slot) && (m_records[slot].flags & LIGHT_ON) ? 1 : 0; }

// Fades and pulses work only for lights that have been through here. A second call keeps the
// existing objects and whatever they are doing.
void CLights::AllocateEffects(int slot)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    if (!record.fader) {
        MEM_OWNER("Lights", "CLights::AllocateEffects");
        record.fader = new CColourFader;
    }
    if (!record.pulse) {
        MEM_OWNER("Lights", "CLights::AllocateEffects");
        record.pulse = new CColourPulse;
    }
    record.flags |= LIGHT_HAS_FADER | LIGHT_HAS_PULSE;
}

void CLights::ReleaseEffects(int slot)
{
    if (!Valid(slot)) return;
    LightRecord& record = m_records[slot];
    if (record.fader) {
        MEM_OWNER("Lights", "CLights::ReleaseEffects");
        delete record.fader;
        record.fader = nullptr;
    }
    if (record.pulse) {
        MEM_OWNER("Lights", "CLights::ReleaseEffects");
        delete record.pulse;
        record.pulse = nullptr;
    }
    // The running flags go together with the objects. The device colours stay where the effect
    // left them until RestoreColours or a setter changes them.
    record.flags &= ~(LIGHT_HAS_FADER | LIGHT_HAS_PULSE | LIGHT_FADING | LIGHT_PULSING);
}

void CLights::StartPulse(int slot, float interval, float activeLength, float pauseLength, const CColour* first,
                         const CColour* second)
{
    if (!Valid(slot)) return;
    // Done first so that a pulse already running does not supply its momentary colour as the
    // default for the new one.
    RestoreColours(slot);
    LightRecord& record = m_records[slot];
    if (!record.pulse) return;
    record.pulse->Init(first ? *first : record.deviceDiffuse, second ? *second : record.deviceAmbient, interval,
                       activeLength, pauseLength, 5);
    record.flags |= LIGHT_PULSING;
}

void CLights::StopPulse(int slot)
{
    if (!Valid(slot)) return;
    RestoreColours(slot);
    m_records[slot].flags &= ~LIGHT_PULSING;
}

// Undoes whatever pulses or night vision did to the device colours, by copying the current ones
// back and sending them.
int32_t CLights::RestoreColours(int slot)
{
    if (!Valid(slot)) return plat::GFXERR_INVALIDCALL;
    LightRecord& record = m_records[slot];
    record.deviceAmbient = record.currentAmbient;
    record.deviceDiffuse = record.currentDiffuse;
    return SendLight(slot);
}

// Turns each light into its grey level shown in green: 0.9, 0.6, 0.3 becomes 0, 0.6, 0. Only the
// device colours change, so RestoreAllColours brings the real ones back.
void CLights::NightVisionColours()
{
    for (int slot = 0; slot < m_capacity; ++slot) {
        LightRecord& record = m_records[slot];
        if (!(record.flags & LIGHT_IN_USE)) continue;
        const CColour& a = record.currentAmbient;
        const CColour& d = record.currentDiffuse;
        record.deviceAmbient = CColour(0.0f, (a.red + a.green + a.blue) / 3.0f, 0.0f, a.alpha);
        record.deviceDiffuse = CColour(0.0f, (d.red + d.green + d.blue) / 3.0f, 0.0f, d.alpha);
        SendLight(slot);
    }
}

void CLights::RestoreAllColours()
{
    for (int slot = 0; slot < m_capacity; ++slot) {
        if (m_records[slot].flags & LIGHT_IN_USE) RestoreColours(slot);
    }
}

void CLights::ResendAll()
{
    for (int slot = 0; slot < m_capacity; ++slot) {
        if (m_records[slot].flags & LIGHT_IN_USE) SendLight(slot);
    }
}

LightRecord* CLights::GetLight(int slot) { return Valid(slot) ? &m_records[slot] : nullptr; }
const LightRecord* CLights::GetLight(int slot) const { return Valid(slot) ? &m_records[slot] : nullptr; }

// Returns the lowest matching slot when names repeat. A miss is -1 here, not kNone as in the Add
// functions.
int CLights::FindLight(uint32_t nameHash) const
{
    for (int slot = 0; slot < m_capacity; ++slot) {
        if ((m_records[slot].flags & LIGHT_IN_USE) && m_records[slot].nameHash == nameHash) return slot;
    }
    return -1;
}

FVEC3 CLights::GetAngles(int slot) const { return Valid(slot) ? m_records[slot].localAngles : FVEC3{}; }

// The stored angles of an attached light are relative to its instance, so world angles are worked
// back from the direction last sent. For other lights the stored angles are already the world
// ones.
FVEC3 CLights::GetDirectionAngles(int slot) const
{
    if (!Valid(slot)) return FVEC3{};
    const LightRecord& record = m_records[slot];
    if (!(record.flags & LIGHT_ATTACHED)) return record.localAngles;
    FVEC3 angles;
    DirectionToAngles(FVEC3{record.light.direction.x, record.light.direction.y, record.light.direction.z}, angles);
    return angles;
}

CColour CLights::GetAmbient(int slot) const { return Valid(slot) ? m_records[slot].deviceAmbient : CColour(); }

// Maintains two short lists, three directional lights and four of the other kinds, packed without
// gaps. A light already listed is not added twice, and one that finds its list full is left out.
// Removing closes the gap: 2, 5, 7 without 5 becomes 2, 7 and an empty place.
void CLights::ShaderListUpdate(const LightRecord& record, int on)
{
    const bool directional = record.light.type == plat::LIGHT_DIRECTIONAL;
    uint8_t* list = directional ? m_directionalList : m_pointList;
    int& count = directional ? m_directionalCount : m_pointCount;
    const int places = directional ? 3 : 4;
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (list[i] == record.slot) found = i;
    }
    if (on) {
        if (found < 0 && count < places) list[count++] = record.slot;
    } else if (found >= 0) {
        for (int i = found; i + 1 < count; ++i) list[i] = list[i + 1];
        list[--count] = kNone;
    }
}

// Changes the shader list and the device light together, so the two agree. The list is updated
// even when no device is ready.
void CLights::DeviceEnable(LightRecord& record, int on)
{
    ShaderListUpdate(record, on);
    if (CRenderDevice* device = ReadyRenderDevice()) device->LightEnable(static_cast<uint32_t>(record.slot + m_baseIndex), on);
}

// Separates two states: LIGHT_ENABLED says the light takes part, while the return value says
// whether the device light is on. A slot not in use or a light switched off gets neither.
int CLights::EnableLight(int slot, int on)
{
    if (!Valid(slot)) return 0;
    LightRecord& record = m_records[slot];
    if (!(record.flags & LIGHT_IN_USE)) on = 0;
    if ((record.flags & LIGHT_ON) && on) {
        record.flags |= LIGHT_ENABLED;
    } else {
        record.flags &= ~(LIGHT_ENABLED | LIGHT_AWAITS_RANGE_TEST);
        on = 0;
    }
    // The flag stays set although the device light is off, because AddProjectors and
    // RankObjectLights look for LIGHT_ENABLED in such lights.
    if ((record.flags & LIGHT_STARTS_OFF) || ((record.flags & LIGHT_PROJECTS) && m_projectedAllowed)) on = 0;
    DeviceEnable(record, on);
    return on;
}

// Adds a light to the current object's list, at most kObjectLights of them and each one once. A
// light that cannot be enabled is not listed.
void CLights::EnableObjectLight(int slot)
{
    if (!Valid(slot) || m_objectCount >= kObjectLights) return;
    EnableLight(slot, 1);
    LightRecord& record = m_records[slot];
    if (!(record.flags & LIGHT_ENABLED)) return;
    for (int i = 0; i < m_objectCount; ++i) {
        if (m_objectLights[i] == slot) return;
    }
    m_objectLights[m_objectCount++] = static_cast<uint8_t>(slot);
    record.objectFrame = g_renderFrame;
    // An attached light moves, so whether it reaches the object is not settled yet. Its device
    // light is held off until SelectObjectLights has tested it and ReenableObjectLights turns it
    // on.
    if (record.flags & LIGHT_ATTACHED) {
        if (CRenderDevice* device = ReadyRenderDevice()) device->LightEnable(static_cast<uint32_t>(slot + m_baseIndex), 0);
        record.flags |= LIGHT_AWAITS_RANGE_TEST;
    }
}

// Ends the lighting of one object. Without it the lights would stay in the list, use up places and
// shine on the next object.
void CLights::DisableObjectLights()
{
    for (int i = 0; i < m_objectCount; ++i) EnableLight(m_objectLights[i], 0);
    m_objectCount = 0;
}

// Tells whether a light can touch the sphere. Directional lights always do. For a spot light this
// tests the cone's shape and not its range, which LightIntensityAt takes into account.
int CLights::Influences(int slot, const BSPHERE& sphere) const
{
    if (!Valid(slot)) return 0;
    const LightRecord& record = m_records[slot];
    const FVEC3 position{record.light.position.x, record.light.position.y, record.light.position.z};
    if (record.light.type == plat::LIGHT_POINT) {
        const float reach = record.light.range + sphere.radius;
        // Compares squares to avoid a root: with a range of 100 and a radius of 10, centres up to
        // 110 away pass. The small constant absorbs rounding at the edge.
        return reach * reach + 0.0001f >= Vec3LengthSq(Vec3Sub(sphere.centre, position)) ? 1 : 0;
    }
    if (record.light.type != plat::LIGHT_SPOT) return 1;
    const FVEC3 d{record.light.direction.x, record.light.direction.y, record.light.direction.z};
    const float s = FastSin(record.light.phi * 0.5f);
    const float c = FastCos(record.light.phi * 0.5f);
    if (s == 0.0f) return 0;
    // Moving the tip backwards along the axis widens the cone by the sphere's radius, so the
    // centre can be tested as a point. For a 90 degree cone and a radius of 10 the tip moves back
    // 10 / 0.707, about 14.1. An opening of zero was turned away above, as it would divide by
    // zero.
    const FVEC3 apex = Vec3Sub(position, Vec3Scale(d, sphere.radius / s));
    const FVEC3 v = Vec3Sub(sphere.centre, apex);
    const float dv = Vec3Dot(d, v);
    // The centre must lie ahead of the moved tip and within the half angle. The sign is checked
    // first because the squared comparison would also accept the mirrored cone behind it.
    if (dv <= 0.0f || dv * dv < c * c * Vec3LengthSq(v)) return 0;
    const FVEC3 w = Vec3Sub(sphere.centre, position);
    const float n = -Vec3Dot(d, w);
    // The moved tip lets in some spheres behind the light. If the centre lies in the region where
    // the light's own position is the nearest point of the cone, only a sphere that contains that
    // position counts.
    if (n > 0.0f && n * n >= s * s * Vec3LengthSq(w)) {
        return Vec3LengthSq(w) <= sphere.radius * sphere.radius ? 1 : 0;
    }
    return 1;
}

// Estimates how strongly a light reaches a sphere, from 0 to 1, without its colour. RankLights
// multiplies this by the colour to compare lights.
float LightIntensityAt(const BSPHERE& sphere, const LightRecord* light)
{
    if (!light || (light->flags & LIGHT_NO_ESTIMATE)) return 0.0f;
    if (light->light.type == plat::LIGHT_DIRECTIONAL) return 1.0f;
    const FVEC3 position{light->light.position.x, light->light.position.y, light->light.position.z};
    const float d = Vec3Length(Vec3Sub(position, sphere.centre));
    // Distance to the nearest point of the sphere, 0 when the light is inside it. The range is
    // tested against this, so a large sphere is lit when only its edge is in reach.
    float e = d - sphere.radius;
    if (e < 0.0f) e = 0.0f;
    if (e > light->light.range) return 0.0f;
    const plat::Light& l = light->light;
    auto falloff = [&](float x) {
        const float denominator = l.attenuation2 * x * x + l.attenuation1 * x + l.attenuation0;
        // A denominator of zero or less would give an infinite or negative strength, so it counts
        // as full strength.
        return denominator > 0.0f ? FastReciprocal(denominator) : 1.0f;
    };
    float intensity;
    if (l.type == plat::LIGHT_POINT) {
        // Measures from halfway between the nearest point and the centre: at distance 100 with
        // radius 20, that is 0.5 * 80 + 0.5 * 100 = 90.
        intensity = falloff(0.5f * e + 0.5f * d);
    } else {
        // The angle between the spot axis and the direction to the sphere, less the sphere's
        // angular radius: the cosine of the nearest point of the sphere to the axis.
        const FVEC3 axis{l.direction.x, l.direction.y, l.direction.z};
        float cosine = 1.0f;
        if (d > 0.0f) {
            const float toCentre = Vec3Dot(axis, Vec3Sub(sphere.centre, position)) / d;
            // Rounding can push the quotient slightly past 1, where acos would give NaN.
            float angle = std::acos(toCentre < -1.0f ? -1.0f : (toCentre > 1.0f ? 1.0f : toCentre));
            angle -= std::atan2(sphere.radius, d);
            if (angle < 0.0f) angle = 0.0f;
            cosine = std::cos(angle);
        }
        if (cosine < light->cosOuter) return 0.0f;
        intensity = falloff(d);
        // Fades between the cones in terms of the cosine. With cosines of 0.866 and 0.707, a value
        // of 0.787 is about halfway and keeps about half the strength.
        if (cosine < light->cosInner) intensity *= (cosine - light->cosOuter) * light->cosRange;
    }
    return Clamp01(intensity);
}

// Settles which lights reach the object, after the caller has listed its fixed ones. Lights that
// wait for the range test lose that mark when they miss the sphere, which makes
// ReenableObjectLights pass them over. The dynamic lights that reach the sphere then fill the
// remaining places.
void CLights::SelectObjectLights(const BSPHERE& sphere)
{
    for (int i = 0; i < m_objectCount; ++i) {
        LightRecord& record = m_records[m_objectLights[i]];
        if (!(record.flags & LIGHT_AWAITS_RANGE_TEST)) continue;
        if ((record.light.type == plat::LIGHT_POINT || record.light.type == plat::LIGHT_SPOT) &&
            !Influences(record.slot, sphere)) {
            record.flags &= ~LIGHT_AWAITS_RANGE_TEST;
        }
    }
    if (m_objectCount > kObjectLights - 1) return;
    for (LightRecord* head : m_dynamic) {
        for (LightRecord* light = head; light; light = light->next) {
            // Places go in list order, and new lights are put at the head, so within a list the
            // latest ones win when space runs short.
            if (m_objectCount >= kObjectLights) return;
            if ((light->flags & LIGHT_ON) && Influences(light->slot, sphere)) EnableObjectLight(light->slot);
        }
    }
}

namespace lights {

// Ranks the listed lights that pass the filter: the five strongest, weakest first, and the sum of
// every counted light; with none listed, the scene's ambient light.
template <typename Counts>
float RankLights(const LightRecord* records, const uint8_t* list, int count, const CColour& sceneAmbient,
                 int projectedAllowed, const BSPHERE& sphere, uint8_t ids[CLights::kRankedLights],
                 float intensities[CLights::kRankedLights], int* firstSlot, Counts counts)
{
    for (int i = 0; i < CLights::kRankedLights; ++i) {
        intensities[i] = 0.0f;
        ids[i] = CLights::kNone;
    }
    if (firstSlot) *firstSlot = 0;
    // Two thirds of the sum, so a scene ambient of 0.5 in each channel gives 1.0.
    if (count == 0) return (sceneAmbient.red + sceneAmbient.green + sceneAmbient.blue) * (2.0f / 3.0f);
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        const LightRecord& record = records[list[i]];
        // Reports that slot 0 is in the list, whether or not it passes the filter that follows.
        if (record.slot == 0 && firstSlot) *firstSlot = 1;
        if (!counts(record) || (record.flags & LIGHT_UNRANKED)) continue;
        const CColour& d = record.deviceDiffuse;
        const CColour& a = record.deviceAmbient;
        // The strength times the colours' sum over 3. White diffuse with 0.5 grey ambient at half
        // strength gives 0.5 * 4.5 / 3 = 0.75. Negative lights give a negative value, which lowers
        // the sum.
        const float c = LightIntensityAt(sphere, &record) *
                        (d.red + d.green + d.blue + a.red + a.green + a.blue) * (1.0f / 3.0f);
        sum += c;
        // Projecting lights add to the sum but take no rank while projection is allowed.
        if (projectedAllowed && (record.flags & LIGHT_PROJECTS)) continue;
        const float magnitude = std::fabs(c);
        // Place 0 holds the weakest, so this one comparison rejects anything that cannot enter.
        // Ranking uses the size without the sign, so a strong negative light ranks as high as a
        // positive one, and a light that adds 0 never gets in.
        if (magnitude <= intensities[0]) continue;
        int k = 0;
        // Weaker entries move down one place, pushing out the weakest. Adding 0.6 to 0, 0, 0.2,
        // 0.5, 0.9 gives 0, 0.2, 0.5, 0.6, 0.9.
        while (k + 1 < CLights::kRankedLights && intensities[k + 1] < magnitude) {
            intensities[k] = intensities[k + 1];
            ids[k] = ids[k + 1];
            ++k;
        }
        intensities[k] = magnitude;
        ids[k] = record.slot;
    }
    return sum;
}

}  // namespace lights

float CLights::RankObjectLights(const BSPHERE& sphere, uint8_t ids[kRankedLights], float intensities[kRankedLights],
                                int* firstSlot)
{
    return lights::RankLights(m_records, m_objectLights, m_objectCount, m_sceneAmbient, m_projectedAllowed, sphere, ids,
                              intensities, firstSlot, [](const LightRecord& record) {
                                  // Includes lights whose device light is still held back for the
                                  // range test.
                                  return (record.flags & (LIGHT_ENABLED | LIGHT_AWAITS_RANGE_TEST)) != 0;
                              });
}

// Answers what RankObjectLights would, but builds a list of its own, so the object list, the flags
// and the device stay as they are. It can therefore be asked between draws.
float CLights::MeasureLightAt(const BSPHERE& sphere, const uint8_t* given, int givenCount, bool dynamics,
                              uint8_t ids[kRankedLights], float intensities[kRankedLights], int* firstSlot) const
{
    // The list a draw would rank: a light joins it only when enabling it would switch it on (in use
    // and on), so that with every light off the instance gets the scene's ambient, as a draw does.
    uint8_t list[kObjectLights];
    int count = 0;
    auto add = [&](int slot) {
        if (!Valid(slot) || count >= kObjectLights) return;
        if ((m_records[slot].flags & (LIGHT_IN_USE | LIGHT_ON)) != (LIGHT_IN_USE | LIGHT_ON)) return;
        for (int i = 0; i < count; ++i)
            if (list[i] == slot) return;
        list[count++] = static_cast<uint8_t>(slot);
    };
    // The sun stands in when the caller names no lights.
    if (givenCount <= 0) add(m_sunSlot);
    for (int i = 0; i < givenCount; ++i) add(given[i]);
    for (int head = 0; dynamics && head < kDynamicLists; ++head) {
        for (const LightRecord* light = m_dynamic[head]; light != nullptr; light = light->next)
            if ((light->flags & LIGHT_ON) && Influences(light->slot, sphere)) add(light->slot);
    }
    // Every listed light counts, as every light a draw lists is enabled; one out of reach adds 0.
    return lights::RankLights(m_records, list, count, m_sceneAmbient, m_projectedAllowed, sphere, ids, intensities,
                              firstSlot, [](const LightRecord&) { return true; });
}

// Turns the device lights on for the draw. An attached light is included only if it still carries
// the mark that SelectObjectLights removes from those out of reach, so this must run after that
// selection.
void CLights::ReenableObjectLights()
{
    for (int i = 0; i < m_objectCount; ++i) {
        const LightRecord& record = m_records[m_objectLights[i]];
        if (!(record.flags & LIGHT_ATTACHED) || (record.flags & LIGHT_AWAITS_RANGE_TEST)) EnableLight(record.slot, 1);
    }
}

// Adds projected textures to the current pass, starting at the shared cursor. When the device
// refuses one, the cursor stays on it, and NextProjectedPass opens a new pass with that light.
// Lights without a texture or not enabled are stepped over.
void CLights::AddProjectors()
{
    CRenderDevice* device = ReadyRenderDevice();
    while (m_projectedCursor < m_objectCount) {
        const LightRecord& record = m_records[m_objectLights[m_projectedCursor]];
        if ((record.flags & LIGHT_ENABLED) && record.projectedTexture && device) {
            const FVEC3 position{record.light.position.x, record.light.position.y, record.light.position.z};
            const FVEC3 direction{record.light.direction.x, record.light.direction.y, record.light.direction.z};
            const FVEC3 target = Vec3Add(position, Vec3Scale(direction, 20000.0f));
            if (!device->AddProjectedLightStage(record.projectedTexture, position, target, record.light.phi,
                                                record.light.range, (record.flags & LIGHT_STARTS_OFF) ? 1 : 0)) {
                return;
            }
        }
        ++m_projectedCursor;
    }
}

// Prepares the first pass over an object. The ordinary lights are turned back on even when
// projected lights are not allowed; the cursor is reset only when they are.
void CLights::BeginProjectedPasses()
{
    if (!m_projectionSwitch) return;
    ReenableObjectLights();
    if (!m_projectedAllowed) return;
    m_projectedCursor = 0;
    AddProjectors();
}

// Sets up one more pass for the projectors that did not fit before, and returns 1, or 0 when none
// remains. The cursor must come from BeginProjectedPasses for the same object.
int CLights::NextProjectedPass()
{
    CRenderDevice* device = ReadyRenderDevice();
    if (!m_projectedAllowed || !m_projectionSwitch || !device || device->GetLighting() != 1 ||
        m_projectedCursor >= m_objectCount) {
        return 0;
    }
    LightRecord& record = m_records[m_objectLights[m_projectedCursor]];
    const FVEC3 position{record.light.position.x, record.light.position.y, record.light.position.z};
    const FVEC3 direction{record.light.direction.x, record.light.direction.y, record.light.direction.z};
    const FVEC3 target = Vec3Add(position, Vec3Scale(direction, 20000.0f));
    device->BeginProjectedLightPass(record.projectedTexture, position, target, record.light.phi, record.light.range,
                                    (record.flags & LIGHT_STARTS_OFF) ? 1 : 0);
    if (!(record.flags & LIGHT_STARTS_OFF)) {
        device->SetLighting(1);
        // The object's other lights are turned off first, so that this pass adds the light of this
        // projector alone.
        for (int i = 0; i < m_objectCount; ++i) DeviceEnable(m_records[m_objectLights[i]], 0);
        DeviceEnable(record, 1);
    }
    // Steps past the light just handled before AddProjectors lets further ones share the pass;
    // otherwise it would be added twice.
    ++m_projectedCursor;
    AddProjectors();
    return 1;
}

void CLights::UpdateNightVision(const FVEC3& cameraPosition, const FVEC3& cameraAngles)
{
    if (m_nightVisionSlot == kNone) return;
    LightRecord& record = m_records[m_nightVisionSlot];
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    FVEC3 forward;
    if (camera) {
        forward = camera->forward;
    } else {
        AnglesToDirection(cameraAngles, forward);
    }
    // Sits 500 units behind the camera so the cone is already wide where the view begins: at 90
    // degrees its radius there is 500. The camera's own forward vector is preferred, and the
    // angles serve when there is no camera.
    const FVEC3 position = Vec3Sub(cameraPosition, Vec3Scale(forward, 500.0f));
    record.localPosition = position;
    record.light.position = plat::Vector3{position.x, position.y, position.z};
    record.localAngles = cameraAngles;
    FVEC3 direction;
    AnglesToDirection(cameraAngles, direction);
    record.light.direction = plat::Vector3{direction.x, direction.y, direction.z};
    record.light.theta = 20.0f * kRenderDegreesToRadians;
    record.light.phi = 90.0f * kRenderDegreesToRadians;
    const float range = (camera ? camera->GetFarDistance() : 10000.0f) * 1.0f;
    record.light.range = range;
    record.light.attenuation0 = 1.0f;
    record.light.attenuation1 = range != 0.0f ? 0.0f / range : 0.0f;
    // With a constant of 1 this leaves one fifth of the strength at the camera's far distance.
    record.light.attenuation2 = range != 0.0f ? 4.0f / (range * range) : 0.0f;
    record.light.falloff = 1.0f;
    ComputeSpotCosines(record);
    SendLight(m_nightVisionSlot);
}

// Runs once per frame. Effects and timers are handled before the attached lights are moved, and
// the scene ambient is derived after the loop, when the sun's device colours are up to date.
void CLights::Update(const FVEC3& cameraPosition, const FVEC3& cameraAngles)
{
    const uint32_t milliseconds = g_pGameClock ? g_pGameClock->GetMilliseconds() : 0;
    const float t = static_cast<float>(milliseconds) * 0.001f;
    // There is no earlier time to subtract on the first update after Reset, so half a second is
    // assumed.
    const float dt = m_lastUpdate < 0.0f ? 0.5f : t - m_lastUpdate;
    m_lastUpdate = t;
    UpdateNightVision(cameraPosition, cameraAngles);
    const float now = GetSceneWorld()->GetTimeOfDay();
    for (int slot = 0; slot <= m_highestSlot && slot < m_capacity; ++slot) {
        LightRecord& record = m_records[slot];
        if (!(record.flags & LIGHT_IN_USE)) continue;
        if ((record.flags & LIGHT_PULSING) && record.pulse && record.pulse->Update(t)) {
            // The pulse shows on the device only, so that stopping it brings the light's own
            // colours back.
            record.deviceDiffuse = record.pulse->GetColour();
            SendLight(slot);
        }
        if ((record.flags & LIGHT_FADING) && record.fader) {
            // The flag is dropped when the fader has finished, but the light is still sent once
            // more so the final colour arrives.
            if (record.fader->Update(dt)) record.flags &= ~LIGHT_FADING;
            SendLight(slot);
        }
        if (record.flags & LIGHT_TIMED) {
            // An odd count means on, which also handles times that span midnight. On at 20 and off
            // at 6: hour 22 gives 3, on; hour 12 gives 2, off; hour 3 gives 1, on. On at 8 and off
            // at 17: hour 12 gives 1, hour 20 gives 2.
            const int count = (record.onTime > record.offTime) + (now > record.offTime) + (now > record.onTime);
            SetSwitchedOn(slot, count & 1);
        }
        if ((record.flags & (LIGHT_ATTACHED | LIGHT_ON)) == (LIGHT_ATTACHED | LIGHT_ON)) {
            // Sending the stored local values through the setters again picks up the instance's
            // present matrix. A directional light needs no position and a point light no
            // direction, so those are skipped.
            if (record.light.type != plat::LIGHT_DIRECTIONAL) SetPosition(slot, record.localPosition);
            if (record.light.type != plat::LIGHT_POINT) SetDirection(slot, record.localAngles);
        }
    }
    if ((GetSceneWorld()->GetRenderFlags() & 0x80) && Valid(m_sunSlot)) {
        const LightRecord& sun = m_records[m_sunSlot];
        // Built from the given colours, so fades, pulses and night vision do not show in it,
        // whereas the scene ambient below uses the device colours and does follow them. White plus
        // 0.5 grey is 1.5 and is cut to 1.
        m_sunColour = CColour(Clamp01(sun.givenAmbient.red + sun.givenDiffuse.red),
                              Clamp01(sun.givenAmbient.green + sun.givenDiffuse.green),
                              Clamp01(sun.givenAmbient.blue + sun.givenDiffuse.blue), 1.0f);
        m_sceneAmbient = CColour(Clamp01(sun.deviceAmbient.red + sun.deviceDiffuse.red),
                                 Clamp01(sun.deviceAmbient.green + sun.deviceDiffuse.green),
                                 Clamp01(sun.deviceAmbient.blue + sun.deviceDiffuse.blue), 1.0f);
        m_sceneAmbientARGB = 0xFF000000u | (m_sceneAmbient.ToARGB() & 0x00FFFFFF);
    } else {
        m_sunColour = CColour(1.0f, 1.0f, 1.0f, 1.0f);
        m_sceneAmbient = CColour(1.0f, 1.0f, 1.0f, 1.0f);
        m_sceneAmbientARGB = 0xFFFFFFFF;
    }
    if (m_flashingSlot != kNone) {
        // One turn takes 750 milliseconds: yaw runs through the full circle while pitch swings
        // from -40 to 40 degrees. At a quarter of the cycle the yaw is 90 and the pitch about -28.
        // Adding a full turn to a negative angle leaves its sine the same.
        const float m = static_cast<float>(milliseconds % 750) / 750.0f;
        float a = (m - 0.5f) * kPi;
        if (a < 0.0f) a += 2.0f * kPi;
        SetDirection(m_flashingSlot, FVEC3{40.0f * FastSin(a), m * 360.0f, 0.0f});
    }
    if (m_nonDirectionalSlot != kNone) SetAmbient(m_nonDirectionalSlot, m_sceneAmbient);
}

// Draws the beam as a closed strip of 20 segments between a ring around the light and a ring at
// the far end. Expects degrees for yaw, pitch and the full outer angle; needs a ready device and a
// current camera.
void CLights::DrawLightCone(int slot, float yaw, float pitch, float outerDegrees, float range, uint32_t colour,
                            float beamScale)
{
    CRenderDevice* device = ReadyRenderDevice();
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (!Valid(slot) || !device || !camera) return;
    const LightRecord& record = m_records[slot];
    const FVEC3 position{record.light.position.x, record.light.position.y, record.light.position.z};
    const float h = outerDegrees * 0.5f;
    FVEC3 axis;
    AnglesToDirection(FVEC3{pitch, yaw, 0.0f}, axis);
    const FVEC3 toCamera = Vec3Normalize(Vec3Sub(camera->position, position));
    // The camera is inside when its angle from the axis is less than half the cone's, ignoring the
    // range. The two vertices of each pair are then swapped, which reverses the winding so that
    // the strip faces inwards.
    const bool inside = std::cos(h * kRenderDegreesToRadians) < Vec3Dot(axis, toCamera);
    if (inside) AppendDebugText("Inside Light Cone\n");
    struct ConeVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    ConeVertex vertices[42];
    const uint32_t phase = g_pGameClock ? g_pGameClock->GetPhase(1000, 100) : 0;
    // Turns the starting point of the ring over time. A phase of 100 equals one step of 18
    // degrees.
    float beta = static_cast<float>(phase) * 0.01f * (kPi / 10.0f);
    for (int step = 0; step < 20; ++step) {
        if (beta >= 2.0f * kPi) beta -= 2.0f * kPi;
        FVEC3 farDirection, nearDirection;
        AnglesToDirection(FVEC3{pitch + h * std::sin(beta), yaw + h * std::cos(beta), 0.0f}, farDirection);
        // Offsets of 90 degrees from the axis make this ring lie around the light, with beamScale
        // as its radius, while the far ring uses the cone's half angle.
        AnglesToDirection(FVEC3{pitch + 90.0f * std::sin(beta), yaw + 90.0f * std::cos(beta), 0.0f}, nearDirection);
        FVEC3 farPoint = Vec3Add(position, Vec3Scale(farDirection, range));
        farPoint = GetSceneWorld()->IntersectHeightMap(position, farPoint);
        const FVEC3 nearPoint = Vec3Add(position, Vec3Scale(nearDirection, beamScale));
        // The far end has alpha 0, so the beam fades out along its length.
        const ConeVertex farVertex{farPoint.x, farPoint.y, farPoint.z, colour & 0x00FFFFFF, 0.0f, 0.0f};
        const ConeVertex nearVertex{nearPoint.x, nearPoint.y, nearPoint.z, colour, 0.0f, 0.0f};
        vertices[step * 2] = inside ? farVertex : nearVertex;
        vertices[step * 2 + 1] = inside ? nearVertex : farVertex;
        beta += kPi / 10.0f;
    }
    // The first pair is repeated to close the ring. That makes 42 vertices, enough for the 40
    // triangles of the strip.
    vertices[40] = vertices[0];
    vertices[41] = vertices[1];
    DrawDebugShape(*device, *camera, DebugShape::Strip, 40, vertices, sizeof(ConeVertex));
}

void CLights::DrawConesAndFlares()
{
    const CRenderCamera* camera = CRenderCamera::GetCurrent();
    if (!camera) return;
    const int viewport = GetSceneWorld()->GetViewportIndex(camera);
    for (int slot = 0; slot <= m_highestSlot && slot < m_capacity; ++slot) {
        LightRecord& record = m_records[slot];
        if ((record.flags & (LIGHT_CONE | LIGHT_ON | LIGHT_IN_USE)) != (LIGHT_CONE | LIGHT_ON | LIGHT_IN_USE)) {
            continue;
        }
        const FVEC3 direction{record.light.direction.x, record.light.direction.y, record.light.direction.z};
        FVEC3 angles;
        DirectionToAngles(direction, angles);
        // Becomes 1 when the beam points straight back at the viewer, so e is the angle by which
        // it misses that line. The clamp keeps acos in its domain.
        float dot = -Vec3Dot(direction, camera->forward);
        dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
        const float e = std::acos(dot);
        // A beam seen from the side is strongest at 0.5; one pointing at or away from the viewer
        // falls to the floor of 0.25.
        float alpha = 0.5f * FastSin(std::fabs(e));
        // Also catches NaN from a damaged direction, which must not reach the conversion.
        if (!(alpha >= 0.25f)) alpha = 0.25f;
        const uint32_t colour = static_cast<uint32_t>(alpha * 255.0f) << 24 | 0xFFFFCC;
        DrawLightCone(slot, angles.y, angles.x, record.light.phi / kRenderDegreesToRadians, record.light.range, colour,
                      record.beamScale);
        const int v = viewport >= 0 && viewport < 4 ? viewport : 0;
        const FVEC3 position{record.light.position.x, record.light.position.y, record.light.position.z};
        // A flare needs a glow that is switched on and above zero in this viewport, a beam within
        // 90 degrees of facing the viewer, and a position that some viewport can see.
        if ((record.flags & (LIGHT_GLOW | LIGHT_ON | LIGHT_IN_USE)) == (LIGHT_GLOW | LIGHT_ON | LIGHT_IN_USE) &&
            record.glowLevel[v] > 0.0f && std::fabs(e) < kPi * 0.5f &&
            GetSceneWorld()->IsPointInAnyViewport(position) && g_pScreenEffects) {
            // Full when the beam faces the viewer and falling to nothing at 90 degrees: at 30
            // degrees it is half the glow level. The next argument is the same value, held to at
            // least 0.25.
            const float strength = (1.0f - std::sin(std::fabs(e))) * record.glowLevel[v];
            g_pScreenEffects->DrawFlareFor(position, strength, strength > 0.25f ? strength : 0.25f, 0);
        }
    }
}

// Decides whether an earlier visibility result may be used again for this eye position. It may if
// the eye, seen from the light, has shifted by no more than one degree and is at most 1 percent
// farther away: 101 for a stored 100. The result is written only when 1 is returned.
int CLights::GlowTestStillValid(int slot, int viewport, const FVEC3& eye, int* visible) const
{
    if (!Valid(slot) || viewport < 0 || viewport > 3) return 0;
    const LightRecord& record = m_records[slot];
    const LightRecord::GlowTest& cache = record.glowTest[viewport];
    const FVEC3 position{record.light.position.x, record.light.position.y, record.light.position.z};
    const FVEC3 toEye = Vec3Sub(eye, position);
    const FVEC3 toCached = Vec3Sub(cache.point, position);
    const float eyeDistance = Vec3Length(toEye);
    const float cachedDistance = Vec3Length(toCached);
    if (eyeDistance > 1.01f * cachedDistance) return 0;
    // With the eye or the stored point exactly at the light there is no direction to compare, and
    // the division below would fail.
    if (eyeDistance == 0.0f || cachedDistance == 0.0f) return 0;
    float cosine = Vec3Dot(toEye, toCached) / (eyeDistance * cachedDistance);
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    if (std::acos(cosine) > 1.0f * kRenderDegreesToRadians) return 0;
    if (visible) *visible = cache.visible;
    return 1;
}

// Records the eye position with the result, since GlowTestStillValid judges later eyes against
// that point. Each of the four viewports has its own entry.
void CLights::StoreGlowTestPoint(int slot, int viewport, const FVEC3& eye, int visible)
{
    if (!Valid(slot) || viewport < 0 || viewport > 3) return;
    m_records[slot].glowTest[viewport].point = eye;
    m_records[slot].glowTest[viewport].visible = visible ? 1 : 0;
}
