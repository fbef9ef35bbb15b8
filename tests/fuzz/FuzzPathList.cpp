// The search-path list ("PathList.ini"): read from disk, then names found through it as the file
// layer finds loose files.
#include "FuzzSupport.h"

#include "Core/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::WriteFile("PathList.ini", data, size);
    fuzz::WriteFile("Strings/GenStrs.loc", "x");
    fuzz::WriteFile("Gui/Front.gui", "x");
    LoadPathList("PathList.ini");
    for (const char* name : {"GenStrs.loc", "Data\\Gui\\Front.gui", "C:\\Game\\Missing.txt", "Front.gui"}) {
        FindFile(name, 0);
        FileExists(name);
        if (CFileCache2* handle = FileOpen(name, 0)) FileClose(handle);
    }
    GetPathListLastHit();
    FreePathList();
    return 0;
}
