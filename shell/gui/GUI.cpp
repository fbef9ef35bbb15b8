/*
 * Loads GUI layouts of many format versions into screens and runs the current screen frame by
 * frame. A load reads the header, works out the scale from design size to render size, then reads
 * the shared resources, the screens and last the event records that tie inputs to actions. Update
 * polls one input and lets the current screen answer it; changes of screen happen at once, while
 * other events go to a global queue that DispatchQueuedEvent empties one at a time. Loads add to
 * the screens already held, so several layouts can live in one object.
 */
#include "shell/gui/GUI.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIEventQueue.h"
#include "shell/gui/GUIFactory.h"
#include "shell/gui/GUIGroupCtrl.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUIScreen.h"
#include "render/TexturePage.h"

namespace {

constexpr int kShaderModeGUI = 2;
// Four 32-bit fields: input, action, target and owner id, as LoadEventList reads them.
constexpr uint32_t kEventRecordSize = 16;

// The layout rectangle of a version-29 header: its edges are summed in 64 bits, and a
// rectangle reaching beyond the coordinates a screen can use is reported and clamped, so that
// the anchoring arithmetic stays within range.
GUIRect GUILayoutRectangle(int32_t left, int32_t top, int32_t width, int32_t height, const char* name) {
    const int64_t limit = static_cast<int64_t>(kGUIMaxCoordinate);
    const int64_t edges[4] = {left, top, static_cast<int64_t>(left) + width, static_cast<int64_t>(top) + height};
    int32_t clamped[4];
    bool outside = false;
    for (int i = 0; i < 4; ++i) {
        const int64_t edge = edges[i] < -limit ? -limit : (edges[i] > limit ? limit : edges[i]);
        outside = outside || edge != edges[i];
        clamped[i] = static_cast<int32_t>(edge);
    }
    if (outside) {
        DebugMessage("GUI layout %s: layout rectangle (%d, %d, %d x %d) lies outside the usable range and was clamped",
                     name, left, top, width, height);
    }
    return GUIRect{clamped[0], clamped[1], clamped[2], clamped[3]};
}

}  // namespace

CGUI::CGUI() = default;

CGUI::~CGUI() {
    // Queued entries point at objects that are about to go.
    g_GUIEventQueue.Clear();
}

// Without a renderer the sizes keep their former values, which LoadFromMemory replaces by the
// design size when they are not positive.
void CGUI::TakeRenderSize() {
    if (g_pGUIRenderer) g_pGUIRenderer->GetRenderSize(m_renderWidth, m_renderHeight);
}

void CGUI::ResetScreenSize() {
    TakeRenderSize();
    // The whole render size stands in for the viewport when there is no renderer to ask. A
    // viewport of 640 x 480 at the origin gives a safe area from (48, 36) to (592, 444).
    int32_t x = 0, y = 0, width = m_renderWidth, height = m_renderHeight;
    if (g_pGUIRenderer) g_pGUIRenderer->GetViewport(x, y, width, height);
    // The central 85 % of the viewport, in double so that exact products stay exact.
    const double left = x + 0.075 * width, top = y + 0.075 * height;
    const double right = x + 0.925 * width, bottom = y + 0.925 * height;
    m_safe.left = static_cast<int32_t>(left);
    m_safe.top = static_cast<int32_t>(top);
    // The extent is truncated by itself and added to the truncated left edge. For a width of 1024
    // the edges are 76.8 and 947.2, so right becomes 76 + 870 = 946, not 947.
    m_safe.right = m_safe.left + static_cast<int32_t>(right - left);
    m_safe.bottom = m_safe.top + static_cast<int32_t>(bottom - top);
}

// With the last screen forgotten, the next Update treats the current screen as newly shown and
// leaves that frame's input alone.
void CGUI::ResetScreenSizeAndScreen() {
    ResetScreenSize();
    m_lastScreen = nullptr;
}

void CGUI::Load(const char* fileName) {
    g_GUIScale.scaleX = g_GUIScale.scaleY = 1.0f;
    char* block = nullptr;
    uint32_t length = 0;
    if (!loadFile(fileName, &block, &length)) return;
    LoadFromMemory(reinterpret_cast<const uint8_t*>(block), length, fileName);
    // The file's block goes as soon as loading ends, so nothing loaded may keep a pointer into it.
    delete[] block;
}

// False means a damaged file, but not an unchanged object: resources and screens read before the
// damage stay loaded. The scale is reset here as well as in Load, for callers that come with their
// own memory.
bool CGUI::LoadFromMemory(const uint8_t* data, size_t size, const char* name) {
    g_GUIScale.scaleX = g_GUIScale.scaleY = 1.0f;
    ByteReader reader(data, size);
    const uint16_t version = reader.U16();
    if (reader.Failed()) {
        DebugMessage("GUI layout %s: too short for a version", name);
        return false;
    }
    m_version = version;
    // Nothing after the version is read from a layout newer than kGUIMaxVersion. The result is
    // still true, so a caller that must tell the cases apart has to look at m_version.
    if (version > kGUIMaxVersion) return true;

    ResetScreenSize();
    // Layouts before version 8 carry no design size and are taken as 640 x 480.
    int32_t designWidth = 640, designHeight = 480;
    if (version >= 8) {
        designWidth = reader.I32();
        designHeight = reader.I32();
    }
    CGUILoadContext context;
    context.version = version;
    if (version >= 29) {
        const int32_t left = reader.I32(), top = reader.I32();
        const int32_t width = reader.I32(), height = reader.I32();
        if (!reader.Failed()) context.layout = GUILayoutRectangle(left, top, width, height, name);
    }
    if (reader.Failed() || designWidth <= 0 || designHeight <= 0) {
        DebugMessage("GUI layout %s: damaged header", name);
        return false;
    }
    // Without a render target the layout keeps its design size.
    int32_t renderWidth = m_renderWidth > 0 ? m_renderWidth : designWidth;
    int32_t renderHeight = m_renderHeight > 0 ? m_renderHeight : designHeight;
    // Keeps the change of size both as a factor and as a number of pixels. A 640 x 480 design on a
    // 1024 x 768 target gives a scale of 1.6 both ways, with 384 pixels extra across and 288 down.
    g_GUIScale.scaleX = static_cast<float>(renderWidth) / static_cast<float>(designWidth);
    g_GUIScale.scaleY = static_cast<float>(renderHeight) / static_cast<float>(designHeight);
    g_GUIScale.extraWidth = static_cast<float>(renderWidth - designWidth);
    g_GUIScale.extraHeight = static_cast<float>(renderHeight - designHeight);
    m_screens.SetScreenSize(static_cast<float>(renderWidth), static_cast<float>(renderHeight));

    // The context is a local that only lends out this object's managers, so a screen must not hold
    // on to the context itself after its Load.
    context.spriteManager = &m_sprites;
    context.fontManager = &m_fonts;
    context.bitmapManager = &m_bitmaps;
    context.textureTable = &m_textures;
    context.design = GUIRect{0, 0, designWidth, designHeight};
    context.screen = GUIRect{0, 0, renderWidth, renderHeight};
    context.safe = m_safe;

    const uint32_t firstNewScreen = m_screens.ScreenCount();
    const bool intact = LoadSections(reader, context, firstNewScreen);
    // Damage does not end the function: the Cancel step below still runs for the screens that were
    // read.
    if (!intact) {
        DebugMessage("GUI layout %s: damaged at offset %zu; the rest of the file is left out", name,
                     reader.Position());
    }
    // The oldest layouts had no Cancel records: Cancel went back on every screen. Reading such a
    // file gives every screen loaded so far one, those of earlier files too.
    if (version <= 19) {
        for (uint32_t i = 0; i < m_screens.ScreenCount(); ++i) {
            CGUIScreen* screen = m_screens.GetScreen(i);
            // A screen with a Cancel record of its own keeps it, which also stops a second old
            // layout from adding another to screens handled before.
            if (screen->FindEvent(GUI_INPUT_CANCEL)) continue;
            if (CGUIEvent* record = screen->AddEvent(GUI_INPUT_CANCEL)) {
                record->action = GUI_ACTION_BACK_SCREEN;
                record->target = nullptr;
            }
        }
    }
    return intact;
}

// Reads the sections in file order: names and textures (from version 15), fonts, sprites, bitmaps,
// screens, then events (from version 4). There are no markers to find a section by, so each must
// be read to its exact end for the next to start in the right place. Every count read here is
// tested against the reader before its loop, so a damaged count ends the load instead of driving
// the loop.
bool CGUI::LoadSections(ByteReader& reader, CGUILoadContext& context, uint32_t) {
    const uint16_t v = context.version;
    char text[kGUINameSize];
    if (v >= 15) {
        const uint32_t names = reader.U32();
        if (reader.Failed() || !reader.CanRead(names, 4)) return false;
        for (uint32_t i = 0; i < names; ++i) {
            if (!GUIReadString(reader, text, sizeof text)) return false;
            // Names have a value only from version 17 on; those of versions 15 and 16 get 0.
            const int32_t value = v >= 17 ? reader.I32() : 0;
            if (reader.Failed()) return false;
            m_names.Add(text, value);
        }
        const uint32_t textures = reader.U32();
        if (reader.Failed() || !reader.CanRead(textures, 4)) return false;
        for (uint32_t i = 0; i < textures; ++i) {
            if (!GUIReadString(reader, text, sizeof text)) return false;
            m_textures.Add(text);
        }
    }
    if (!m_fonts.Load(reader, v) || !m_sprites.Load(reader, v) || !m_bitmaps.Load(reader, v)) return false;

    const uint32_t screens = reader.U32();
    // From version 11 a screen record starts with a 32-bit kind, which accounts for the four bytes
    // more.
    const uint32_t screenRecordSize = v >= 11 ? 16 : 12;
    if (reader.Failed() || !reader.CanRead(screens, screenRecordSize)) return false;
    m_screens.GrowScreens(screens);
    for (uint32_t i = 0; i < screens; ++i) {
        const uint32_t kind = v >= 11 ? reader.U32() : 0;
        if (reader.Failed()) return false;
        CGUIScreen* screen = v >= 11 ? CreateScreenEx(kind) : CreateScreen();
        if (!screen->Load(reader, context)) {
            // The screen belongs to this loop until AddScreen takes it, so one that fails halfway
            // is deleted here; the screens before it stay.
            delete screen;
            return false;
        }
        m_screens.AddScreen(screen);
    }
    // Events come last because their records name owners and targets by id, and those are looked
    // up among the loaded screens. A record may thus point to a screen that stands later in the
    // file than its owner.
    if (v >= 4 && !LoadEvents(reader, v)) return false;
    return true;
}

// A group is one event list of its own (from version 11) followed by a counted run of further
// lists. The nesting only has to be walked through: where a record goes is decided by the owner id
// inside it.
bool CGUI::LoadEvents(ByteReader& reader, uint16_t version) {
    const uint32_t groups = reader.U32();
    if (reader.Failed() || !reader.CanRead(groups, 4)) return false;
    for (uint32_t g = 0; g < groups; ++g) {
        if (version >= 11 && !LoadEventList(reader)) return false;
        const uint32_t lists = reader.U32();
        if (reader.Failed() || !reader.CanRead(lists, 4)) return false;
        for (uint32_t l = 0; l < lists; ++l) {
            if (!LoadEventList(reader)) return false;
        }
    }
    return true;
}

bool CGUI::LoadEventList(ByteReader& reader) {
    const uint32_t count = reader.U32();
    if (reader.Failed() || !reader.CanRead(count, kEventRecordSize)) return false;
    // Room for the whole list is made once, at the first owner that is found. A later record with
    // a different owner is added without that preparation.
    bool grown = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t input = reader.U32();
        const uint32_t action = reader.U32();
        const uint32_t target = reader.U32();
        const uint32_t ownerId = reader.U32();
        CGUIObject* owner = m_screens.FindObject(ownerId);
        // All four fields are read before this test, so a record with an unknown owner is passed
        // over and the reader stands at the next one.
        if (!owner) continue;
        if (!grown) {
            owner->GrowEvents(count);
            grown = true;
        }
        CGUIEvent* record = owner->AddEvent(static_cast<int32_t>(input));
        if (!record) continue;
        record->action = static_cast<int32_t>(action);
        // The raw number is kept beside the resolved pointer, so actions that name neither a
        // screen nor a control still have their operand although their target is null.
        record->value = target;
        switch (record->action) {
        case GUI_ACTION_SELECT_SCREEN: record->target = m_screens.FindScreen(target); break;
        case GUI_ACTION_SELECT_CONTROL:
        case GUI_ACTION_NOTIFY_CONTROL: record->target = m_screens.FindCtrl(target); break;
        default: record->target = nullptr; break;
        }
    }
    return reader.Ok();
}

// Handles at most one input per call, then the pointer, then the screen's own update. An inactive
// screen gets none of these, and its input is not even polled.
void CGUI::Update() {
    m_inputConsumed = 0;
    CGUIScreen* screen = m_screens.GetCurrentScreen();
    if (!screen || !screen->IsActive()) return;
    if (screen != m_lastScreen) {
        // A screen never acts on the input of the frame in which it became current.
        m_lastScreen = screen;
        return;
    }
    const int32_t input = m_events.Poll();
    // A negative result means no input. Any other counts as consumed, even when the screen has no
    // record for it.
    if (input >= 0) {
        m_inputConsumed = 1;
        CGUIEvent* record = screen->FireEvent(input);
        if (record) {
            const int32_t eventId = InputToEventId(input);
            if (record->action == GUI_ACTION_SELECT_SCREEN) {
                // The old screen is told while it is still current, before the switch. Neither
                // this action nor the step back is queued, so the event callback does not hear of
                // them.
                screen->OnNotify(eventId, record->owner);
                SetCurrentScreen(static_cast<CGUIScreen*>(record->target));
                return;
            }
            if (record->action == GUI_ACTION_BACK_SCREEN) {
                m_screens.Back();
                return;
            }
            g_GUIEventQueue.Push(eventId, record->owner);
        }
    }
    // Firing an event or tracking the pointer can change the current screen or forget the last
    // one. The same test is therefore made again before each later step, so that a screen just
    // left is not updated once more.
    if (screen->AcceptsPointer() && screen == m_lastScreen && screen == m_screens.GetCurrentScreen()) {
        m_screens.TrackPointer();
    }
    if (screen == m_lastScreen && screen == m_screens.GetCurrentScreen()) screen->Update();
}

// Hands over one event per call and returns 1 if it did, so a caller can repeat it until it gets
// 0. The callback is tested before Pop; without one, the events stay in the queue.
int CGUI::DispatchQueuedEvent() {
    GUIEventCallback consumer = g_GUIEventQueue.GetConsumer();
    int32_t eventId = 0;
    CGUIObject* object = nullptr;
    if (!consumer || !g_GUIEventQueue.Pop(eventId, object)) return 0;
    consumer(eventId, object);
    return 1;
}

void CGUI::Render() {
    if (!g_pGUIRenderer) return;
    g_pGUIRenderer->SetShaderMode(kShaderModeGUI);
    g_pGUIRenderer->SetAlphaBlend(1);
    // Depth test and filtering return to what was found here. Blending does not: it is switched
    // off at the end whatever it was before, so later drawing that needs it must turn it on again.
    const int depth = g_pGUIRenderer->SetDepthTest(0);
    const int filtering = g_pGUIRenderer->SetFiltering(0);
    CGUIScreen* screen = m_screens.GetCurrentScreen();
    if (screen && screen->IsVisible()) screen->Draw();
    g_pGUIRenderer->SetFiltering(filtering);
    g_pGUIRenderer->SetDepthTest(depth);
    g_pGUIRenderer->SetAlphaBlend(0);
}

int CGUI::SetCurrentScreen(CGUIScreen* screen) { return m_screens.SetCurrentScreen(screen); }

int CGUI::SetCurrentScreenById(uint32_t id) { return m_screens.SetCurrentScreen(m_screens.FindScreen(id)); }

// Reaches every loaded screen, not just the current one.
void CGUI::BroadcastEvent(int32_t eventId, CGUIObject* argument) {
    for (uint32_t i = 0; i < m_screens.ScreenCount(); ++i) m_screens.GetScreen(i)->BroadcastEvent(eventId, argument);
}

// The queue is global, so the callback set here replaces the one set through any other CGUI.
void CGUI::SetEventCallback(GUIEventCallback callback) { g_GUIEventQueue.SetConsumer(callback); }

void CGUI::SetInputPollFunction(GUIInputPollFunction function) { m_events.SetPollFunction(function); }

void CGUI::RefreshTextureSizes() {
    if (!g_pGUIRenderer) return;
    for (int i = 0; i < CGUITextureTable::kMaxTextures; ++i) {
        CTexturePage* page = m_textures.Get(i);
        if (!page) continue;
        uint32_t width = 0, height = 0;
        // A page's size is overwritten only when the renderer can give one; otherwise the old size
        // stays. The table may have empty slots, hence the walk over its whole capacity.
        if (g_pGUIRenderer->GetTextureSize(page, width, height)) {
            page->width = width;
            page->height = height;
        }
    }
}

// Counts a control and, if it is a group, everything below it. The object must be a control
// because of the cast; screens are counted by CountObjectTypes itself. A type outside the table is
// not counted, but its children still are. Descent stops below depth 64, which bounds the
// recursion.
void CGUI::CountControl(const CGUIObject* object, int depth) {
    const int32_t type = object->GetType();
    if (type >= 0 && type < kGUIObjectTypeCount) ++m_typeCounts[type];
    const CGUIBaseCtrl* control = static_cast<const CGUIBaseCtrl*>(object);
    if (!control->IsGroup() || depth > 64) return;
    const CGUIGroupCtrl* group = static_cast<const CGUIGroupCtrl*>(control);
    for (uint32_t i = 0; i < group->ChildCount(); ++i) CountControl(group->GetChild(i), depth + 1);
}

void CGUI::CountObjectTypes() {
    // Starts from zero each time, so repeated calls do not add up.
    for (uint32_t& count : m_typeCounts) count = 0;
    for (uint32_t i = 0; i < m_screens.ScreenCount(); ++i) {
        const CGUIScreen* screen = m_screens.GetScreen(i);
        const int32_t type = screen->GetType();
        if (type >= 0 && type < kGUIObjectTypeCount) ++m_typeCounts[type];
        for (uint32_t c = 0; c < screen->CtrlCount(); ++c) CountControl(screen->GetCtrl(c), 0);
    }
}
