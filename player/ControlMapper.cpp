#include "player/ControlMapper.h"

#include <algorithm>

CControlMapper::CControlMapper(int rows, int bindings, int controls)
    : rowCount(std::max(rows, 0)), bindingsPerControl(std::max(bindings, 0)), controlCount(std::max(controls, 0)),
      entries(static_cast<size_t>(rowCount) * bindingsPerControl * controlCount, -1) {}

void CControlMapper::ClearRow(int row) {
    const size_t perRow = static_cast<size_t>(bindingsPerControl) * static_cast<size_t>(controlCount);
    if (perRow == 0 || row < 0 || row >= rowCount) return;
    std::fill_n(entries.begin() + static_cast<std::ptrdiff_t>(row * perRow), perRow, -1);
}
