// One double page of the notebook: a pair of GUI screens (left and right) and the page's place in
// the book. Objective pages list up to seven of the mission's shown objectives; detail pages show
// one part (of up to three) of one objective's text.
#pragma once

#include <cstdint>

class CGUIScreen;
struct MissionObjective;

class CNotebookPage {
public:
    enum Kind : int32_t { kObjectivePage = 0, kDetailPage = 1 };
    static constexpr int kObjectivesPerPage = 7;

    CNotebookPage(int32_t kind, int32_t index);

    // Detail pages of one objective share a category; objective pages have none.
    const MissionObjective* GetCategory() const { return kind == kDetailPage ? objective : nullptr; }
    // Empty again for a new build of the book.
    void Clear();

    int32_t kind;
    uint32_t leftId;
    uint32_t rightId;
    CGUIScreen* left = nullptr;
    CGUIScreen* right = nullptr;
    CNotebookPage* previous = nullptr;
    CNotebookPage* next = nullptr;
    CNotebookPage* parent = nullptr;
    int32_t inUse = 0;
    int32_t index;
    // Objective pages.
    MissionObjective* objectives[kObjectivesPerPage] = {};
    CNotebookPage* firstDetail[kObjectivesPerPage] = {};
    int32_t objectiveCount = 0;
    MissionObjective* firstOpen = nullptr;
    // Detail pages.
    MissionObjective* objective = nullptr;
    uint8_t part = 0;
};
