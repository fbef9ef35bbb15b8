/*
 * Turns the highlighted row of a three-row list into speech and a change of the companion's
 * behaviour. Selecting the control fills in the rows; deselecting it allocates a speech queue and
 * then gives the order of the current selection. The queue has to be allocated first because the
 * order adds its lines to it. Each spoken order also sets the global speech end time from the game
 * clock.
 */
#include "shell/screens/CommandListCtrl.h"

#include "Core/Clock.h"
#include "ai/brain/FollowBehaviours.h"
#include "media/movie/SpeechQueue.h"
#include "objects/HUDVehicleReads.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ScreenCtrls.h"

uint32_t g_ordersSpeechEndTime = 0;

namespace command_list {

constexpr int kFollowLine = 3717;
constexpr int kWaitLine = 3525;
constexpr int kRunLine = 263;
constexpr int kWalkLine = 1077;
constexpr int kCompanionLine = 2265;
constexpr float kSpeechRange = 1000.0f;
// Indexed by row, so the entries must stay in the order of kFollowOrder, kWaitOrder and
// kPaceOrder.
constexpr int32_t kRowSprites[CCommandListCtrl::kOrderCount] = {4, 13, 12};

// The player's line and the companion's answer, started at once.
void SayOrder(int queue, CHLO* player, CHLO* companion, int playerLine) {
    SpeechQueueAddLine(queue, player, UnitSpeechBank(player), playerLine, kSpeechRange, 0, nullptr, 1);
    SpeechQueueAddLine(queue, companion, UnitSpeechBank(companion), kCompanionLine, kSpeechRange, 0, nullptr, 1);
    SpeechQueueStart(queue);
    // A fixed allowance of 10000 ms from now, not the measured length of the two lines.
    g_ordersSpeechEndTime = GameMilliseconds() + CCommandListCtrl::kSpeechTimeMs;
}

}  // namespace command_list

CCommandListCtrl::CCommandListCtrl() { Select(0); }

void CCommandListCtrl::DrawItem(int32_t item) {
    if (item < 0 || item >= kOrderCount) return;
    if (auto* icon = dynamic_cast<CGUIPictureCtrl*>(FindChild(kIconChildId))) icon->SetSprite(command_list::kRowSprites[item]);
}

void CCommandListCtrl::GiveOrder(int32_t row) {
    CHLO* companion = CallCompanion();
    // Without a companion nothing is said and the speech end time stays as it was.
    if (!companion) return;
    CHLO* player = HUDControlledUnit();
    switch (row) {
    case kFollowOrder:
        command_list::SayOrder(m_speechQueue, player, companion, command_list::kFollowLine);
        CompanionSetFollowTarget(companion, player);
        break;
    case kWaitOrder:
        command_list::SayOrder(m_speechQueue, player, companion, command_list::kWaitLine);
        CompanionSetFollowTarget(companion, nullptr);
        if (HLOUnitGetVehicle(companion)) CompanionExitVehicle(companion);
        break;
    case kPaceOrder: {
        CompanionSetFollowTarget(companion, nullptr);
        // A companion in a vehicle stops following but keeps its movement mode, and no line is
        // spoken.
        if (HLOUnitGetVehicle(companion)) break;
        int32_t mode = CompanionGetMovementMode(companion);
        // Mode 0 counts as 1: the walk line is said and mode 2 is set. From mode 2 the run line is
        // said and mode 1 is set.
        if (mode == 0) mode = 1;
        command_list::SayOrder(m_speechQueue, player, companion,
                               mode == 2 ? command_list::kRunLine : command_list::kWalkLine);
        CompanionSetMovementMode(companion, mode == 2 ? 1 : 2);
        break;
    }
    default: break;
    }
}

int CCommandListCtrl::OnEvent(int32_t eventId, CGUIObject*) {
    switch (eventId) {
    case GUI_EVENT_REFRESH:
        m_speechQueue = kSpeechQueueNone;
        return 0;
    case GUI_EVENT_CTRL_SELECTED:
        SetItemCount(kOrderCount);
        return 1;
    case GUI_EVENT_CTRL_DESELECTED:
        m_speechQueue = SpeechQueueAlloc();
        GiveOrder(GetSelection());
        return 1;
    default: return 0;
    }
}

int CCommandListCtrl::OnNotify(int32_t eventId, CGUIObject* sender) {
    // In any other event mode this returns 1 with no sound, and the base list does not see the
    // event.
    if (GetGUIEventMode() != 1) return 1;
    switch (eventId) {
    case GUI_EVENT_CTRL_SELECTED: PlayScreenSound(kSelectedSound, 0); return 1;
    case GUI_EVENT_CTRL_DESELECTED:
    case GUI_EVENT_HIDE: return 1;
    case GUI_EVENT_INCREMENT:
    case GUI_EVENT_DECREMENT: PlayScreenSound(kMoveSound, 0); return 1;
    default: return CGUIListCtrl::OnNotify(eventId, sender);
    }
}
