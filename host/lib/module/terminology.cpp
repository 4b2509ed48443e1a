/*
 * Parses a terminology resource image into suites, events and parameters by reading a ByteReader
 * strictly in order, so every field has to be consumed, kept or not, for the next one to line up.
 * Texts are read with pascal() and then aligned to a 2-byte boundary, and every count is checked
 * against a limit before it drives a loop. A suite has to declare zero classes, comparison
 * operators and enumerations, or the parse fails.
 */
#include "module/terminology.h"

#include "module/byte_reader.h"

namespace qhost {

namespace {

// Without the alignment, an odd-length text would leave the reader one byte short of the code or
// word that follows it.
std::string Text(ByteReader& r) {
    std::string s = r.pascal();
    r.alignTo(2);
    return s;
}

// A count below zero or above the limit goes to r.fail before any loop uses it; for example, 2000
// parameters is over the 1024 allowed for one event.
int16_t Count(ByteReader& r, const char* what, int16_t limit) {
    int16_t n = r.i16();
    if (n < 0 || n > limit) r.fail(std::string("implausible number of ") + what);
    return n;
}

TerminologyEvent ReadEvent(ByteReader& r) {
    TerminologyEvent e;
    e.name = Text(r);
    e.description = Text(r);
    e.classID = r.code();
    e.eventID = r.code();
    e.replyType = r.code();
    Text(r);  // reply description
    r.i16();  // reply flags
    e.directType = r.code();
    Text(r);  // direct parameter description
    e.directFlags = r.i16();
    int16_t params = Count(r, "parameters", 1024);
    for (int16_t i = 0; i < params; ++i) {
        TerminologyParameter p;
        p.name = Text(r);
        p.key = r.code();
        p.type = r.code();
        p.description = Text(r);
        p.flags = r.i16();
        e.parameters.push_back(p);
    }
    return e;
}

}  // namespace

Terminology ParseTerminology(const std::vector<uint8_t>& image) {
    ByteReader r(image.data(), image.size(), "terminology");
    Terminology t;
    r.i16();  // leading word
    t.versionMajor = r.u8();
    t.versionMinor = r.u8();
    t.language = r.i16();
    t.script = r.i16();
    int16_t suites = Count(r, "suites", 64);
    for (int16_t s = 0; s < suites; ++s) {
        TerminologySuite suite;
        suite.name = Text(r);
        suite.description = Text(r);
        suite.code = r.code();
        suite.level = r.i16();
        suite.version = r.i16();
        int16_t events = Count(r, "events", 256);
        for (int16_t e = 0; e < events; ++e) suite.events.push_back(ReadEvent(r));
        // Classes, comparison operators and enumerations are not used by
        // this host; their counts must still be present.
        for (int i = 0; i < 3; ++i)
            if (Count(r, "classes, operators or enumerations", 1024) != 0)
                r.fail("classes, comparison operators and enumerations are not supported");
        t.suites.push_back(suite);
    }
    return t;
}

}  // namespace qhost
