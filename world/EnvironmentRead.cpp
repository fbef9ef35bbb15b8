// Reading a level's ".env" text in its fixed section order, and the loading-bar steps.
#include "world/Environment.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "ai/EnvMarkerSection.h"
#include "media/sound/Sound.h"
#include "render/Lights.h"
#include "render/TextureManager.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/EnvTextReader.h"
#include "world/Glass.h"
#include "world/HeightMap.h"
#include "world/RegionManager.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "world/SwitchManager.h"
#include "world/WaypointManager.h"

#include <chrono>
#include <cstring>

// Loads a level by walking its text once, front to back, with the format version deciding which
// sections are expected. The section reader and the managers move the same cursor, so each must
// stop exactly where the next begins, and a section whose manager is absent is skipped or read
// into a scratch object. Instances come first, then links, zones and records, then lights, sounds
// and the other managers' data. The world box, animation array, standard lights and height map are
// derived at the end. Loading-bar steps are counted between sections.
void CEnvironment::AdvanceLoadingBar() {
    // The mask lets the callback through on steps 0, 16, 32 and so on, while the counter moves on
    // every call.
    if (m_loadingBarCallback != nullptr && (m_loadingStep & 0xF) == 0)
        m_loadingBarCallback(m_loadingTitle.c_str(), m_loadingBarTotal, 0);
    ++m_loadingStep;
}

void CEnvironment::SetKeepProgress(int32_t value) {
    // Any non-zero value stops Read from resetting the step counter, so several reads can count on
    // as one run. Only the value 1 also restarts the count here.
    m_keepProgress = value;
    if (value == 1) m_loadingStep = 0;
}

void CEnvironment::InitialiseGlassManager(uint32_t shardCapacity) {
    // The old manager is destroyed first, so pointers to it or its contents must not be kept
    // across this call.
    delete m_glassManager;
    MEM_OWNER("Environment", "CEnvironment::InitialiseGlassManager");
    m_glassManager = new CGlazier(shardCapacity);
}

CShrubbery* CEnvironment::PrepareGardens() {
    // Made on first use and then reused, so repeated calls return the same object.
    if (m_gardens == nullptr) {
        MEM_OWNER("Environment", "CEnvironment::PrepareGardens");
        m_gardens = new CShrubbery;
    }
    return m_gardens;
}

void CEnvironment::CreateZones() {
    for (CEnvInstance* i = m_instanceList; i != nullptr; i = i->nextInstance) {
        // Only instances without a parent are asked for a zone, so parent links have to be in
        // place before this runs.
        if (i->parent == nullptr) i->CreateZone();
    }
}

int CEnvironment::Read(const char** cursor, const char* end, EnvObjectFactory factory,
                       EnvLoadingBarCallback loadingBar, EnvModelSubstitution substitution, int restart) {
    const auto started = std::chrono::steady_clock::now();
    DebugMessage("Loading environment \"%s\"\n", m_environmentName.c_str());
    // The end pointer must address the terminating zero itself, not the last character. These
    // checks come before any member is changed.
    if (cursor == nullptr || *cursor == nullptr || end == nullptr || end < *cursor || *end != '\0') {
        DebugMessage("Environment file: no text to read");
        return 1;
    }
    m_loadingBarCallback = loadingBar;
    m_substitution = substitution;
    if (!m_keepProgress) m_loadingStep = 0;

    // The reader is given the caller's cursor, the same one passed to the managers below, so
    // reading can pass from one to another.
    CEnvTextReader reader(*this, cursor, end);
    const int32_t v = reader.ReadHeader();
    m_fileVersion = v;
    AdvanceLoadingBar();

    char word[CEnvTextReader::kWordSize];
    // Section readers receive their opening word from the caller, which is why a word is fetched
    // ahead of many of the calls below.
    reader.Word(word);
    reader.ReadInstances(word);

    // The crawl surface: an invisible polygon that crawling movers use, excluded from queries.
    CEnvObject* invisPoly = FindEnvObject("InvisPoly");
    // An object already loaded under this name is reused before a load is tried.
    if (invisPoly == nullptr) invisPoly = LoadObjectByType(0, "InvisPoly");
    if (invisPoly != nullptr) {
        const FVEC3 one{1.0f, 1.0f, 1.0f};
        CEnvInstance* crawl = CreateInstance("InvisPolyForCrawling", invisPoly, &one, one, one, 0, 0);
        m_excludedInstance = crawl;
        // Plain assignment, so flags set by CreateInstance are replaced rather than added to.
        crawl->flags = INSTF_CRAWL;
        crawl->stateFlags = INSTS_MOVABLE;
        crawl->SetVisible(0, 0);
        crawl->SetCollidable(0, 0);
    } else {
        DebugMessage("Environment file: no crawl surface (object \"InvisPoly\" not found)");
    }

    reader.Word(word);
    // The first pass over the links must precede CreateZones, which picks out parentless
    // instances. Below version 76 the word just read goes on to the HLOX call instead.
    if (v >= 76) reader.ReadParentLinks(word, false);
    ComputeWorldBox();
    CreateZones();

    CGlazier* glass = m_glassManager;
    // The glass manager is detached while the records are read, so code that looks at the member
    // finds none. It must be put back before the glass section, and a return added in between
    // would lose it.
    m_glassManager = nullptr;
    // Textures added by the unique and shared records are marked as the characters' (page flag
    // 0x10).
    auto marking = [this](int on) {
        if (m_textures != nullptr) m_textures->SetCharacterMode(on);
    };
    // Version 90, for example, skips HLOUX but reads HLOX and HLOSX, while version 96 reads all
    // three.
    if (v >= 96) {
        marking(1);
        reader.ReadHLORecords(word, "HLOUX", true, factory);
        marking(0);
        reader.Word(word);
    }
    reader.ReadHLORecords(word, "HLOX", false, factory);
    if (v >= 87) {
        reader.Word(word);
        marking(1);
        reader.ReadHLORecords(word, "HLOSX", false, factory);
        marking(0);
    }
    m_glassManager = glass;
    if (v >= 76) {
        reader.Word(word);
        reader.ReadParentLinks(word, true);
    } else {
        // Older text has no second set of links, so this word goes straight to ReadPortals.
        reader.Word(word);
    }
    reader.ReadPortals(word);

    if (m_lights != nullptr) {
        m_lights->Read(cursor, v);
    } else {
        // Skipping to the end word keeps the cursor in step, as the next section is read from
        // wherever this one stops.
        reader.SkipSection("ENDL", "Environment file: lights skipped: no light manager");
    }
    reader.DropUnknownLights();
    AdvanceLoadingBar();
    if (v < 17) reader.ReadLegacyNodes();
    AdvanceLoadingBar();
    if (g_pSoundManager != nullptr) {
        g_pSoundManager->ReadEnvSounds(cursor);
    } else {
        reader.SkipSection("ENDENVS", "environment sounds skipped: no sound manager");
    }
    AdvanceLoadingBar();
    if (g_pWaypointManager != nullptr) {
        g_pWaypointManager->Read(cursor, end, v, restart);
    } else {
        reader.SkipSection("ENDWAYPTS", "Environment file: waypoints skipped: no waypoint manager");
    }
    AdvanceLoadingBar();
    if (v >= 73) {
        reader.Word(word);
        m_navigationFactor = reader.Float();
        // Versions 73 to 89 carry the factor alone and get 0 here. Below 73 both members keep
        // their earlier values.
        m_navigationAlternative = v >= 90 ? (reader.Int() != 0 ? 1 : 0) : 0;
    }
    if (v >= 11 && (m_flags & 0x2) == 0) {
        // A failure is only logged and reading continues from the cursor's present position.
        if (!readEnvMarkerSection(cursor, v))
            DebugMessage("Environment file: the route-marker section ends on an unexpected word");
    }
    if (v >= 8) {
        // Without their managers (tools, tests) the sections are still read, into scratch ones.
        CRegionManager scratchRegions;
        (g_pRegionManager != nullptr ? g_pRegionManager : &scratchRegions)->Read(cursor, end, v);
        CSwitchManager scratchSwitches;
        (g_pSwitchManager != nullptr ? g_pSwitchManager : &scratchSwitches)->Read(cursor, end, v);
    }
    AdvanceLoadingBar();

    // The sky outlives a single read, so its sprites are set once at creation and later reads only
    // refill it.
    if (m_sky == nullptr) {
        MEM_OWNER("Environment", "CEnvironment::Read");
        m_sky = new CSky(m_textures);
        m_sky->SetSunSprite(m_effectSprites, kSunSprite, kMoonSprite);
    }
    // Has to come before the gardens, which are given the sky's far fog distance.
    m_sky->Read(cursor, end, v);

    // A restart resets the existing panes and passes over the glass text, so the geometry is not
    // built a second time.
    if (restart) {
        if (m_glassManager != nullptr) m_glassManager->ResetPanes();
        if (v >= 34) reader.SkipSection("</GLAZIER>", "Environment file: glass kept from the level before the restart");
    } else if (m_glassManager != nullptr) {
        m_glassManager->CreateGeometry();
        m_glassManager->Read(cursor, end, v);
    } else if (v >= 34) {
        reader.SkipSection("</GLAZIER>", "Environment file: glass skipped: no glass manager");
    }
    if (g_pEmitterManager != nullptr) {
        g_pEmitterManager->Read(cursor, end, v);
    } else if (v >= 38) {
        reader.SkipSection("</EMIT>", "Environment file: emitters skipped: no emitter manager");
    }
    AdvanceLoadingBar();
    if (v >= 52) PrepareGardens()->Read(cursor, end, v, m_sky->GetFogFar());
    if (v >= 61) {
        if (g_pAATracerManager != nullptr) {
            g_pAATracerManager->Read(cursor, end, v);
        } else {
            // The scratch manager exists to move the cursor past the section, and its contents go
            // at the end of this block.
            CAATracerManager scratch;
            scratch.Read(cursor, end, v);
        }
    }
    if (v >= 80) {
        reader.Word(word);
        // The sizes of these three member arrays fix how many values are taken from the text, so
        // changing one shifts everything read after it.
        for (float& value : m_textureAnimation.a) value = reader.Float();
        for (int32_t& value : m_textureAnimation.b) value = reader.Int();
        for (float& value : m_textureAnimation.c) value = reader.Float();
    }
    if (v >= 81) {
        // These 24 values are read and dropped to keep the cursor in place.
        for (int i = 0; i < 24; ++i) reader.Float();
    }
    if (v >= 86) reader.SkipNamedList();
    AdvanceLoadingBar();

    // Computed again because records and links read since the first call can change what the box
    // must hold.
    ComputeWorldBox();
    CreateAnimationArray();
    if (m_lights != nullptr) m_lights->CreateStandardLights();
    // The height map comes last, over the world box just computed; a restart keeps the one
    // loaded with the level.
    if (!restart) LoadHeightMap();

    // The callback is held only for the length of a read. Later steps still count but call
    // nothing.
    m_loadingBarCallback = nullptr;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    DebugMessage("Environment took %.2f seconds to load\n", seconds);
    return 1;
}

int CEnvironment::LoadHeightMap() {
    delete m_heightMap;
    MEM_OWNER("Environment", "CEnvironment::LoadHeightMap");
    m_heightMap = new CHeightMap;
    if (m_heightMap->Load(*this) == 0) {
        // A failed load leaves no map at all, since the previous one was deleted before the
        // attempt.
        delete m_heightMap;
        m_heightMap = nullptr;
        return 0;
    }
    return 1;
}
