// owsound: writes the game's sound data from one readable description (caches, banks, streamed
// and interactive-music files, with samples synthesised from recipes or read from WAV files),
// prints caches and banks, decodes a cached sample through the game's own sources and decoder,
// prints the ids of sample names, and plays sounds and walks environment sounds through the
// game's own sound manager.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "OwsoundEncoder.h"
#include "OwsoundFormats.h"
#include "OwsoundPlay.h"
#include "OwsoundSynth.h"
#include "media/sound/AdpcmDecoder.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundCache.h"
#include "media/sound/WaveDataSource.h"
#include "media/sound/WaveDataSourceIMus.h"
#include "media/sound/WaveDataSourcePsf.h"
#include "platform/os/Os.h"
#include "tools/toolargs/ToolArgs.h"

namespace fs = std::filesystem;

namespace {

// The text repeats defaults and limits that the code below holds, such as 5 segments for decode
// and 511 for music, so a change there needs one here.
const char kUsage[] =
    "usage: owsound build DESC -o DIR\n"
    "       owsound dump FILE\n"
    "       owsound decode CACHE ID [-o FILE.wav] [--intensity N] [--segments N]\n"
    "       owsound id NAME\n"
    "       owsound play CACHE [--bank NAME --event ID | --sample NAME | --music BANK EVENT]\n"
    "                     [--pos X Y Z] [--listener X Y Z YAW] [--range R] [--seconds S]\n"
    "                     [--intensity \"T:V ...\"] [--null] [--wav FILE]\n"
    "       owsound env ENVFILE --walk PATH.csv [--cache CACHE] [--null] [--wav FILE]\n"
    "\n"
    "build   writes every file the description names below DIR. The description is one directive\n"
    "        a line of key=value options ('#' starts a comment):\n"
    "          cache file=NAME.sch             starts a cache; 'end' closes it\n"
    "          sample name=N [level=L] [rate=HZ] [bits=4|8] [idform=name|env] [id=X] RECIPE\n"
    "                                          an in-memory sample (\"PFSM\"; mono)\n"
    "          stream name=N file=PATH [level=L] [rate=HZ] [bits=4|8] RECIPE\n"
    "                                          a streamed stereo sample (\"PFST\") and its file\n"
    "          music name=N file=PATH          interactive music (\"IMUS\"); segments follow\n"
    "          segment next=A,B,C,D [bits=4|8] [pcm=1] RECIPE   (segment 0 is the entry)\n"
    "          endmusic\n"
    "          bank name=N                     a \"BANK\" chunk keyed by the name's hash\n"
    "          endbank\n"
    "          sbk file=NAME.sbk               starts a bank file; 'end' closes it\n"
    "          event id=E [ENTRY]              an event of the open bank\n"
    "          entry sample=N [idform=name|env] [volume=V] [pitch=P] [weight=W]\n"
    "        The sample id is the hash of the name as written (idform=name), or of the part from\n"
    "        its last backslash to its last dot (idform=env). Recipes: see below.\n"
    "dump    prints a cache's chunks or a bank's events and entries\n"
    "decode  decodes the sample (a number, or a name in either id form) into a 16-bit WAV; music\n"
    "        follows its segments at the intensity (1) for the number of segments (5)\n"
    "id      prints a name's sample id in both forms\n"
    "play    plays a bank event (flat, or positional with --pos), a sample or music (event of a\n"
    "        music bank, from intensity 1; --intensity sets others at given seconds) through the\n"
    "        game's sound manager, printing the voice table every 100 ms and the music's\n"
    "        segments as the source reaches them (heard when the ring comes round, up to two\n"
    "        seconds later); until the sound ends (music 10 s) or for S seconds. The audio device\n"
    "        unless --null (stepped time, no waiting); --wav records the mix into FILE instead\n"
    "        (with --null the null device records it, taking no real time)\n"
    "env     reads the environment-sound section of an .env and walks a listener along the rows\n"
    "        x,y,z[,yaw] of the path file, half a second a row, printing the record each of the\n"
    "        four environment voices plays; the samples come from CACHE (default: the .env's\n"
    "        name with .sch)\n"
    "\n"
    "Recipes (key=value):\n"
    "  recipe=tone freq=HZ length=S | recipe=chord freqs=HZ,HZ,.. length=S | recipe=noise length=S\n"
    "  [seed=N] | recipe=chirp from=HZ to=HZ length=S | recipe=click length=S [freq=HZ] |\n"
    "  recipe=tune notes=C4,E4,-,G4 note=S | recipe=wav path=FILE\n"
    "  with amp= attack= release= decay= wave=sine|square|triangle\n"
    "\n"
    "Exit status: 0 done, 1 failed (reported on stderr), 2 bad usage.\n";

// Returns the status for bad usage, so that a caller can end with "return Usage();".
int Usage() {
    std::cerr << kUsage;
    return 2;
}

using owsound::Options;

// Replaces an existing file. A folder that cannot be made is not reported here: the open then
// fails, the write leaves the stream in its failed state, and the result is false.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The game's names use backslashes, which are ordinary characters in a file name on systems with
// '/' as separator. "music\theme.dat" below "out" becomes out/music/theme.dat.
fs::path Under(const fs::path& dir, const std::string& gameName) {
    std::string name = gameName;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    return dir / name;
}

// Hashes the bytes exactly as written, path and extension included. Builder keys bank chunks with
// it too.
uint32_t NameId(const std::string& name) { return CalcHashPJWBuffer(name.data(), name.size()); }

// The last backslash itself is part of what is hashed: "amb\wind.wav" is hashed as "\wind".
// Without a backslash the part starts at the first character. A dot ahead of the last backslash
// belongs to a folder, so "a.b\wind" also gives "\wind".
uint32_t EnvironmentId(const std::string& name) {
    size_t start = name.rfind('\\');
    if (start == std::string::npos) start = 0;
    size_t end = name.rfind('.');
    if (end == std::string::npos || end < start) end = name.size();
    return CalcHashPJWBuffer(name.data() + start, end - start);
}

// Base 0 lets a number be decimal, hexadecimal with 0x, or octal with a leading 0, so "010" is 8.
// The value is written even when the text is refused, and one too large for long long becomes the
// nearest limit.
bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == 0;
}

// Turns a description into files, one directive at a time. The m_in flags say which blocks are
// open, and each directive checks them before it acts. Chunks and events collect in memory until
// 'end' writes the cache or bank file, while streamed and music files are written as soon as their
// own directive is complete. After a false result the builder is not meant to go on: Build stops
// there, and files written by then stay on disk.
class Builder {
public:
    explicit Builder(fs::path out) : m_out(std::move(out)) {}

    // Returns true for an empty line. Words are split at white space, so a value cannot contain a
    // space. A pair is split at its first '=', so a value may contain more of them, and a key
    // given twice keeps its last value. Keys that a directive does not know are not reported.
    bool Line(const std::string& text, int number) {
        m_line = number;
        std::stringstream in(text.substr(0, text.find('#')));
        std::string word;
        if (!(in >> word)) return true;
        Options options;
        std::string pair;
        while (in >> pair) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) return Fail("\"" + pair + "\" is not key=value");
            options[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
        if (word == "cache") return StartCache(options);
        if (word == "sbk") return StartSbk(options);
        if (word == "end") return End();
        if (word == "sample") return Sample(options);
        if (word == "stream") return Stream(options);
        if (word == "music") return Music(options);
        if (word == "segment") return Segment(options);
        if (word == "endmusic") return EndMusic();
        if (word == "bank") return StartBank(options);
        if (word == "endbank") return EndBank();
        if (word == "event") return Event(options);
        if (word == "entry") return Entry(options);
        return Fail("unknown directive " + word);
    }

    // Testing the cache and bank file is enough: music and bank chunks open only inside a cache,
    // and End refuses to close a cache while one of them is open.
    bool Finish() {
        if (m_inCache || m_inSbk) return Fail("the description ends inside a cache or bank ('end' missing)");
        return true;
    }

private:
    // Returns false so that a check can report and leave in one statement. The line number is the
    // one Line stored last, or the last line read when Finish fails.
    bool Fail(const std::string& message) {
        std::cerr << "owsound: line " << m_line << ": " << message << "\n";
        return false;
    }
    static std::string Get(const Options& o, const char* key, const std::string& fallback = "") {
        const auto it = o.find(key);
        return it == o.end() ? fallback : it->second;
    }
    // A missing or empty option gives the fallback, which is not held against the limits. Both
    // limits are allowed values. After a failure, value may hold the refused number.
    bool Int(const Options& o, const char* key, long long fallback, long long low, long long high, long long& value) {
        const std::string text = Get(o, key);
        value = fallback;
        if (text.empty()) return true;
        if (!ParseNumber(text, value) || value < low || value > high) {
            return Fail(std::string(key) + "=" + text + " must be a number from " + std::to_string(low) + " to " +
                        std::to_string(high));
        }
        return true;
    }
    bool Float(const Options& o, const char* key, float fallback, float& value) {
        const std::string text = Get(o, key);
        value = fallback;
        if (text.empty()) return true;
        char* end = nullptr;
        value = std::strtof(text.c_str(), &end);
        if (!end || *end != 0) return Fail(std::string(key) + "=" + text + " is not a number");
        return true;
    }
    // An explicit id= wins, and idform= is then not even looked at. Otherwise the name is hashed
    // in the form asked for, the full name by default. An explicit id of 0 is accepted, because
    // presence is judged by the text and not by the number.
    bool IdOf(const Options& o, const std::string& name, uint32_t& id) {
        long long explicitId = 0;
        if (!Get(o, "id").empty()) {
            if (!Int(o, "id", 0, 0, 0xFFFFFFFFLL, explicitId)) return false;
            id = static_cast<uint32_t>(explicitId);
            return true;
        }
        const std::string form = Get(o, "idform", "name");
        if (form != "name" && form != "env") return Fail("idform is name or env");
        id = form == "env" ? EnvironmentId(name) : NameId(name);
        return true;
    }
    bool Bits(const Options& o, bool& eightBit) {
        long long bits = 4;
        // The range alone would let 5, 6 and 7 through, hence the second test.
        if (!Int(o, "bits", 4, 4, 8, bits) || (bits != 4 && bits != 8)) return Fail("bits is 4 or 8");
        eightBit = bits == 8;
        return true;
    }
    // Both channels of a stereo recipe: a stereo WAV gives its own; noise gets another seed on
    // the right so that it sounds wide; everything else plays the same on both sides.
    bool Stereo(const Options& o, unsigned rate, std::vector<int16_t>& left, std::vector<int16_t>& right) {
        owsound::Synthesised made;
        std::string error;
        if (!owsound::Synthesise(o, rate, made, error)) return Fail(error);
        left = owsound::ToPcm(made.left);
        if (!made.right.empty()) {
            right = owsound::ToPcm(made.right);
        } else if (Get(o, "recipe") == "noise") {
            Options other = o;
            // The seed falls back to 1, the default Synthesise uses, so noise without a seed plays
            // seed 1 on the left and 2 on the right.
            other["seed"] = std::to_string(std::atol(Get(o, "seed", "1").c_str()) + 1);
            owsound::Synthesised second;
            if (!owsound::Synthesise(other, rate, second, error)) return Fail(error);
            right = owsound::ToPcm(second.left);
        } else {
            right = left;
        }
        // Makes both channels equally long, with silence or a cut on the right. Segment relies on
        // this when it reads right[i] for each index of the left channel.
        right.resize(left.size(), 0);
        return true;
    }

    // Just opens the block and empties the chunk list; the file itself is first touched by End, so
    // a cache whose description fails half way is not written.
    bool StartCache(const Options& o) {
        if (m_inCache || m_inSbk) return Fail("a cache cannot start inside another cache or bank");
        m_file = Get(o, "file");
        if (m_file.empty()) return Fail("a cache needs file=");
        m_inCache = true;
        m_chunks.clear();
        return true;
    }
    // Shares m_file and m_events with caches and their bank chunks. That works because a bank file
    // and a cache are never open together.
    bool StartSbk(const Options& o) {
        if (m_inCache || m_inSbk) return Fail("a bank file cannot start inside a cache or bank");
        m_file = Get(o, "file");
        if (m_file.empty()) return Fail("a bank file needs file=");
        m_inSbk = true;
        m_events.clear();
        return true;
    }
    // Closes whichever of the two kinds of file is open. Music or a bank left open would lose its
    // collected segments or events, as these become a chunk only at endmusic or endbank, so that
    // is refused first.
    bool End() {
        if (m_inMusic || m_inBank) return Fail("'end' inside music or a bank (endmusic or endbank missing)");
        if (m_inCache) {
            m_inCache = false;
            if (!WriteFile(Under(m_out, m_file), owsound::CacheFile(m_chunks))) return Fail("cannot write " + m_file);
            std::printf("%s: %zu chunks\n", m_file.c_str(), m_chunks.size() + 1);
            return true;
        }
        if (m_inSbk) {
            m_inSbk = false;
            if (!WriteFile(Under(m_out, m_file), owsound::BankFile(m_events))) return Fail("cannot write " + m_file);
            std::printf("%s: %zu events\n", m_file.c_str(), m_events.size());
            return true;
        }
        return Fail("'end' without a cache or bank");
    }
    bool Sample(const Options& o) {
        if (!m_inCache || m_inMusic || m_inBank) return Fail("a sample belongs in a cache");
        const std::string name = Get(o, "name");
        long long level = 0, rate = 22050;
        uint32_t id = 0;
        bool eightBit = false;
        if (name.empty()) return Fail("a sample needs name=");
        // The checks run from left to right and stop at the first failure, so one message is
        // printed. A level of -1 is allowed.
        if (!Int(o, "level", 0, -1, 0x7FFFFFFF, level) || !Int(o, "rate", 22050, 1000, 65535, rate) ||
            !IdOf(o, name, id) || !Bits(o, eightBit)) {
            return false;
        }
        owsound::Synthesised made;
        std::string error;
        if (!owsound::Synthesise(o, static_cast<unsigned>(rate), made, error)) return Fail(error);
        // A WAV recipe keeps its own rate in place of rate=, so the rate is tested again on the
        // result before it is narrowed to 16 bits.
        if (made.rate > 65535) return Fail("a sample rate above 65535 Hz");
        std::vector<int16_t> pcm = owsound::ToPcm(made.left);
        if (!made.right.empty()) {  // a stereo WAV goes in as its average
            const std::vector<int16_t> right = owsound::ToPcm(made.right);
            // The sum is made in int, so two loud samples do not overflow: 30000 and 30000 give
            // 60000, then 30000.
            for (size_t i = 0; i < pcm.size() && i < right.size(); ++i) pcm[i] = static_cast<int16_t>((pcm[i] + right[i]) / 2);
        }
        const std::vector<uint8_t> data = owsound::EncodeMono(pcm, eightBit);
        m_chunks.push_back(owsound::InMemoryChunk(static_cast<int32_t>(level), id, static_cast<uint16_t>(made.rate),
                                                  eightBit ? 8 : 4, data));
        return true;
    }
    // Writes the streamed file first and then adds the chunk that describes it, so a file that
    // cannot be written leaves no chunk behind. The sound data is in the file; the chunk holds its
    // name, size, rate and format.
    bool Stream(const Options& o) {
        if (!m_inCache || m_inMusic || m_inBank) return Fail("a stream belongs in a cache");
        const std::string name = Get(o, "name");
        const std::string file = Get(o, "file");
        long long level = 0, rate = 44100;
        uint32_t id = 0;
        bool eightBit = false;
        if (name.empty() || file.empty()) return Fail("a stream needs name= and file=");
        // Dump reads the name's length from the top 8 bits of a packed word, so it has to fit in
        // one byte.
        if (file.size() > 254) return Fail("a stream file name of at most 254 bytes");
        if (!Int(o, "level", 0, -1, 0x7FFFFFFF, level) || !Int(o, "rate", 44100, 1000, 65535, rate) ||
            !IdOf(o, name, id) || !Bits(o, eightBit)) {
            return false;
        }
        std::vector<int16_t> left, right;
        if (!Stereo(o, static_cast<unsigned>(rate), left, right)) return false;
        const std::vector<uint8_t> blocks = owsound::EncodeStereo(left, right, eightBit);
        // The two channels take equal shares of the encoded bytes, so 4096 bytes are 2048 for
        // each.
        const uint32_t perChannel = static_cast<uint32_t>(blocks.size() / 2);
        if (!WriteFile(Under(m_out, file), owsound::StreamFile(blocks, perChannel))) return Fail("cannot write " + file);
        m_chunks.push_back(owsound::StreamChunk(static_cast<int32_t>(level), id, perChannel,
                                                static_cast<uint16_t>(rate), eightBit ? 8 : 4, file));
        return true;
    }
    // Name, id and file are kept in members because the segments follow on lines of their own;
    // EndMusic uses them to write the file and the chunk.
    bool Music(const Options& o) {
        if (!m_inCache || m_inMusic || m_inBank) return Fail("music belongs in a cache");
        m_musicName = Get(o, "name");
        m_musicFile = Get(o, "file");
        if (m_musicName.empty() || m_musicFile.empty()) return Fail("music needs name= and file=");
        if (m_musicFile.size() > 254) return Fail("a music file name of at most 254 bytes");
        if (!IdOf(o, m_musicName, m_musicId)) return false;
        m_inMusic = true;
        m_segments.clear();
        return true;
    }
    // Segments are numbered in the order of their lines, from 0. The rate is fixed at 44100 Hz,
    // and bits= is read for each segment, so a piece of music can mix formats.
    bool Segment(const Options& o) {
        if (!m_inMusic) return Fail("a segment belongs in music");
        owsound::MusicSegmentOut segment;
        std::vector<int16_t> left, right;
        bool eightBit = false;
        if (!Bits(o, eightBit) || !Stereo(o, 44100, left, right)) return false;
        if (Get(o, "pcm") == "1") {
            std::vector<int16_t> interleaved;
            // Raw PCM is stored left, right, left, right, whereas the ADPCM path hands the two
            // channels to the encoder separately.
            for (size_t i = 0; i < left.size(); ++i) {
                interleaved.push_back(left[i]);
                interleaved.push_back(right[i]);
            }
            segment = owsound::RawPcmSegment(interleaved);
        } else {
            segment = owsound::AdpcmSegment(owsound::EncodeStereo(left, right, eightBit), eightBit);
        }
        std::stringstream next(Get(o, "next"));
        std::string item;
        int count = 0;
        while (std::getline(next, item, ',')) {
            long long value = 0;
            // The count is tested first, so a fifth item is refused before it could be written
            // past the four places. The highest index is 510 because music has at most 511
            // segments.
            if (count >= 4 || !ParseNumber(item, value) || value < 0 || value > 510) {
                return Fail("next= takes four segment numbers");
            }
            segment.next[count++] = static_cast<uint16_t>(value);
        }
        // Catches fewer than four numbers, including a missing next=, for which the loop above
        // does not run at all.
        if (count != 4) return Fail("next= takes four segment numbers");
        m_segments.push_back(segment);
        return true;
    }
    // Joins the segments into one file and records where each begins: segments of 1000 and 500
    // bytes get the offsets 0 and 1000.
    bool EndMusic() {
        if (!m_inMusic) return Fail("endmusic without music");
        m_inMusic = false;
        // Dump reads the number of segments from 9 bits, whose largest value is 511.
        if (m_segments.empty() || m_segments.size() > 511) return Fail("music has 1 to 511 segments");
        std::vector<uint8_t> file;
        std::vector<uint32_t> offsets;
        for (const owsound::MusicSegmentOut& segment : m_segments) {
            for (uint16_t next : segment.next) {
                // This can be checked only now, because a segment may name one that is described
                // after it.
                if (next >= m_segments.size()) return Fail("a next index names a segment that is not there");
            }
            offsets.push_back(static_cast<uint32_t>(file.size()));
            file.insert(file.end(), segment.data.begin(), segment.data.end());
        }
        if (!WriteFile(Under(m_out, m_musicFile), file)) return Fail("cannot write " + m_musicFile);
        m_chunks.push_back(owsound::MusicChunk(m_musicId, m_musicFile, offsets, m_segments));
        return true;
    }
    // The chunk carries the hash of the name and not the name, so m_bankKey is all that is kept of
    // it. The event list starts empty, without the events of an earlier bank.
    bool StartBank(const Options& o) {
        if (!m_inCache || m_inMusic || m_inBank) return Fail("a bank chunk belongs in a cache");
        const std::string name = Get(o, "name");
        if (name.empty()) return Fail("a bank needs name=");
        m_bankKey = NameId(name);
        m_inBank = true;
        m_events.clear();
        return true;
    }
    bool EndBank() {
        if (!m_inBank) return Fail("endbank without a bank");
        m_inBank = false;
        m_chunks.push_back(owsound::BankChunk(m_bankKey, m_events));
        return true;
    }
    // Serves bank chunks and bank files alike, since both collect into m_events.
    bool Event(const Options& o) {
        if (!m_inBank && !m_inSbk) return Fail("an event belongs in a bank");
        long long id = 0;
        // The empty text is tested separately because Int would take a missing id for its fallback
        // of 0, which is a valid event number.
        if (Get(o, "id").empty() || !Int(o, "id", 0, 0, 65535, id)) return Fail("an event needs id= from 0 to 65535");
        m_events.push_back({static_cast<uint16_t>(id), {}});
        // With sample= on the same line the event gets its first entry at once; without it, the
        // event stays empty until entry lines follow.
        return Get(o, "sample").empty() || Entry(o);
    }
    // Adds to the event described last, so the order of the lines decides where an entry belongs.
    // Volume and weight default to 1 and pitch to 0.
    bool Entry(const Options& o) {
        if (m_events.empty()) return Fail("an entry belongs to an event");
        owsound::BankEntry entry;
        entry.sampleName = Get(o, "sample");
        if (entry.sampleName.empty()) return Fail("an entry needs sample=");
        if (entry.sampleName.size() > 255) return Fail("a sample name of at most 255 bytes");
        // IdOf gets its own small set of options because on an event line id= is the event's
        // number. Passed on as it is, "event id=7 sample=hit" would give the sample the id 7. An
        // explicit sample id is written sampleid= instead.
        Options idOptions;
        if (!Get(o, "idform").empty()) idOptions["idform"] = Get(o, "idform");
        if (!Get(o, "sampleid").empty()) idOptions["id"] = Get(o, "sampleid");
        if (!IdOf(idOptions, entry.sampleName, entry.sampleId) || !Float(o, "volume", 1.0f, entry.volume) ||
            !Float(o, "pitch", 0.0f, entry.pitch) || !Float(o, "weight", 1.0f, entry.weight)) {
            return false;
        }
        m_events.back().entries.push_back(entry);
        return true;
    }

    fs::path m_out;
    // Used in messages; set at the start of each Line.
    int m_line = 0;
    // At most one of cache and bank file is open, and at most one of music and bank chunk, the
    // latter two only inside a cache.
    bool m_inCache = false, m_inSbk = false, m_inMusic = false, m_inBank = false;
    std::string m_file;
    // The finished chunks of the open cache, in the order in which their directives were
    // completed.
    std::vector<owsound::CacheChunk> m_chunks;
    // Events of the open bank chunk or bank file, whichever it is; emptied when either starts.
    std::vector<owsound::BankEvent> m_events;
    uint32_t m_bankKey = 0;
    std::string m_musicName, m_musicFile;
    uint32_t m_musicId = 0;
    std::vector<owsound::MusicSegmentOut> m_segments;
};

// Stops at the first line that fails. Lines are counted from 1, blank ones and comments too, so
// that messages match what an editor shows.
int Build(const std::string& description, const std::string& outDir) {
    std::ifstream in(description);
    if (!in) {
        std::cerr << "owsound: cannot read " << description << "\n";
        return 1;
    }
    Builder builder{fs::path(outDir)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        if (!builder.Line(line, ++number)) return 1;
    }
    return builder.Finish() ? 0 : 1;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers test
// for emptiness or let their reader fail.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The first character is in the lowest byte: 0x4D534650 reads "PFSM". A zero byte ends a shorter
// tag, and bytes that cannot be printed show as '?', so a damaged tag does not upset the terminal.
std::string TagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(tag >> (8 * i));
        if (c == 0) break;
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// Serves both layouts. In a cache's bank chunk the event ids stand in a table ahead of the events
// and are passed in; in a bank file the list is empty and each id is read just before its event.
// The loops also end when the reader fails, so a wrong count does not print thousands of empty
// lines.
void DumpEvents(ByteReader& in, uint16_t count, const std::vector<uint16_t>& ids, uint16_t entrySize) {
    for (uint16_t e = 0; e < count && in.Ok(); ++e) {
        const uint16_t id = ids.empty() ? in.U16() : ids[e];
        const uint16_t entries = in.U16();
        std::printf("  event %u: %u entries\n", id, entries);
        for (uint16_t i = 0; i < entries && in.Ok(); ++i) {
            const uint32_t sample = in.U32();
            // The three values are read in file order because declarators in one declaration are
            // evaluated from left to right; as arguments of printf their order would not be fixed.
            const float volume = in.F32(), pitch = in.F32(), weight = in.F32();
            // The four values above take 16 bytes; a longer entry is stepped over to reach the
            // next one.
            if (entrySize > 16) in.Skip(entrySize - 16u);
            std::printf("    sample 0x%08X volume %g pitch %g weight %g\n", sample, volume, pitch, weight);
        }
    }
}

// Prints what a segment's header in the music file says, to complete the line Dump has begun,
// hence no newline here. A missing file, or an offset with fewer than 8 bytes after it, is noted
// and does not end the dump.
void DumpMusicFile(const fs::path& path, uint32_t offset) {
    const std::vector<uint8_t> bytes = ReadAll(path.string());
    ByteReader in(bytes.data(), bytes.size());
    if (bytes.empty() || !in.Seek(offset) || !in.CanRead(8, 1)) {
        std::printf(" (not in the file)");
        return;
    }
    in.Skip(3);
    const uint8_t format = in.U8();
    // The count is in the low 20 bits of the word; the upper 12 are masked off.
    const uint32_t blocks = in.U32() & 0xFFFFF;
    // Bits 4 to 6 of the format byte choose the coding: 0x00 is 4-bit, 0x10 is 8-bit and 0x30 is
    // raw PCM, whose length in bytes follows the 8-byte header.
    const int mode = (format >> 4) & 7;
    if (mode == 3) std::printf(" raw PCM, %u bytes", in.U32());
    else std::printf(" %s ADPCM, %u blocks a channel", mode == 1 ? "8-bit" : mode == 0 ? "4-bit" : "unknown", blocks);
}

// Expects user to point to a std::string. Each message replaces the one before, so the last one is
// what GameTakes prints.
void KeepReport(const char* line, void* user) { *static_cast<std::string*>(user) = line; }

// Loads the cache or bank as the game does, in its own folder: false, with the game's report on
// standard error, when the game refuses it (a cache it stops reading, a bank it does not load).
bool GameTakes(const std::string& path, bool cache) {
    // Made absolute before the folder changes, since a relative path would afterwards be looked up
    // in the wrong place.
    const fs::path file = fs::absolute(path);
    if (!owsound::EnterDataFolder(path)) return false;
    std::string report;
    SetDebugMessageSink(&KeepReport, &report);
    CSoundManager manager;
    // The manager made here stands in for the global one while the file loads, and the earlier
    // pointer is kept to be put back.
    CSoundManager* const saved = g_pSoundManager;
    g_pSoundManager = &manager;
    // The game goes on without a cache it cannot open (as without sounds) but reports it.
    const bool taken = cache ? manager.SetSoundCache(file.filename().string().c_str()) != 0 && report.empty()
                             : manager.LoadSoundBank(file.filename().string().c_str(), 1) != nullptr;
    // Both the global pointer and the sink refer to locals of this function, so they have to be
    // reset before it returns.
    g_pSoundManager = saved;
    SetDebugMessageSink(nullptr, nullptr);
    if (!taken) std::cerr << "owsound: " << (report.empty() ? "the game does not load " + path : report) << "\n";
    return taken;
}

// Reads the file twice over: first the game's own loader must accept it, then this code walks the
// bytes by itself to print them. The bytes are fetched before that check, because it changes the
// current folder and a relative path would no longer lead to the file.
int Dump(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    ByteReader in(bytes.data(), bytes.size());
    // A ".sch" file is a cache even when its header is damaged, so that the game's cache reader
    // names what is wrong with it (read as a bank, it was a bank "NAME.sch.sbk" not found).
    const bool cacheMagic = bytes.size() >= 4 && in.U32() == kSoundCacheMagic;
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool isCache = cacheMagic || extension == ".sch";
    const fs::path folder = fs::absolute(path).parent_path();  // the check below enters it
    // A missing file or one under two bytes, unless named .sch, skips the game's check and ends in
    // the entry size message further down.
    if ((isCache || bytes.size() >= 2) && !GameTakes(path, isCache)) return 1;
    if (isCache) {
        // The magic number was already consumed by the test above, so this is the second word of
        // the file.
        const uint32_t total = in.U32();
        std::printf("%s: sound cache, %u bytes of chunks\n", path.c_str(), total);
        while (in.Remaining() >= 8) {
            const size_t at = in.Position();
            const uint32_t tag = in.U32();
            const uint32_t size = in.U32();
            std::printf("%s at %zu, %u bytes\n", TagText(tag).c_str(), at, size);
            // The end chunk finishes the listing; bytes after it are not looked at.
            if (tag == owsound::Tag("EOF")) break;
            // Has to come before the chunk gets its own reader, which would otherwise be told of
            // more bytes than the buffer holds.
            if (size > in.Remaining()) {
                std::printf("  (the chunk runs past the file's end)\n");
                return 1;
            }
            // A separate reader confines the chunk: a wrong count inside it cannot run into the
            // next one. The outer reader is moved on at once, so chunks with an unknown tag are
            // passed over as well.
            ByteReader body(bytes.data() + in.Position(), size);
            in.Skip(size);
            if (tag == owsound::Tag("PFSM") || tag == owsound::Tag("PFST")) {
                const int32_t level = body.I32();
                const uint32_t id = body.U32();
                const uint32_t length = body.U32();
                // Holds three values: the rate in the low 16 bits, the format in the next 8 and,
                // for a stream, the length of the file name in the top 8. 0x0C04AC44 is 44100 Hz,
                // format 4 and a name of 12 bytes.
                const uint32_t packed = body.U32();
                std::printf("  level %d id 0x%08X rate %u format %u length %u%s", level, id, packed & 0xFFFF,
                            (packed >> 16) & 0xFF, length, tag == owsound::Tag("PFST") ? " a channel" : "");
                if (tag == owsound::Tag("PFST")) std::printf(" file \"%s\"", body.FixedString(packed >> 24).c_str());
                std::printf("\n");
            } else if (tag == owsound::Tag("IMUS")) {
                const uint32_t id = body.U32();
                // Here the name's length is in the low 8 bits and the number of segments in the 9
                // above: 0x050C is a 12-byte name and 5 segments.
                const uint32_t packed = body.U32();
                const std::string name = body.FixedString(packed & 0xFF);
                const uint32_t count = (packed >> 8) & 0x1FF;
                std::printf("  id 0x%08X file \"%s\" %u segments\n", id, name.c_str(), count);
                // Names in a cache are relative to the cache's folder, which was worked out before
                // the game's check.
                const fs::path music = Under(folder, name);
                for (uint32_t s = 0; s < count && body.Ok(); ++s) {
                    const uint32_t offset = body.U32();
                    uint16_t next[4];
                    for (uint16_t& n : next) n = body.U16();
                    std::printf("    segment %u at %u next %u %u %u %u", s, offset, next[0], next[1], next[2], next[3]);
                    DumpMusicFile(music, offset);
                    std::printf("\n");
                }
            } else if (tag == owsound::Tag("BANK")) {
                const uint32_t key = body.U32();
                const uint16_t low = body.U16(), high = body.U16(), count = body.U16();
                body.Skip(2);
                std::printf("  key 0x%08X events %u ids %u..%u\n", key, count, low, high);
                std::vector<uint16_t> ids;
                for (uint16_t i = 0; i < count && body.Ok(); ++i) ids.push_back(body.U16());
                // Skipped when the id table is cut short, since DumpEvents takes an id from it for
                // each event.
                if (body.Ok()) DumpEvents(body, count, ids, 16);
            }
            // Noted without stopping, as the size in the chunk's header still leads to the next
            // chunk.
            if (body.Failed()) std::printf("  (the chunk is cut short)\n");
        }
        return 0;
    }
    // Starts again from the first byte, because looking for the cache's magic number may have
    // moved the other reader on by four.
    ByteReader bank(bytes.data(), bytes.size());
    const uint16_t entrySize = bank.U16();
    if (bank.Failed() || entrySize != 16) {
        std::cerr << "owsound: " << path << " is neither a sound cache nor a bank (entry size " << entrySize << ")\n";
        return 1;
    }
    const uint32_t names = bank.U32();
    std::printf("%s: sound bank, %u sample names\n", path.c_str(), names);
    for (uint32_t i = 0; i < names && bank.Ok(); ++i) {
        const uint32_t id = bank.U32();
        const uint32_t length = bank.U32();
        if (length > 255) break;
        std::printf("  0x%08X %s\n", id, bank.FixedString(length).c_str());
    }
    const uint16_t events = bank.U16();
    std::printf("%u events\n", events);
    // The empty list tells DumpEvents that each event carries its own id.
    DumpEvents(bank, events, {}, entrySize);
    if (bank.Failed()) {
        std::printf("(the bank is cut short)\n");
        return 1;
    }
    return 0;
}

// Loads the cache into a sound manager, finds the sample, and reads it through the game's source
// into one vector, which becomes the WAV. The source belongs to the local manager, so it may be
// used up to the end of this function but not beyond.
int Decode(const std::string& cachePath, const std::string& idText, const std::string& outPath, float intensity,
           int segments) {
    // Names in the cache are relative to its folder, as the game's data folder holds it.
    const fs::path cache = fs::absolute(cachePath);
    // Fixed before GameTakes changes the folder, so that a relative output path still means the
    // folder the command was started in.
    const fs::path output = fs::absolute(outPath);
    if (!GameTakes(cachePath, true)) return 1;
    CSoundManager manager;
    g_pSoundManager = &manager;
    // The result is not tested, because GameTakes has just loaded the same file with a manager of
    // its own.
    manager.SetSoundCache(cache.filename().string().c_str());
    long long number = 0;
    CWaveDataSource* source = nullptr;
    // Tried in turn: as a number, as the hash of the full name, then as the hash of the
    // environment form. Text that is a number but matches no id is still tried as a name.
    if (ParseNumber(idText, number)) source = manager.FindSource(static_cast<uint32_t>(number));
    if (!source) source = manager.FindSource(NameId(idText));
    if (!source) source = manager.FindSource(EnvironmentId(idText));
    if (!source) {
        std::cerr << "owsound: no sample " << idText << " in " << cachePath << "\n";
        g_pSoundManager = nullptr;
        return 1;
    }
    // Set before the first Open, so that music starts at segment 0 with the wanted intensity.
    manager.GetMusicIntensity().Set(intensity);
    manager.SetSegmentIndex(0);
    const bool music = dynamic_cast<CWaveDataSourceIMus*>(source) != nullptr;
    // In-memory samples are mono; the other kinds are read as stereo.
    const uint16_t channels = dynamic_cast<CWaveDataSourcePsf*>(source) ? 1 : 2;
    std::vector<int16_t> pcm;
    CReadCursor cursor;
    // 88200 samples are 176400 bytes, one second of 16-bit stereo at 44100 Hz, and the most that
    // one Read below asks for.
    std::vector<int16_t> piece(88200);
    int opened = 0;
    bool ok = true;
    // Music is opened once for each segment to be followed, other samples just once.
    while (ok && opened < (music ? segments : 1)) {
        if (!source->Open(cursor)) {
            ok = false;
            break;
        }
        ++opened;
        // Asked again after each piece, since reading moves the cursor. The count is in bytes, so
        // half of it is the number of samples to append.
        for (int64_t left = source->GetRemaining(cursor); left > 0; left = source->GetRemaining(cursor)) {
            const int64_t bytes = left < 176400 ? left : 176400;
            if (!source->Read(cursor, piece.data(), bytes)) {
                ok = false;
                break;
            }
            pcm.insert(pcm.end(), piece.begin(), piece.begin() + bytes / 2);
        }
    }
    source->Close(cursor);
    g_pSoundManager = nullptr;
    // A failure part way keeps what was decoded and writes it; having nothing at all is the error.
    if (!ok && pcm.empty()) {
        std::cerr << "owsound: sample " << idText << " cannot be read\n";
        return 1;
    }
    const std::vector<uint8_t> wav = owsound::WavFile(pcm, channels, source->sampleRate);
    if (!WriteFile(output, wav)) {
        std::cerr << "owsound: cannot write " << outPath << "\n";
        return 1;
    }
    std::printf("0x%08X: %zu frames, %u channel(s), %u Hz\n", source->sampleId, pcm.size() / channels, channels,
                source->sampleRate);
    return 0;
}

// Makes OpenAL Soft write its mix into a WAV file, through a configuration file beside it that
// it reads when the device opens.
fs::path RecordInto(const std::string& wav) {
    const fs::path config = fs::absolute(wav).string() + ".alsoft.conf";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next line looks for the file.
    std::ofstream(config) << "drivers=wave\n[wave]\nfile=" << fs::absolute(wav).string() << "\n";
    // The empty path tells PlayCommand that the configuration could not be written.
    if (!fs::exists(config)) return {};
    setenv("ALSOFT_CONF", config.string().c_str(), 1);
    // In OpenAL Soft this variable takes precedence over the drivers= line of the configuration,
    // so a value left in the user's environment would keep the wave writer from being chosen.
    unsetenv("ALSOFT_DRIVERS");
    setenv("OSTWICK_SOUND", "openal", 1);
    return config;
}

// Reads the options of both play and env, checks that they fit the command, prepares recording if
// asked, and makes a single call. Options of the wrong shape end with 2. The first argument is a
// cache for play and an .env file for env.
int PlayCommand(const std::string& command, int argc, char** argv) {
    owsound::PlayOptions play;
    std::string walk, cache, wav;
    play.cache = argv[2];
    // A bad value is named on standard error with its limits, and the command ends with 1.
    auto number = [](const char* option, const char* text, double low, double high, bool lowOpen, float& out) {
        double value = 0.0;
        if (!toolargs::NumberArg("owsound", option, text, low, high, lowOpen, value)) return false;
        out = static_cast<float>(value);
        return true;
    };
    auto eventId = [](const char* option, const char* text, int& out) {
        long long id = 0;
        if (!toolargs::WholeArg("owsound", option, text, 0, 65535, id)) return false;
        out = static_cast<int>(id);
        return true;
    };
    constexpr double kFar = 1.0e7;  // world units either way, far beyond any level
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        // Tells whether enough words follow the option. With too few, no branch matches and the
        // last one prints the usage.
        auto has = [&](int count) { return i + count < argc; };
        if (option == "--null") {
            play.null = true;
        } else if (option == "--walk" && has(1)) {
            walk = argv[++i];
        } else if (option == "--cache" && has(1)) {
            cache = argv[++i];
        } else if (option == "--wav" && has(1)) {
            wav = argv[++i];
        } else if (option == "--bank" && has(1)) {
            play.bank = argv[++i];
        } else if (option == "--event" && has(1)) {
            if (!eventId("--event", argv[++i], play.event)) return 1;
        } else if (option == "--sample" && has(1)) {
            play.sample = argv[++i];
        } else if (option == "--music" && has(2)) {
            play.musicBank = argv[++i];
            if (!eventId("--music event", argv[++i], play.musicEvent)) return 1;
        } else if (option == "--pos" && has(3)) {
            // Kept apart from the coordinates because 0 0 0 is a position too, and not the same as
            // playing flat.
            play.hasPosition = true;
            for (float& v : play.position) {
                if (!number("--pos", argv[++i], -kFar, kFar, false, v)) return 1;
            }
        } else if (option == "--listener" && has(4)) {
            for (float& v : play.listener) {
                if (!number("--listener", argv[++i], -kFar, kFar, false, v)) return 1;
            }
            if (!number("--listener yaw", argv[++i], -360.0, 360.0, false, play.yaw)) return 1;
        } else if (option == "--range" && has(1)) {
            if (!number("--range", argv[++i], 0.0, kFar, true, play.range)) return 1;
        } else if (option == "--seconds" && has(1)) {
            if (!number("--seconds", argv[++i], 0.0, 3600.0, false, play.seconds)) return 1;
        } else if (option == "--intensity" && has(1)) {
            if (!owsound::ParseIntensities(argv[++i], play.intensities)) {
                // argv[i] is by now the option's value, since the index was moved on in the
                // condition.
                std::cerr << "owsound: --intensity " << argv[i] << ": \"SECONDS:LEVEL ...\" in time order is needed\n";
                return 1;
            }
        } else {
            return Usage();
        }
    }
    // Counts the sounds asked for. play needs exactly one, and a bank also needs its event, which
    // is still -1 when not given; env takes none but must have a path to walk. --walk and --cache
    // are refused for play.
    const int kinds = (play.bank.empty() ? 0 : 1) + (play.sample.empty() ? 0 : 1) + (play.musicBank.empty() ? 0 : 1);
    if (command == "env" ? walk.empty() || kinds != 0
                         : kinds != 1 || (!play.bank.empty() && play.event < 0) || !walk.empty() || !cache.empty()) {
        return Usage();
    }
    // Stays empty unless a real device is recorded, so it also decides whether there is something
    // to remove at the end.
    fs::path config;
    if (!wav.empty() && play.null) {
        // The null device records what it plays on the stepped clock: no real time passes.
        setenv("OSTWICK_SOUND_WAVE", fs::absolute(wav).string().c_str(), 1);
    } else if (!wav.empty()) {
        // Has to come before the call below, because the environment and the configuration are
        // read when the device opens.
        config = RecordInto(wav);
        if (config.empty()) {
            std::cerr << "owsound: cannot write beside " << wav << "\n";
            return 1;
        }
    }
    const int status = command == "env" ? owsound::WalkEnvironment(argv[2], walk, cache, play.null) : owsound::Play(play);
    if (!config.empty()) {
        std::error_code ignored;
        // The configuration is needed only during the call; the recorded WAV stays. A failed
        // removal does not change the status.
        fs::remove(config, ignored);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Each command takes at least one argument, so argv[2] may be read freely from here on.
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "build") {
        if (argc != 5 || std::strcmp(argv[3], "-o") != 0) return Usage();
        return Build(argv[2], argv[4]);
    }
    if (command == "dump") {
        if (argc != 3) return Usage();
        return Dump(argv[2]);
    }
    if (command == "id") {
        if (argc != 3) return Usage();
        const std::string name = argv[2];
        // A name without a backslash or a dot gives the same id twice, as the environment form
        // then covers all of it.
        std::printf("name form 0x%08X\nenvironment form 0x%08X (\"%s\")\n", NameId(name), EnvironmentId(name),
                    name.c_str());
        return 0;
    }
    if (command == "decode") {
        if (argc < 4) return Usage();
        std::string out = "decoded.wav";
        double intensity = 1.0;
        long long segments = 5;
        for (int i = 4; i < argc; ++i) {
            const std::string option = argv[i];
            // All options of decode take a value, so an option as the last word is bad usage
            // whatever it is.
            if (i + 1 >= argc) return Usage();
            if (option == "-o") {
                out = argv[++i];
            } else if (option == "--intensity") {
                if (!toolargs::NumberArg("owsound", "--intensity", argv[++i], 1.0, 4.9, false, intensity)) return 1;
            } else if (option == "--segments") {
                // Each segment is a piece of a music file; a music source has at most 511.
                if (!toolargs::WholeArg("owsound", "--segments", argv[++i], 1, 511, segments)) return 1;
            } else {
                return Usage();
            }
        }
        // The limits above keep the segment count within 1 to 511, so narrowing it to int loses
        // nothing.
        return Decode(argv[2], argv[3], out, static_cast<float>(intensity), static_cast<int>(segments));
    }
    // The subcommand is passed on because the two share their option parsing and differ in the
    // final check and call.
    if (command == "play" || command == "env") return PlayCommand(command, argc, argv);
    return Usage();
}
