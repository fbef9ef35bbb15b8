/*
 * Makes the game's controls and PC option screens from their layout ids. CreateCtrlCallback looks
 * the id up in the game catalogue and passes what it cannot make to CreateCtrlCallbackPC, which
 * has a catalogue of its own. In both, FindRow finds the row and MakeFromRow names the owner to
 * the memory tracker before running the row's maker. Makers for published classes also store the
 * new control in a global pointer. The catalogues must stay sorted by id, and the build fails when
 * they are not.
 */
#include "shell/screens/GameControlFactory.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "Core/MemTrack.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUIPagedTextCtrl.h"
#include "shell/screens/AlarmLampsCtrl.h"
#include "shell/screens/CampaignCompleteToggleCtrl.h"
#include "shell/screens/CheatToggleCtrlA.h"
#include "shell/screens/CheatToggleCtrlB.h"
#include "shell/screens/CheatToggleCtrlC.h"
#include "shell/screens/CheatToggleCtrlD.h"
#include "shell/screens/CommandListCtrl.h"
#include "shell/screens/CompassCtrl.h"
#include "shell/screens/ControllerOptionsScreen.h"
#include "shell/screens/DetectionToggleCtrl.h"
#include "shell/screens/DistractionListCtrl.h"
#include "shell/screens/GUIZoomCtrl.h"
#include "shell/screens/HUDActionIconCtrl.h"
#include "shell/screens/HUDBarCtrl.h"
#include "shell/screens/HUDClockCtrl.h"
#include "shell/screens/HUDGaugeCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDItemCtrl.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/HUDPulseIconCtrl.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "shell/screens/HUDTimerPanelCtrl.h"
#include "shell/screens/InventoryListCtrl.h"
#include "shell/screens/KeyConfigListCtrl.h"
#include "shell/screens/KeyConfigScreen.h"
#include "shell/screens/MapCtrl.h"
#include "shell/screens/MouseAccelToggleCtrl.h"
#include "shell/screens/MouseInvertToggleCtrl.h"
#include "shell/screens/MouseOptionsScreen.h"
#include "shell/screens/NotebookPageListCtrl.h"
#include "shell/screens/ObjectiveArrowCtrl.h"
#include "shell/screens/PageTurnCtrl.h"
#include "shell/screens/ProgressBarCtrl.h"
#include "shell/screens/ProximityBarCtrl.h"
#include "shell/screens/SaveGameListCtrl.h"
#include "shell/screens/SearchlightCtrl.h"
#include "shell/screens/SliderFillCtrl.h"
#include "shell/screens/SliderKnobCtrl.h"
#include "shell/screens/SaveNameScreen.h"
#include "shell/screens/SoundOptionsScreen.h"
#include "shell/screens/SpritePairCtrl.h"
#include "shell/screens/StageListCtrl.h"
#include "shell/screens/TargetArrowCtrl.h"
#include "shell/screens/TimerHandCtrl.h"
#include "shell/screens/VehicleSeatListCtrl.h"

CHUDMessageCtrl* g_pHUDMessageCtrl = nullptr;
CHUDTimerCtrl* g_pHUDTimerCtrl = nullptr;
CProgressBarCtrl* g_pProgressBarCtrl = nullptr;
CPageTurnCtrl* g_pPageTurnCtrl = nullptr;
CGUIZoomCtrl* g_pGUIZoomCtrl = nullptr;

// Only forgets the pointers and deletes nothing. A new published class needs its line here too, or
// its pointer would outlive the GUI's controls.
void ClearPublishedGameControls() {
    g_pHUDMessageCtrl = nullptr;
    g_pHUDTimerCtrl = nullptr;
    g_pProgressBarCtrl = nullptr;
    g_pPageTurnCtrl = nullptr;
    g_pGUIZoomCtrl = nullptr;
}

namespace game_control_factory {

// One row of a catalogue: the id, the line the memory tracker records as the owner, and the
// function that makes (and for a published class also publishes) the control.
struct CatalogueRow {
    uint32_t id;
    int line;
    // Takes no arguments, so whatever a constructor needs has to be fixed in the maker itself, as
    // MakeBar does.
    CGUIBaseCtrl* (*make)();
};

// Gives each class a plain function with the same signature, so its address can stand in a
// constexpr row. A failed allocation gives null instead of throwing.
template <typename T>
CGUIBaseCtrl* Make() {
    return new (std::nothrow) T;
}

// The mode is a template argument because a row's maker is called without any; the catalogue uses
// modes 0 and 2.
template <int32_t Mode>
CGUIBaseCtrl* MakeBar() {
    return new (std::nothrow) CHUDBarCtrl(Mode);
}

// The pointer is stored even when the allocation failed, so its users see null.
template <typename T, T** Published>
CGUIBaseCtrl* MakePublished() {
    // Held as T* because the global has the derived type; the return converts it to the base. A
    // second control of the same class takes over the pointer from the first.
    T* control = new (std::nothrow) T;
    *Published = control;
    return control;
}

// __LINE__ is expanded where the macro is used, so each row carries its own source line and
// allocations can be told apart. Rows with MakePublished need the extra parentheses: without them
// the comma between the template arguments would split the maker into two macro arguments.
#define GAME_CTRL(id, maker) {id, __LINE__, maker}

// Sorted by id (checked below), so a look-up is a binary search.
constexpr CatalogueRow kGameCatalogue[] = {
    GAME_CTRL(0x02BB7178u, Make<CSliderFillCtrl>),
    GAME_CTRL(0x05797650u, Make<CCommandListCtrl>),
    GAME_CTRL(0x057D21E6u, Make<CHUDItemCountCtrl>),
    GAME_CTRL(0x1A705CD7u, Make<CHUDGaugeCtrl>),
    GAME_CTRL(0x21F64387u, Make<CHUDMessageBoxCtrl>),
    GAME_CTRL(0x24F3A3F8u, Make<CCampaignCompleteToggleCtrl>),
    GAME_CTRL(0x27FDF0BAu, Make<CGUIPagedTextCtrl>),
    GAME_CTRL(0x28908413u, Make<CProximityBarCtrl>),
    GAME_CTRL(0x29D7A3B6u, Make<CSliderFillCtrl>),
    GAME_CTRL(0x323DF487u, Make<CSliderFillCtrl>),
    GAME_CTRL(0x349E1125u, Make<CCheatToggleCtrlD>),
    GAME_CTRL(0x3D29939Bu, (MakePublished<CPageTurnCtrl, &g_pPageTurnCtrl>)),
    GAME_CTRL(0x459533B4u, Make<CHUDClockCtrl>),
    GAME_CTRL(0x4B039501u, Make<CStageListCtrl>),
    GAME_CTRL(0x4EE88687u, Make<CGUIButtonCtrl>),
    GAME_CTRL(0x5499A099u, Make<CHUDPulseIconCtrl>),
    GAME_CTRL(0x5D6989DAu, (MakePublished<CGUIZoomCtrl, &g_pGUIZoomCtrl>)),
    GAME_CTRL(0x6412152Bu, Make<CHUDTimerPanelCtrl>),
    GAME_CTRL(0x66A5B5A1u, Make<CHUDItemCountCtrl>),
    GAME_CTRL(0x6C6FF9B8u, Make<CGUIButtonCtrl>),
    GAME_CTRL(0x6EE42939u, Make<CSliderFillCtrl>),
    GAME_CTRL(0x7ABE304Bu, Make<CInventoryListCtrl>),
    GAME_CTRL(0x7D21E627u, Make<CHUDItemCountCtrl>),
    GAME_CTRL(0x7E2FBD50u, Make<CMapCtrl>),
    GAME_CTRL(0x80264F34u, Make<CCompassCtrl>),
    GAME_CTRL(0x95B286BCu, Make<CHUDActionIconCtrl>),
    GAME_CTRL(0x9CC4EE71u, Make<CAlarmLampsCtrl>),
    GAME_CTRL(0xA9844168u, (MakePublished<CProgressBarCtrl, &g_pProgressBarCtrl>)),
    GAME_CTRL(0xAC5962E1u, (MakePublished<CHUDTimerCtrl, &g_pHUDTimerCtrl>)),
    GAME_CTRL(0xAE7520CDu, Make<CVehicleSeatListCtrl>),
    GAME_CTRL(0xB0ED7E02u, Make<CCheatToggleCtrlC>),
    GAME_CTRL(0xB3507822u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB3507894u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350A314u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350A3A2u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350CE39u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350CEA2u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350CEE2u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350CEF9u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350D554u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xB350F8CFu, Make<CSearchlightCtrl>),
    GAME_CTRL(0xBE78433Bu, Make<CGUIButtonCtrl>),
    GAME_CTRL(0xBF4DF0F3u, Make<CSpritePairCtrl>),
    GAME_CTRL(0xBF8FAA6Fu, (MakePublished<CHUDMessageCtrl, &g_pHUDMessageCtrl>)),
    GAME_CTRL(0xC100AF69u, Make<CTargetArrowCtrl>),
    GAME_CTRL(0xD0C069C2u, Make<CCheatToggleCtrlA>),
    GAME_CTRL(0xD5F27C7Du, Make<CDistractionListCtrl>),
    GAME_CTRL(0xDA7ABE30u, Make<CInventoryListCtrl>),
    GAME_CTRL(0xDCCBC2E0u, Make<CCheatToggleCtrlB>),
    GAME_CTRL(0xDF56D5F0u, MakeBar<0>),
    GAME_CTRL(0xDF8A8161u, Make<CObjectiveArrowCtrl>),
    GAME_CTRL(0xE27FCC22u, MakeBar<2>),
    GAME_CTRL(0xE41C8577u, Make<CHUDItemCountCtrl>),
    GAME_CTRL(0xE5C8BC95u, Make<CNotebookPageListCtrl>),
    GAME_CTRL(0xEC599557u, Make<CTimerHandCtrl>),
    GAME_CTRL(0xF2933E85u, Make<CSliderKnobCtrl>),
    GAME_CTRL(0xF2B6B0DBu, Make<CDetectionToggleCtrl>),
    GAME_CTRL(0xFAB35023u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xFAB3504Eu, Make<CSearchlightCtrl>),
    GAME_CTRL(0xFAB35078u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xFAB35095u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xFAB350D5u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xFAB350F8u, Make<CSearchlightCtrl>),
    GAME_CTRL(0xFFBC9E24u, Make<CHUDItemCtrl>),
};

// Searched after the game catalogue, so an id put in both would be made from the game's row as
// long as that allocation succeeds.
constexpr CatalogueRow kPCCatalogue[] = {
    GAME_CTRL(0x35AA2323u, Make<CMouseInvertToggleCtrl>),
    GAME_CTRL(0x5FA8E286u, Make<CKeyConfigListCtrl>),
    GAME_CTRL(0xDAB796A0u, Make<CMouseAccelToggleCtrl>),
    GAME_CTRL(0xED13BCE2u, Make<CSaveGameListCtrl>),
};

#undef GAME_CTRL

// Compares neighbours only, which is enough for the whole order. An equal pair fails as well as a
// descending one, so a repeated id is caught.
template <size_t N>
constexpr bool IsSortedById(const CatalogueRow (&rows)[N]) {
    for (size_t i = 1; i < N; ++i) {
        if (rows[i - 1].id >= rows[i].id) return false;
    }
    return true;
}
// Checked at compile time, since a row out of order would make the binary search miss ids without
// any error.
static_assert(IsSortedById(kGameCatalogue), "the game catalogue must be sorted by id, each id once");
static_assert(IsSortedById(kPCCatalogue), "the PC catalogue must be sorted by id, each id once");

// lower_bound stops at the first row whose id is not below the one sought. For 0x05797651 in the
// game catalogue that is the row 0x057D21E6; the ids differ, so the answer is null.
template <size_t N>
const CatalogueRow* FindRow(const CatalogueRow (&rows)[N], uint32_t id) {
    const CatalogueRow* end = rows + N;
    const CatalogueRow* row =
        std::lower_bound(rows, end, id, [](const CatalogueRow& r, uint32_t value) { return r.id < value; });
    // An id above the last row gives end, which must be ruled out before the row is read.
    return row != end && row->id == id ? row : nullptr;
}

// The owner has to be set before make runs, as the allocation happens in there.
CGUIBaseCtrl* MakeFromRow(const CatalogueRow& row, const char* source, const char* function) {
    MemSetOwner(source, row.line, function);
    return row.make();
}

}  // namespace game_control_factory

// An id with no game row and a game row whose allocation failed both go on to the PC catalogue.
// The two catalogues share no id, so a failed game control ends up as null.
CGUIBaseCtrl* CreateCtrlCallback(int32_t /*type*/, uint32_t id) {
    using namespace game_control_factory;
    if (const CatalogueRow* row = FindRow(kGameCatalogue, id)) {
        if (CGUIBaseCtrl* control = MakeFromRow(*row, "screens", "CreateCtrlCallback")) return control;
    }
    return CreateCtrlCallbackPC(id);
}

CGUIScreen* CreateScreenCallbackPC(uint32_t id) {
    // Set once for the whole switch, so unlike the catalogue rows these screens share one recorded
    // owner line.
    MEM_OWNER("screensPC", "CreateScreenCallbackPC");
    switch (id) {
    case 0xAEB3C1B5u: return new (std::nothrow) CSoundOptionsScreen;
    case 0x0DE6C6F9u: return new (std::nothrow) CMouseOptionsScreen;
    case 0xA56EDA53u: return new (std::nothrow) CControllerOptionsScreen;
    case 0xE2D63675u: return new (std::nothrow) CKeyConfigScreen;
    case 0x603B17F9u: return new (std::nothrow) CSaveNameScreen;
    default: return nullptr;
    }
}

CGUIBaseCtrl* CreateCtrlCallbackPC(uint32_t id) {
    using namespace game_control_factory;
    const CatalogueRow* row = FindRow(kPCCatalogue, id);
    return row ? MakeFromRow(*row, "screensPC", "CreateCtrlCallbackPC") : nullptr;
}
