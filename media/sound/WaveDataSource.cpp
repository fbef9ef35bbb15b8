/*
 * Shared base behaviour of wave sources, with helpers that vet a file name before opening it and
 * keep per-cursor file and report state.
 */
#include "media/sound/WaveDataSource.h"

#include "Core/DebugMessage.h"
#include "platform/os/Os.h"

// Deletion recurses through the links, so code freeing sources singly must null both first, as
// CSourceTree::DeleteSources does.
CWaveDataSource::~CWaveDataSource() {
    delete left;
    delete right;
}

void CWaveDataSource::Close(CReadCursor& cursor) { (void)cursor; }

bool IsSafeSoundFileName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // For "a/../b" the second round spans 2 to 4 and refuses; "a..b" is one component and passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::FILE* OpenSoundDataFile(const std::string& name, const char* what) {
    if (!IsSafeSoundFileName(name)) {
        DebugMessage("%s file name \"%s\" leaves the data folder: not opened", what, name.c_str());
        return nullptr;
    }
    return plat::OpenFile(name, "rb");
}

void CloseCursorFile(CReadCursor& cursor) {
    if (cursor.file) std::fclose(cursor.file);
    // Cleared so that a second call does not close the file twice.
    cursor.file = nullptr;
}

void ReportUnknownFilters(CReadCursor& cursor, uint32_t sampleId) {
    if (cursor.unknownFilters == 0 || cursor.unknownFiltersReported) return;
    // The flag sits in the cursor, so each cursor reports separately.
    cursor.unknownFiltersReported = true;
    DebugMessage("Sample %08X has ADPCM blocks with an unknown filter (decoded without prediction)", sampleId);
}
