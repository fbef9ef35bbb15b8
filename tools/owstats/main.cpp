// owstats: writes the statistics tables from one readable description, shows them as the game
// reads them and checks a data folder's tables.
#include <cstdio>
#include <cstring>
#include <string>

#include "StatsDescription.h"
#include "StatsDump.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"

namespace {

// The text stops in mid-sentence at "KIND is one of", because Usage prints the vocabulary names,
// the full stop and the exit statuses after it. Anything added at the end here would land in front
// of that list.
const char kUsage[] =
    "usage: owstats build SRC -o DIR\n"
    "       owstats dump DIR [TABLE]\n"
    "       owstats check DIR\n"
    "       owstats words KIND\n"
    "\n"
    "build writes the statistics tables the description SRC gives into DIR: per table\n"
    "(\"table Weaps.txt\") its records (\"record\"), each column on a line of its own as\n"
    "\"field value\", the value as the file holds it (words for the word columns, -1 where a\n"
    "column means none, numbers before the game's conversions); a \"defaults\" block gives\n"
    "values every record of its table takes unless it gives its own.\n"
    "dump runs the game's loaders over DIR's tables in the game's order and prints every record\n"
    "(or those of TABLE) field by field as the game holds it, then every report; it fails\n"
    "naming the table whose loader failed.\n"
    "check prints each table's record count, the reports and the authors' warnings (an\n"
    "experience level without an ExMods.txt row, a model name no file of DIR provides).\n"
    "words prints a vocabulary: KIND is one of";

// The result is 2 whichever stream is used, so a caller can write "return Usage()" for a bad
// command line. The help option passes stdout and drops the result.
int Usage(FILE* out = stderr)
{
    std::fputs(kUsage, out);
    // The list of kinds ends with a null pointer, not with a count.
    for (size_t i = 0; kStatVocabularyKinds[i]; ++i) std::fprintf(out, " %s", kStatVocabularyKinds[i]);
    std::fputs(".\n\nExit status: 0 done, 1 a table fails or check finds a report or warning, 2 bad usage or\n"
               "a description that cannot be written.\n",
               out);
    return 2;
}

// The two steps share one error string, and the second runs only if the first succeeds, so a
// description that cannot be read writes no tables.
int Build(const std::string& source, const std::string& folder)
{
    statsdesc::Description description;
    std::string error;
    if (!statsdesc::ReadFile(source, &description, &error) || !statsdesc::WriteTables(description, folder, &error)) {
        std::fprintf(stderr, "owstats: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

void PrintReports(const statsdump::LoadResult& result)
{
    for (const std::string& report : result.reports) std::printf("report: %s\n", report.c_str());
}

// LoadFolder fills the game's own tables, which statsdump::Dump then reads, so the printing has to
// come before statsShutDown. The result holds its own strings and stays usable afterwards. Reports
// are printed but leave the exit status alone; only a failed loader gives 1.
int Dump(const std::string& folder, const std::string& table)
{
    const statsdump::LoadResult result = statsdump::LoadFolder(folder);
    std::fputs(statsdump::Dump(table).c_str(), stdout);
    PrintReports(result);
    statsShutDown();
    if (result.failedTable.empty()) return 0;
    std::fprintf(stderr, "owstats: the loader of %s failed\n", result.failedTable.c_str());
    return 1;
}

int Check(const std::string& folder)
{
    const statsdump::LoadResult result = statsdump::LoadFolder(folder);
    for (const std::string& count : result.counts) std::printf("%s\n", count.c_str());
    PrintReports(result);
    // The warnings are worked out from the loaded tables, so they too must be gathered before
    // statsShutDown.
    const std::vector<std::string> warnings = statsdump::Warnings(folder);
    for (const std::string& warning : warnings) std::printf("warning: %s\n", warning.c_str());
    statsShutDown();
    if (!result.failedTable.empty()) {
        std::fprintf(stderr, "owstats: the loader of %s failed\n", result.failedTable.c_str());
        return 1;
    }
    // The condition covers both lists: one report or one warning is enough for 1.
    return result.reports.empty() && warnings.empty() ? 0 : 1;
}

int Words(const char* kind)
{
    // An unknown kind gives null and ends in the usage text. A known one is an array closed by an
    // entry whose word is null.
    const StatWord* words = GetStatVocabulary(kind);
    if (!words) return Usage();
    for (; words->word; ++words) std::printf("%d %s\n", words->number, words->word);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Help is tested first because it comes with a single argument, which the next check would
    // turn down.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    // From here on argv[2] exists, whatever the command.
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "build" && argc == 5 && std::strcmp(argv[3], "-o") == 0) return Build(argv[2], argv[4]);
    if (command == "dump" && (argc == 3 || argc == 4)) return Dump(argv[2], argc == 4 ? argv[3] : "");
    if (command == "check" && argc == 3) return Check(argv[2]);
    if (command == "words" && argc == 3) return Words(argv[2]);
    return Usage();
}
