/*
 * Reads one movie event from script text and later runs it through the event table registered in
 * g_eMovieGlobals. Reading turns the type name into a row number, which then picks the row's
 * allocate, execute and free functions. The table must therefore be registered before events are
 * read and stay the same until they are destroyed.
 */
#include "media/cutscene/EMovieEvent.h"

#include "Core/TextScan.h"
#include "media/cutscene/EMovie.h"
#include "media/cutscene/EMovieGlobals.h"
#include "media/cutscene/MovieEvents.h"
#include "platform/os/Os.h"

namespace emovieevent {

std::vector<std::string> g_eventsRun;
constexpr size_t kEventsKept = 256;

// A full list drops its oldest line: the 257th run pushes out the 1st. An event with no track,
// scene or movie is logged under "?".
void NoteRun(const CEMovieEvent& event, const char* name) {
    const CEMovieScene* scene = event.track != nullptr ? event.track->scene : nullptr;
    const CEMovie* movie = scene != nullptr ? scene->movie : nullptr;
    const std::string line = std::string(movie != nullptr ? movie->name : "?") + ": " + name;
    plat::OutputDebugString("movie " + line + "\n");
    if (g_eventsRun.size() >= kEventsKept) g_eventsRun.erase(g_eventsRun.begin());
    g_eventsRun.push_back(line);
}

}  // namespace emovieevent

const std::vector<std::string>& MovieEventsRun() { return emovieevent::g_eventsRun; }

CEMovieEvent::CEMovieEvent() = default;

CEMovieEvent::~CEMovieEvent() {
    const MovieEventDef* table = g_eMovieGlobals.eventTable;
    if (table != nullptr && type >= 0 && type < g_eMovieGlobals.eventCount && table[type].free != nullptr) table[type].free(this);
}

int CEMovieEvent::Read(const char** cursor) {
    char word[64];
    char typeName[64];
    sscanf1(cursor, "%s", word);
    ReadLabelledString(cursor, nullptr, typeName, sizeof typeName);
    type = FindMovieEventType(typeName);
    const int32_t version = g_eMovieGlobals.version;
    int32_t unused = 0;
    flags = 0;
    // Version 3 text has only the flags here, version 4 adds one number and version 7 a second;
    // the added ones are read just to move the cursor.
    if (version >= 1) sscanf1(cursor, "%d", &flags);
    if (version >= 4) sscanf1(cursor, "%d", &unused);
    if (version >= 7) sscanf1(cursor, "%d", &unused);
    sscanf1(cursor, "%f %f", &start, &duration);
    // The kind words in the text are passed over; the registered descriptor row decides how each
    // value is read.
    for (int i = 0; i < kMovieEventArgs; ++i) sscanf1(cursor, "%s", word);

    MovieEventArg args[kMovieEventArgs];
    const MovieEventDesc* desc = g_eMovieGlobals.descriptorTable;
    if (desc != nullptr && type < g_eMovieGlobals.eventCount) {
        for (int i = 0; i < kMovieEventArgs; ++i) ReadMovieEventArg(&args[i], cursor, desc[type].kinds[i]);
    }
    const MovieEventDef* table = g_eMovieGlobals.eventTable;
    // args goes away when Read returns, so the allocator must copy whatever the event keeps.
    if (table != nullptr && type < g_eMovieGlobals.eventCount && table[type].allocate != nullptr) table[type].allocate(this, args);
    return 1;
}

void CEMovieEvent::Execute() {
    const MovieEventDef* table = g_eMovieGlobals.eventTable;
    if (table == nullptr || type < 0 || type >= g_eMovieGlobals.eventCount || table[type].execute == nullptr) return;
    emovieevent::NoteRun(*this, table[type].name);
    // The item lives in this call's stack frame, so the execute function must not keep its
    // address.
    MovieEventItem item;
    InitTimerRecord(&item.timer);
    item.event = this;
    table[type].execute(&item);
}
