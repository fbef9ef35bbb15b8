// A movie script as the level reads it (byte 0 even), or a ".env" movie list naming movie files
// (byte 0 odd); then the movies played for a few hundred frames with the recorded script
// operations, skipped, saved, restored from their own chunk and from the input's bytes.
#include "FuzzSupport.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "media/cutscene/EMovieManager.h"
#include "media/cutscene/LevelMovies.h"
#include "tests/support/RecordingScriptOperations.h"

#include <string>
#include <vector>

namespace fuzzmovie {

int g_skip = 0;
int Skip() { return g_skip; }

}  // namespace fuzzmovie

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const uint8_t steer = input.Byte();
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());

    CHandTimeSource gameSource;
    CHandTimeSource realSource;
    CClock gameClock(&gameSource);
    CClock realClock(&realSource);
    CClock* savedGame = g_pGameClock;
    CClock* savedReal = g_pRealClock;
    g_pGameClock = &gameClock;
    g_pRealClock = &realClock;
    CRecordingScriptOperations operations;
    SetScriptOperations(&operations);
    CEMovieManager manager;
    g_pEMovieManager = &manager;

    LoadLevelMovies(nullptr, nullptr, 0);
    g_eMovieGlobals.version = steer >> 4;
    if (steer & 1) {
        const char* cursor = text.c_str();
        LoadLevelMovies(&cursor, text.c_str() + text.size(), 79 + (steer >> 1));
    } else {
        manager.AddMovieText(text.c_str(), text.c_str() + text.size(), nullptr);
        manager.RunInitialiseScenes();
    }
    for (int32_t m = 0; m < manager.MovieCount(); ++m) {
        CEMovie* movie = manager.GetMovie(m);
        movie->SetSkipTest(&fuzzmovie::Skip);
        if (CEMovieTrigger* trigger = movie->FindManualTrigger(nullptr)) trigger->Fire();
    }
    for (int frame = 0; frame < 300; ++frame) {
        fuzzmovie::g_skip = frame == 150 ? 1 : 0;
        gameSource.StepMilliseconds(33);
        realSource.StepMilliseconds(33);
        gameClock.Tick();
        realClock.Tick();
        manager.Update();
    }
    std::vector<uint8_t> chunk(manager.GetSaveSize());
    ByteWriter out(chunk.data(), chunk.size());
    if (manager.Save(out)) {
        ByteReader own(chunk.data(), out.Position());
        manager.Load(own);
    }
    ByteReader foreign(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    manager.Load(foreign);
    manager.Update();

    manager.Purge();
    g_pEMovieManager = nullptr;
    SetScriptOperations(nullptr);
    g_pGameClock = savedGame;
    g_pRealClock = savedReal;
    return 0;
}
