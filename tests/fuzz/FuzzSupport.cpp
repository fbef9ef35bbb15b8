/*
 * Gives the fuzz targets a private temporary folder to work in and puts the file layer back to a
 * known state before each input. Begin comes first: it makes the folder on its first call, and
 * WriteFile then places the input's bytes there under the names the readers look up. StatTable and
 * LevelBlock build on this to run a whole table load or a level module's restore on one input. The
 * folder, the null device, the demo texts and the call recorder last for the process, so whatever
 * an input may change in them is reset on a later call.
 */
#include "FuzzSupport.h"

#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "platform/gfx/NullGfx.h"
#include "platform/gfx/NullGfxDevice.h"
#include "platform/os/Os.h"
#include "render/TextureDevice.h"
#include "StatsDescription.h"
#include "objects/Stats.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"
#include "tests/support/RecordingGameFuncs.h"
#include "player/script/RowValues.h"
#include "shell/GameDataTables.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace fuzz {
namespace {

// Empty until the first Begin, which uses that as its first-call test. Defined ahead of g_remover,
// so it is destroyed after it and the remover can still read the path.
std::string g_folder;

void DropReport(const char*, void*) {}

// An array of objects with a destructor, so that the compiler stores its element count in front.
struct FuzzCookieArray {
    ~FuzzCookieArray() { value = 0; }
    int value = 1;
};
// Volatile, so that the compiler cannot drop the new and delete pair as having no effect.
FuzzCookieArray* volatile g_cookieArray = nullptr;

// The memory tracker fills every released block, the count in front of such an array included;
// under clang's AddressSanitizer that count stays poisoned while the array lives, so the tracker
// must hand the block back to the sanitizer first. Checked once at start, so that every target
// would stop at once were it not.
void CheckArrayRelease()
{
    g_cookieArray = new FuzzCookieArray[3];
    delete[] g_cookieArray;
    g_cookieArray = nullptr;
}

// The folder is removed when the process ends, so that a long fuzzing run leaves nothing.
struct FolderRemover {
    ~FolderRemover()
    {
        if (g_folder.empty()) return;
        std::error_code ignored;
        // The process stands inside the folder, so it steps out before removing it.
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(g_folder, ignored);
    }
};
FolderRemover g_remover;

}  // namespace

void Begin()
{
    if (g_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostwick-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        g_folder = pattern;
        setenv("OSTWICK_HOME", (g_folder + "/home").c_str(), 1);
        // The targets open bare names such as "Fuzz.OCT", which resolve to what WriteFile made
        // only from inside this folder.
        std::filesystem::current_path(g_folder);
        SetDebugMessageSink(&DropReport, nullptr);
        ClearWorkDirectory();
        SetWorkDirectory();
        InitialiseFileCaches();
        CheckArrayRelease();
    }
    // The null device keeps its call trace in memory; one input's draws must not slow the next.
    if (plat::NullGfxDevice* device = plat::LastNullDevice()) device->ClearTrace();
    // From here on the reset runs for every input. Files of earlier inputs stay on disk, so a
    // target must rewrite each name it reads, with empty text if need be.
    CloseCatalog();
    SetFilingFlags(0);
    SetFileSearchMode(1);
    FreePathList();
    if (CFileCache2* cache = GetFileCache()) {
        if (cache->IsOpen()) cache->Close();
        cache->Reset(0, nullptr);
    }
    plat::FlushPathCache();
}

const std::string& Folder() { return g_folder; }

// The name must be relative: joining an absolute path would replace the folder. Missing parent
// folders are made and an older file is overwritten.
std::string WriteFile(const std::string& relative, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = std::filesystem::path(g_folder) / relative;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    plat::FlushPathCache();
    return path.string();
}

std::string WriteFile(const std::string& relative, std::string_view text)
{
    return WriteFile(relative, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

plat::GfxDevice* NullDevice()
{
    static plat::GfxDevice* device = [] {
        plat::NullGfxConfig config;
        config.adapters.push_back(plat::DefaultNullAdapter());
        auto* object = new plat::NullGfxObject(config, nullptr);
        plat::PresentParameters parameters;
        parameters.backBufferWidth = 640;
        parameters.backBufferHeight = 480;
        parameters.backBufferFormat = plat::FMT_X8R8G8B8;
        plat::GfxDevice* made = nullptr;
        if (plat::GfxFailed(object->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, plat::CREATE_HARDWARE_VERTEXPROCESSING,
                                                 parameters, &made))) {
            std::abort();
        }
        return made;
    }();
    // Set on every call, though the device is made once, so that a texture device set in between
    // is replaced.
    SetTextureDevice(device);
    return device;
}

// Keeps the full length: the bytes 'a', 0, 'b' give a string of size 3.
std::string Text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

int StatTable(const char* file, const uint8_t* data, size_t size)
{
    // The demo tables' texts, written once from the description.
    static const std::vector<std::pair<std::string, std::string>> demo = [] {
        std::vector<std::pair<std::string, std::string>> texts;
        statsdesc::Description description;
        std::string error, text;
        if (!statsdesc::ReadFile(OSTWICK_STATS_DESCRIPTION, &description, &error)) std::abort();
        for (const statsdesc::Table& table : description.tables) {
            if (!statsdesc::TableText(table, &text, &error)) std::abort();
            texts.emplace_back(table.spec->file, text);
        }
        return texts;
    }();
    static std::string prepared;
    // The neighbouring tables are laid out again only when the table under test changes.
    if (prepared != file) {
        // The tables read before this one, and none of those after.
        bool before = true;
        // With tables A, B, C and B under test, all three files are removed and only A's demo text
        // is written back; the input then becomes B.
        for (const GameDataTable& table : kGameDataTables) {
            if (std::string(table.fileName) == file) before = false;
            std::error_code ignored;
            std::filesystem::remove(g_folder + "/" + table.fileName, ignored);
            for (const auto& [name, text] : demo) {
                if (before && name == table.fileName) WriteFile(name, text);
            }
        }
        prepared = file;
    }
    WriteFile(file, data, size);
    const int loaded = loadGameDataTables();
    LoadStatModels();
    statsShutDown();
    // Always 0, the value libFuzzer expects, whatever the load returned.
    return loaded & 0;
}

namespace {

std::string LevelModulePath(const char* module) {
    const char* named = std::getenv("OSTWICK_FUZZ_GAME");
    const std::string folder = named != nullptr ? named : plat::ProgramDirectory();
    const std::string path = folder + "/levels/" + module + ".so";
    return std::filesystem::exists(path) ? path : std::string();
}

}  // namespace

// The first kLevelSaveBlockSize bytes are the level's saved block, filled up with zeros when the
// input is shorter; the bytes after it are events of eight bytes each. Without the module nothing
// runs.
int LevelBlock(const char* module, const int32_t (&words16)[16], const char* movieName, const uint8_t* data, size_t size)
{
    const std::string path = LevelModulePath(module);
    if (path.empty()) return 0;
    static CRecordingGameFuncs* recording = new CRecordingGameFuncs;
    recording->ClearCalls();
    recording->ClearAnswers();
    // GameGetRestoreFlag: a restore.
    recording->SetAnswer(38, RowValueOf(static_cast<int32_t>(1)));
    if (!loadLevelModuleWith(path.c_str(), &recording->Table()) || !g_pLevelTable) {
        // Also reached when the load succeeded but left no level table, so the module is unloaded
        // here too.
        unloadLevelModule();
        return 0;
    }
    const LevelFuncs* level = g_pLevelTable;
    level->LevelOnEvent(0, nullptr);
    std::vector<char> block(kLevelSaveBlockSize, 0);
    for (size_t i = 0; i < size && i < block.size(); ++i) block[i] = static_cast<char>(data[i]);
    const char* end = level->LevelLoad(block.data());
    if (end != nullptr) {
        level->LevelOnEvent(77, nullptr);
        // The restore is over, so the events below see the flag as 0.
        recording->SetAnswer(38, RowValueOf(static_cast<int32_t>(0)));
        // Byte 0 modulo 87 is the code, bytes 1 to 6 each pick one of the 16 words, and byte 7
        // counts only for code 20. A first byte of 107 gives code 20, and an odd byte 7 then
        // passes movieName. A tail under eight bytes is ignored.
        for (size_t at = block.size(); at + 8 <= size; at += 8) {
            const int code = data[at] % 87;
            int words[8] = {};
            for (int w = 0; w < 6; ++w) words[w] = words16[data[at + 1 + w] % 16];
            if (code == 0 || code == 19 || code == 77 || code == 86) {
                level->LevelOnEvent(code, nullptr);
            } else if (code == 20) {
                LevelMovieEndBlock movie{nullptr, nullptr, (data[at + 7] & 1) ? movieName : nullptr};
                level->LevelOnEvent(code, reinterpret_cast<int*>(&movie));
            } else {
                level->LevelOnEvent(code, words);
            }
            level->LevelUpdate();
            recording->ClearCalls();
        }
    }
    // Unloaded after each input, so the next one goes through the module load again.
    unloadLevelModule();
    return 0;
}

}  // namespace fuzz
