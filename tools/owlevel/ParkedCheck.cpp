#include "tools/owlevel/ParkedCheck.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>

namespace parkedcheck {

namespace {

// The kinds the event log names object ids by, and the needs kinds that are objects.
const std::regex kActedId(R"(\b(unit|item|vehicle|object|door|hlo) (\d+))");
const std::set<std::string> kObjectKinds = {"unit", "item", "vehicle", "object", "door", "ladder", "clock"};

bool StageIs(const std::filesystem::path& input, const std::string& level) {
    std::ifstream file(input);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("# stage ", 0) == 0) {
            std::istringstream words(line.substr(8));
            std::string stage;
            words >> stage;
            return stage == level + ".dll";
        }
    }
    return false;
}

// What the level's kept logs show of the ids their script rows name: the ids acted on while they
// may be in play, each with its first log, and the ids only named while switched off, each with
// its first log.
struct Named {
    std::map<long long, std::string> acted;
    std::map<long long, std::string> keptOff;
};

// The AI's own lines about a unit: only a unit in play has them.
const std::regex kAiUnit(R"(^\d+ ai (?:unit(\d+) |turn soldier (\d+)$))");

Named NamedIds(const std::string& level, const std::string& logsDir, Result& result) {
    Named named;
    std::error_code error;
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(logsDir, error)) {
        if (entry.path().extension() != ".events") continue;
        std::filesystem::path input = entry.path();
        input.replace_extension(".input");
        if (StageIs(input, level)) logs.push_back(entry.path());
    }
    if (error) result.errors.push_back(logsDir + ": cannot be read");
    std::sort(logs.begin(), logs.end());
    // A recording plays on past its level's end into the next stage (and a save-and-load one
    // through the front end and back), so only the rows played while the level is the stage count:
    // the next level's script names its own ids, which may be the same numbers.
    const std::string ownStage = level + ".dll";
    for (const std::filesystem::path& log : logs) {
        const std::string logName = log.filename().string();
        std::ifstream file(log);
        std::string line;
        bool inLevel = true;
        // Of this log: the ids a row has named, and of them those a switch-off named first and
        // nothing has switched on since. A save keeps an entry's switch, so a load goes on with it.
        std::set<long long> seen;
        std::set<long long> off;
        auto inPlay = [&](long long id) {
            off.erase(id);
            named.acted.emplace(id, logName);
        };
        while (std::getline(file, line)) {
            const size_t stage = line.find(" stage next ");
            if (stage != std::string::npos) {
                std::istringstream words(line.substr(stage + 12));
                std::string name;
                words >> name;
                inLevel = name == ownStage;
                continue;
            }
            if (!inLevel) continue;
            std::smatch ai;
            if (std::regex_search(line, ai, kAiUnit)) {
                const std::string id = ai[1].matched ? ai[1].str() : ai[2].str();
                if (off.count(std::stoll(id)) != 0) inPlay(std::stoll(id));
                continue;
            }
            if (line.find(" script ") == std::string::npos) continue;
            // Switching an entry off keeps it out of play: a parked one was never in it, and rows
            // that name it while it stays off (a waypoint, a route) leave it out of play too. A row
            // that may switch it on (a switch-on, a spawn point's) brings it into play.
            const bool switchOff = line.find(" script HLODeactivate ") != std::string::npos;
            const bool switchOn = line.find(" script HLOActivate ") != std::string::npos ||
                                  line.find(" script Spawn") != std::string::npos;
            for (std::sregex_iterator it(line.begin(), line.end(), kActedId), end; it != end; ++it) {
                const long long id = std::stoll((*it)[2].str());
                const bool first = seen.insert(id).second;
                if (switchOff) {
                    if (first) off.insert(id);
                } else if (off.count(id) != 0 && !switchOn) {
                    named.keptOff.emplace(id, logName);
                } else {
                    inPlay(id);
                }
            }
        }
    }
    for (const auto& [id, log] : named.acted) named.keptOff.erase(id);
    return named;
}

// "KIND ID" -> reason, of the level's allow-list lines.
std::map<std::string, std::string> Allowed(const std::string& level, const std::string& allowFile, Result& result) {
    std::map<std::string, std::string> allowed;
    if (allowFile.empty()) return allowed;
    std::ifstream file(allowFile);
    if (!file) {
        result.errors.push_back(allowFile + ": cannot be read");
        return allowed;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name, kind, id, reason;
        words >> name >> kind >> id;
        std::getline(words, reason);
        reason.erase(0, reason.find_first_not_of(' '));
        if (id.empty() || reason.empty()) {
            result.errors.push_back(allowFile + ":" + std::to_string(number) + ": expected LEVEL KIND ID REASON");
            continue;
        }
        if (name == level) allowed[kind + " " + id] = reason;
    }
    return allowed;
}

}  // namespace

Result CheckParked(const std::string& level, const std::string& parkedFile, const std::string& logsDir,
                   const std::string& allowFile) {
    Result result;
    std::ifstream parked(parkedFile);
    if (!parked) {
        result.errors.push_back(parkedFile + ": cannot be read");
        return result;
    }
    const Named named = logsDir.empty() ? Named() : NamedIds(level, logsDir, result);
    const std::map<std::string, std::string> allowed = Allowed(level, allowFile, result);
    std::string line;
    while (std::getline(parked, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++result.parked;
        std::istringstream words(line);
        std::string kind, id, word;
        words >> kind >> id;
        bool shown = false;
        while (words >> word) shown = shown || word == "shown";
        std::string why;
        if (shown) why = "shown to the player";
        if (kObjectKinds.count(kind) != 0) {
            char* end = nullptr;
            const long long number = std::strtoll(id.c_str(), &end, 10);
            const bool isNumber = end && *end == 0 && !id.empty();
            const auto found = isNumber ? named.acted.find(number) : named.acted.end();
            if (found != named.acted.end()) why += (why.empty() ? "" : ", ") + ("acted on in " + found->second);
            const auto off = isNumber ? named.keptOff.find(number) : named.keptOff.end();
            if (off != named.keptOff.end()) {
                result.keptOff.push_back(kind + " " + id + " (switched off before the level names it, never on again, in " +
                                         off->second + ")");
            }
        }
        if (why.empty()) continue;
        const auto allow = allowed.find(kind + " " + id);
        if (allow != allowed.end()) {
            result.allowed.push_back(kind + " " + id + " (" + allow->second + ")");
        } else {
            result.failures.push_back(kind + " " + id + ": " + why);
        }
    }
    return result;
}

}  // namespace parkedcheck
