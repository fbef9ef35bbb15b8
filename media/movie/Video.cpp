/*
 * Creates the video player and holds what does not depend on its kind: the track choice and the
 * target rectangle.
 */
#include "media/movie/Video.h"

#include "Core/MemTrack.h"
#include "media/movie/BinkVideo.h"

CVideo* g_pVideo = nullptr;

int VideoTrackForLanguage(int language) {
    switch (language) {
    case 1: return 1;
    // Languages 2 and 3 cross over: 2 takes track 3 and 3 takes track 2. Numbers outside 1 to 5
    // get track 0.
    case 2: return 3;
    case 3: return 2;
    case 4: return 4;
    case 5: return 5;
    default: return 0;
    }
}

CVideo* CVideo::Create() {
    MEM_OWNER("Video", "CVideo::Create");
    return new CBinkVideo;
}

CVideo::~CVideo() = default;

void CVideo::SetRect(float x, float y, float width, float height) {
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    useRect = 1;
}

void CVideo::ClearRect() { useRect = 0; }
